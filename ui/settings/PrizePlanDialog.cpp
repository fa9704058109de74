#include "ui/settings/PrizePlanDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <utility>

#include "platform/Application.h"
#include "ui/settings/PrizePlanTexts.h"

namespace tovrani {

namespace {

std::string Utf8Of(const QString& text) { return text.trimmed().toStdString(); }

QString TextOf(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PrizePlanDialog::PrizePlanDialog(const PrizePlan& plan, QWidget* parent) : QDialog(parent) {
  BuildControls();
  ConnectHandlers();
  ShowPlan(plan, plan.empty() ? -1 : 0);
}

void PrizePlanDialog::BuildControls() {
  setWindowTitle(QStringLiteral("奖项设置"));
  setObjectName(QStringLiteral("PrizePlanDialog"));

  Table = new QTableWidget(0, 4, this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setHorizontalHeaderLabels({QStringLiteral("奖项"), QStringLiteral("名额"),
                                    QStringLiteral("每次抽取"), QStringLiteral("参与范围")});
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  Table->horizontalHeader()->setSectionResizeMode(kEligibilityColumn, QHeaderView::Stretch);
  Table->setColumnWidth(kTotalColumn, 80);
  Table->setColumnWidth(kPerDrawColumn, 80);

  EligibilityHelp = new QLabel(
      QStringLiteral("参与范围按名单的备注（如部门）挑选，留空为所有人；多个词用空格分开，"
                     "备注含其中任一词即可参与，如“技术部 市场部”；词前加“-”表示排除，"
                     "如“-总经办”。"),
      this);
  EligibilityHelp->setWordWrap(true);

  ProblemLine = new QLabel(this);
  ProblemLine->setObjectName(QStringLiteral("ProblemLine"));
  ProblemLine->setWordWrap(true);
  ProblemLine->setTextFormat(Qt::PlainText);
  ProblemLine->setStyleSheet(QStringLiteral("color: #c00000;"));

  auto button = [this](const char* name, const QString& text) {
    auto* made = new QPushButton(text, this);
    made->setObjectName(QString::fromLatin1(name));
    // Enter in a cell must not close the dialog half-filled.
    made->setAutoDefault(false);
    made->setMinimumSize(76, 26);  // the settings window's button size: easy to hit
    return made;
  };
  AddButton = button("AddButton", QStringLiteral("添加"));
  RemoveButton = button("RemoveButton", QStringLiteral("删除"));
  UpButton = button("UpButton", QStringLiteral("上移"));
  DownButton = button("DownButton", QStringLiteral("下移"));
  OkButton = button("OkButton", QStringLiteral("确定"));
  CancelButton = button("CancelButton", QStringLiteral("取消"));

  auto* side = new QVBoxLayout;
  for (QPushButton* b : {AddButton, RemoveButton, UpButton, DownButton}) side->addWidget(b);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(Table, 1);
  middle->addLayout(side);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(OkButton);
  bottom->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(middle, 1);
  layout->addWidget(EligibilityHelp);
  layout->addWidget(ProblemLine);
  layout->addLayout(bottom);
  resize(680, 420);
}

void PrizePlanDialog::ConnectHandlers() {
  ConnectGuarded(AddButton, &QPushButton::clicked, this, &PrizePlanDialog::AddPrize);
  ConnectGuarded(RemoveButton, &QPushButton::clicked, this, &PrizePlanDialog::RemovePrize);
  ConnectGuarded(UpButton, &QPushButton::clicked, this, &PrizePlanDialog::MoveUp);
  ConnectGuarded(DownButton, &QPushButton::clicked, this, &PrizePlanDialog::MoveDown);
  ConnectGuarded(OkButton, &QPushButton::clicked, this, &PrizePlanDialog::Confirm);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ConnectGuarded(Table, &QTableWidget::currentCellChanged, this, &PrizePlanDialog::UpdateButtons);
}

QWidget* PrizePlanDialog::CellControl(int row, Column column) const {
  return Table->cellWidget(row, column);
}

QLineEdit* PrizePlanDialog::NameEdit(int row) const {
  return qobject_cast<QLineEdit*>(CellControl(row, kNameColumn));
}
QSpinBox* PrizePlanDialog::TotalBox(int row) const {
  return qobject_cast<QSpinBox*>(CellControl(row, kTotalColumn));
}
QSpinBox* PrizePlanDialog::PerDrawBox(int row) const {
  return qobject_cast<QSpinBox*>(CellControl(row, kPerDrawColumn));
}
QLineEdit* PrizePlanDialog::EligibilityEdit(int row) const {
  return qobject_cast<QLineEdit*>(CellControl(row, kEligibilityColumn));
}

PrizePlan PrizePlanDialog::Plan() const {
  PrizePlan plan;
  for (int row = 0; row < Table->rowCount(); ++row) {
    plan.push_back({Utf8Of(NameEdit(row)->text()), TotalBox(row)->value(), PerDrawBox(row)->value(),
                    Utf8Of(EligibilityEdit(row)->text())});
  }
  return plan;
}

void PrizePlanDialog::SetRow(int row, const Prize& prize) {
  auto* name = new QLineEdit(TextOf(prize.Name));
  name->setMaxLength(40);
  name->setPlaceholderText(QStringLiteral("如：一等奖"));
  auto countBox = [](int most, int value) {
    auto* box = new QSpinBox;
    box->setRange(1, most);
    box->setValue(value);
    box->setAlignment(Qt::AlignRight);
    return box;
  };
  QSpinBox* total = countBox(kMostPrizeWinners, prize.Total);
  QSpinBox* perDraw = countBox(kMostWinnersPerDraw, prize.PerDraw);
  auto* eligibility = new QLineEdit(TextOf(prize.Eligibility));
  eligibility->setMaxLength(200);
  eligibility->setPlaceholderText(QStringLiteral("所有人"));
  const std::pair<Column, QWidget*> cells[] = {{kNameColumn, name},
                                               {kTotalColumn, total},
                                               {kPerDrawColumn, perDraw},
                                               {kEligibilityColumn, eligibility}};
  for (const auto& [column, control] : cells) {
    // A click into a cell's control makes its row the current one.
    control->installEventFilter(this);
    Table->setCellWidget(row, column, control);
  }
}

void PrizePlanDialog::ShowPlan(const PrizePlan& plan, int current) {
  Table->setRowCount(0);
  Table->setRowCount(static_cast<int>(plan.size()));
  for (int row = 0; row < Table->rowCount(); ++row) SetRow(row, plan[static_cast<size_t>(row)]);
  if (current >= 0 && current < Table->rowCount()) Table->setCurrentCell(current, kNameColumn);
  UpdateButtons();
}

bool PrizePlanDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int row = 0; row < Table->rowCount(); ++row) {
      for (int column = 0; column < Table->columnCount(); ++column) {
        if (Table->cellWidget(row, column) == watched && Table->currentRow() != row)
          Table->setCurrentCell(row, column);
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PrizePlanDialog::UpdateButtons() {
  const int row = Table->currentRow();
  const int rows = Table->rowCount();
  AddButton->setEnabled(rows < static_cast<int>(kMostPrizes));
  RemoveButton->setEnabled(row >= 0 && row < rows);
  UpButton->setEnabled(row > 0 && row < rows);
  DownButton->setEnabled(row >= 0 && row + 1 < rows);
}

void PrizePlanDialog::AddPrize() {
  PrizePlan plan = Plan();
  if (plan.size() >= kMostPrizes) return;
  const int current = Table->currentRow();
  const int at = current >= 0 ? current + 1 : static_cast<int>(plan.size());
  plan.insert(plan.begin() + at, Prize{});
  ShowPlan(plan, at);
  NameEdit(at)->setFocus();
}

void PrizePlanDialog::RemovePrize() {
  const int current = Table->currentRow();
  PrizePlan plan = Plan();
  if (current < 0 || current >= static_cast<int>(plan.size())) return;
  plan.erase(plan.begin() + current);
  ShowPlan(plan, std::min(current, static_cast<int>(plan.size()) - 1));
}

void PrizePlanDialog::MoveUp() { Move(-1); }
void PrizePlanDialog::MoveDown() { Move(1); }

void PrizePlanDialog::Move(int by) {
  const int current = Table->currentRow();
  const int to = current + by;
  PrizePlan plan = Plan();
  if (current < 0 || to < 0 || to >= static_cast<int>(plan.size())) return;
  std::swap(plan[static_cast<size_t>(current)], plan[static_cast<size_t>(to)]);
  ShowPlan(plan, to);
}

void PrizePlanDialog::Confirm() {
  const PrizePlan plan = Plan();
  if (const std::optional<PlanProblem> problem = WhyPlanRefused(plan)) {
    ProblemLine->setText(PlanProblemText(plan, *problem));
    const int row = static_cast<int>(problem->Index);
    if (row < Table->rowCount()) {
      Column column = kNameColumn;
      switch (problem->Problem) {
        case PrizeProblem::kTotalOutOfRange:
          column = kTotalColumn;
          break;
        case PrizeProblem::kPerDrawOutOfRange:
        case PrizeProblem::kPerDrawAboveTotal:
          column = kPerDrawColumn;
          break;
        case PrizeProblem::kBarInEligibility:
        case PrizeProblem::kEligibilityNotHeld:
          column = kEligibilityColumn;
          break;
        default:
          break;
      }
      Table->setCurrentCell(row, column);
      CellControl(row, column)->setFocus();
    }
    return;
  }
  ProblemLine->clear();
  accept();
}

}  // namespace tovrani
