/*
 * Edits a prize plan in a table whose cells hold real line edits and spin boxes. Those controls
 * are the only working copy: Plan() reads them back, and adding, removing or moving a prize
 * changes such a copy and has ShowPlan build every row anew. An event filter on the controls keeps
 * the table's current row in step with the focus and steers Tab and Enter. Once SetEntrants has
 * given the list, a line below the table tells whom the current row's range matches. Confirm
 * accepts only a plan that WhyPlanRefused lets through, and reject asks before it drops changes.
 */
#include "ui/settings/PrizePlanDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>

#include "core/PreShowCheck.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "ui/settings/PrizePlanTexts.h"

namespace tovrani {

namespace {

// Trims, so a name or a range of nothing but spaces counts as empty, and an empty range means
// everyone.
std::string Utf8Of(const QString& text) { return text.trimmed().toStdString(); }

QString TextOf(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// The order matters: the handlers need the controls, and they must be connected before ShowPlan
// chooses a row, so that the choice reaches them. The plan is kept in original_ for reject to
// compare with.
PrizePlanDialog::PrizePlanDialog(const PrizePlan& plan, QWidget* parent)
    : QDialog(parent), original_(plan) {
  BuildControls();
  ConnectHandlers();
  ShowPlan(plan, plan.empty() ? -1 : 0);
}

void PrizePlanDialog::BuildControls() {
  setWindowTitle(QStringLiteral("奖项设置"));
  setObjectName(QStringLiteral("PrizePlanDialog"));

  Table = new QTableWidget(0, 4, this);
  Table->setObjectName(QStringLiteral("Table"));
  // The labels go by position, so their order must match the Column values under which SetRow
  // places the controls.
  Table->setHorizontalHeaderLabels({QStringLiteral("奖项"), QStringLiteral("名额"),
                                    QStringLiteral("每次抽取"), QStringLiteral("参与范围")});
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  // The controls in the cells do the editing; the table's own editors must not open as well.
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  Table->horizontalHeader()->setSectionResizeMode(kEligibilityColumn, QHeaderView::Stretch);
  Table->setColumnWidth(kTotalColumn, 80);
  Table->setColumnWidth(kPerDrawColumn, 80);
  // Tab leaves the table for the buttons; Enter moves from cell to cell (see eventFilter).
  Table->setTabKeyNavigation(false);

  EligibilityHelp = new QLabel(
      QStringLiteral("参与范围按名单的备注（如部门）挑选，留空为所有人；多个词用空格分开，"
                     "备注含其中任一词即可参与，如“技术部 市场部”；词前加“-”表示排除，"
                     "如“-总经办”。"),
      this);
  EligibilityHelp->setWordWrap(true);

  MatchLine = new QLabel(this);
  MatchLine->setObjectName(QStringLiteral("MatchLine"));
  MatchLine->setWordWrap(true);
  // The line repeats what was typed as the range; as plain text, a “<” in it is shown and not
  // taken for markup.
  MatchLine->setTextFormat(Qt::PlainText);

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
  layout->addWidget(MatchLine);
  layout->addWidget(ProblemLine);
  layout->addLayout(bottom);
  resize(680, 420);

  // From the table straight to the buttons, in the order they stand.
  const QList<QWidget*> order = {Table,      AddButton, RemoveButton, UpButton,
                                 DownButton, OkButton,  CancelButton};
  // Links each widget to the next, six links for the seven. The cells' controls are not among
  // them, since ShowPlan replaces them; eventFilter sends Tab out of a cell to the same buttons.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

void PrizePlanDialog::ConnectHandlers() {
  ConnectGuarded(AddButton, &QPushButton::clicked, this, &PrizePlanDialog::AddPrize);
  ConnectGuarded(RemoveButton, &QPushButton::clicked, this, &PrizePlanDialog::RemovePrize);
  ConnectGuarded(UpButton, &QPushButton::clicked, this, &PrizePlanDialog::MoveUp);
  ConnectGuarded(DownButton, &QPushButton::clicked, this, &PrizePlanDialog::MoveDown);
  ConnectGuarded(OkButton, &QPushButton::clicked, this, &PrizePlanDialog::Confirm);
  // reject is virtual, so this reaches the override below with its question, as Escape and the
  // window's close button do.
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Both the buttons and the match line depend on the current row, so each follows every change of
  // it.
  ConnectGuarded(Table, &QTableWidget::currentCellChanged, this, &PrizePlanDialog::UpdateButtons);
  ConnectGuarded(Table, &QTableWidget::currentCellChanged, this, &PrizePlanDialog::ShowMatches);
}

// Null for a cell without a control. The casts below pass the null on, which ShowMatches relies on
// while rows are being made.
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

// Reads every row from its controls without testing them, so it may be called only when all rows
// are filled, not from a handler that runs while ShowPlan is at work.
PrizePlan PrizePlanDialog::Plan() const {
  PrizePlan plan;
  for (int row = 0; row < Table->rowCount(); ++row) {
    plan.push_back({Utf8Of(NameEdit(row)->text()), TotalBox(row)->value(), PerDrawBox(row)->value(),
                    Utf8Of(EligibilityEdit(row)->text())});
  }
  return plan;
}

// Fills one existing row with new controls. The table owns them once they are set and deletes them
// when their row goes, so a pointer to one must not be kept across ShowPlan.
void PrizePlanDialog::SetRow(int row, const Prize& prize) {
  auto* name = new QLineEdit(TextOf(prize.Name));
  name->setMaxLength(40);
  name->setPlaceholderText(QStringLiteral("如：一等奖"));
  auto countBox = [](int most, int value) {
    auto* box = new QSpinBox;
    // The range comes before the value, because a spin box cuts a value to the range in force, at
    // first 0 to 99: a 150 set too early would become 99. A count below 1 shows as 1.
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
  // Only the range is watched, since the match line shows nothing that depends on the name or the
  // counts.
  ConnectGuarded(eligibility, &QLineEdit::textChanged, this, &PrizePlanDialog::ShowMatches);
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

// Drops all rows before making new ones, so no old control is left in a cell. The current cell is
// set last, when the controls that ShowMatches reads are there. A current of -1 chooses no row.
void PrizePlanDialog::ShowPlan(const PrizePlan& plan, int current) {
  Table->setRowCount(0);
  Table->setRowCount(static_cast<int>(plan.size()));
  for (int row = 0; row < Table->rowCount(); ++row) SetRow(row, plan[static_cast<size_t>(row)]);
  if (current >= 0 && current < Table->rowCount()) Table->setCurrentCell(current, kNameColumn);
  // Called directly as well, since the row count may have changed without the current cell being
  // set.
  UpdateButtons();
}

// Searches the table each time, so nothing has to be kept up to date when rows move. A control
// that is in no cell gives {-1, -1}.
std::pair<int, int> PrizePlanDialog::CellOf(const QObject* control) const {
  for (int row = 0; row < Table->rowCount(); ++row) {
    for (int column = 0; column < Table->columnCount(); ++column) {
      if (Table->cellWidget(row, column) == control) return {row, column};
    }
  }
  return {-1, -1};
}

bool PrizePlanDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    const auto [row, column] = CellOf(watched);
    // Nothing is set when the row is already current, as after MoveOnFrom, which sets the cell
    // before it moves the focus.
    if (row >= 0 && Table->currentRow() != row) Table->setCurrentCell(row, column);
  } else if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto [row, column] = CellOf(watched);
    if (row >= 0) {
      // The cells are controls of their own, each in the focus chain: without this, Tab
      // would walk through every cell of a long plan before it reached 确定.
      if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
        // AddButton is disabled when the plan is full and could not take the focus, so Tab goes to
        // 确定 then. Tab with a modifier is left to Qt.
        AddButton->isEnabled() ? AddButton->setFocus(Qt::TabFocusReason)
                               : OkButton->setFocus(Qt::TabFocusReason);
        return true;
      }
      // Enter on the main keys and on the number pad are two keys. Returning true keeps the press
      // from the control and from the dialog.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        MoveOnFrom(row, column);
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Goes right, then to the start of the next row, and from the last cell to 确定. With four columns,
// column 3 of row 0 leads to column 4, which is past the end, so row 1, column 0 is next; in a
// plan of one row, row 1 does not exist and the focus goes to the button.
void PrizePlanDialog::MoveOnFrom(int row, int column) {
  int nextRow = row;
  int nextColumn = column + 1;
  if (nextColumn >= Table->columnCount()) {
    nextRow = row + 1;
    nextColumn = kNameColumn;
  }
  if (nextRow >= Table->rowCount()) {
    OkButton->setFocus(Qt::OtherFocusReason);
    return;
  }
  Table->setCurrentCell(nextRow, nextColumn);
  QWidget* next = CellControl(nextRow, static_cast<Column>(nextColumn));
  next->setFocus(Qt::OtherFocusReason);
  // Selects the old content, so typing replaces it. Only the cast that fits the control gives a
  // pointer; the other gives null.
  if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->selectAll();
  if (auto* box = qobject_cast<QSpinBox*>(next)) box->selectAll();
}

void PrizePlanDialog::SetEntrants(std::vector<Entry> entrants) {
  entrants_ = std::move(entrants);
  // Tells an empty list from none given: with an empty one the match line says so, without one it
  // stays blank.
  haveEntrants_ = true;
  ShowMatches();
}

void PrizePlanDialog::ShowMatches() {
  const int row = Table->currentRow();
  // While the table is made again, a row may not have its controls yet.
  if (!haveEntrants_ || row < 0 || row >= Table->rowCount() || !EligibilityEdit(row) ||
      !NameEdit(row) || !TotalBox(row) || !PerDrawBox(row)) {
    MatchLine->clear();
    MatchLine->setStyleSheet(QString());
    return;
  }
  const Prize prize{Utf8Of(NameEdit(row)->text()), TotalBox(row)->value(), PerDrawBox(row)->value(),
                    Utf8Of(EligibilityEdit(row)->text())};
  // The current row is checked as a plan of its own, so the other prizes do not matter, and
  // front() is the standing of this one.
  const PlanStanding standing = CheckPlan(entrants_, {prize}, {}, false);
  const PrizeStanding& matched = standing.Prizes.front();
  QString text = prize.Eligibility.empty()
                     ? QStringLiteral("参与范围：所有人，当前名单共 %1 人").arg(standing.Entrants)
                     : QStringLiteral("参与范围“%1”：当前名单中有 %2 人符合")
                           .arg(TextOf(prize.Eligibility))
                           .arg(matched.Matching);
  for (const std::string& word : matched.WordsNobodyHas)
    text += QStringLiteral("；%1：名单中没有人的备注含有这个词").arg(TextOf(word));
  MatchLine->setText(text);
  // A word that nobody has is marked even when others match: with “技术部 市场布” the people of 技术部 are
  // counted, and the line is still red for the mistyped word.
  const bool problem = matched.Matching == 0 || !matched.WordsNobodyHas.empty();
  MatchLine->setStyleSheet(problem ? QStringLiteral("color: #c00000;") : QString());
}

// In a plan of three, row 0 can only go down and row 2 only up. Without a current row (-1) only 添加
// can be enabled; the test for row >= 0 is needed for 下移, since -1 + 1 is below the row count.
void PrizePlanDialog::UpdateButtons() {
  const int row = Table->currentRow();
  const int rows = Table->rowCount();
  AddButton->setEnabled(rows < static_cast<int>(kMostPrizes));
  RemoveButton->setEnabled(row >= 0 && row < rows);
  UpButton->setEnabled(row > 0 && row < rows);
  DownButton->setEnabled(row >= 0 && row + 1 < rows);
}

// Inserts below the current row, or at the end without one: with row 1 current in a plan of three,
// the new prize becomes row 2. What was typed in the other rows survives the rebuild, since Plan()
// reads it first.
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
  // Keeps the same position, now the next prize, or the new last one: removing row 2 of three
  // chooses row 1. Removing the only prize gives -1, so no row is chosen.
  ShowPlan(plan, std::min(current, static_cast<int>(plan.size()) - 1));
}

void PrizePlanDialog::MoveUp() { Move(-1); }
void PrizePlanDialog::MoveDown() { Move(1); }

void PrizePlanDialog::Move(int by) {
  const int current = Table->currentRow();
  const int to = current + by;
  PrizePlan plan = Plan();
  // The test of current is not covered by that of the target: with no current row, moving down
  // would give target 0, which is in range.
  if (current < 0 || to < 0 || to >= static_cast<int>(plan.size())) return;
  std::swap(plan[static_cast<size_t>(current)], plan[static_cast<size_t>(to)]);
  // The moved prize stays current, so pressing the button again carries it further.
  ShowPlan(plan, to);
}

// On a refusal the dialog stays open, shows the reason and puts the focus in the cell to correct.
// An index that names no row gets the message alone.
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
        // Drawing more at once than there are places, say 5 for 3, leads to the count per draw and
        // not to the total.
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

// Compares the plans by value, so a change that was taken back needs no question. The qualified
// tovrani::Confirm is the question box; the plain name would find this class's own Confirm.
// Answering no returns from the lambda before QDialog::reject, and the dialog stays open.
void PrizePlanDialog::reject() {
  Guarded([&] {
    if (Plan() != original_ && !tovrani::Confirm(this, QStringLiteral("放弃对奖项设置的修改吗？")))
      return;
    QDialog::reject();
  });
}

}  // namespace tovrani
