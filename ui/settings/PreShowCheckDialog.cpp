/*
 * Words the results of the plan check and the file checks as lines, then shows them in a dialog.
 * PreShowLines puts the lines in order and calls PrizeLine for each prize; each line carries its
 * text and a flag that says whether it is a problem. The dialog takes the finished lines and only
 * lays them out: AnyProblem picks its heading, and the flag colours a line. Nothing is computed
 * again once the dialog is open, so it shows the state at the moment the lines were made.
 */
#include "ui/settings/PreShowCheckDialog.h"

#include <QBrush>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace tovrani {

namespace {

// The length goes along with the bytes, so the text ends where the string does and not at a zero
// byte inside it.
QString TextOf(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

const QColor kProblemColour(0xC0, 0x10, 0x10);

}  // namespace

// Builds the counts first and returns them alone when the standing has no problem; otherwise the
// reasons follow after a dash, joined by “；”. The note that all places are drawn is added before
// that return, so it shows on either kind of line.
PreShowLine PrizeLine(const Prize& prize, const PrizeStanding& standing) {
  const QString name = TextOf(prize.Name);
  const QString scope = prize.Eligibility.empty()
                            ? QStringLiteral("所有人")
                            : QStringLiteral("参与范围“%1”").arg(TextOf(prize.Eligibility));
  QString text = QStringLiteral("%1：名额 %2，%3 %4 人，还可抽 %5 人")
                     .arg(name)
                     .arg(standing.Places)
                     .arg(scope)
                     .arg(standing.Matching)
                     .arg(standing.StillIn);
  if (standing.Verdict == PrizeVerdict::kAllDrawn) text += QStringLiteral("（已全部抽出）");
  if (!standing.Problem()) return {text, false};
  // The reason first where a word explains it: that is what the organiser will correct.
  QStringList reasons;
  for (const std::string& word : standing.WordsNobodyHas)
    reasons << QStringLiteral("%1：名单中没有人的备注含有这个词").arg(TextOf(word));
  // The verdict adds one reason at most, after those for the words. When nobody matches and a word
  // already explains it, the general reason is left out, since it would only say the same less
  // exactly.
  switch (standing.Verdict) {
    case PrizeVerdict::kNobodyMatches:
      if (reasons.isEmpty()) reasons << QStringLiteral("参与范围把名单上的人全部排除了");
      break;
    // With 20 people matching and 30 places the reason reads 20 人少于名额 30. It is added even when a
    // word nobody has was named before it.
    case PrizeVerdict::kTooFewMatch:
      reasons << QStringLiteral("符合参与范围的 %1 人少于名额 %2")
                     .arg(standing.Matching)
                     .arg(standing.Places);
      break;
    // Compares with the places left, not with all of them: 30 places with 10 left and 8 people
    // still in gives 8 against 10.
    case PrizeVerdict::kTooFewStillIn:
      reasons << QStringLiteral("还可抽的 %1 人少于剩下的名额 %2")
                     .arg(standing.StillIn)
                     .arg(standing.PlacesLeft);
      break;
    default:
      break;
  }
  return {text + QStringLiteral(" —— ") + reasons.join(QStringLiteral("；")), true};
}

// Always gives a line for the list, the rule, the plan, the record, the settings file and the
// picture, whether or not an earlier one is red, so the organiser sees all the problems at once.
// Only the prize lines vary in number.
std::vector<PreShowLine> PreShowLines(const PrizePlan& plan, const PlanStanding& standing,
                                      const FileChecks& files) {
  std::vector<PreShowLine> lines;
  // An unreadable list shows its reason in place of the counts. A list that was read but has
  // nobody on it is a problem too.
  if (!files.ListProblem.isEmpty()) {
    lines.push_back({QStringLiteral("名单：") + files.ListProblem, true});
  } else {
    lines.push_back({QStringLiteral("名单：共 %1 人，还可抽 %2 人")
                         .arg(standing.Entrants)
                         .arg(standing.StillIn),
                     standing.Entrants == 0});
  }
  lines.push_back(
      {standing.OnePrizePerPerson
           ? QStringLiteral("规则：每人最多中一个奖（已勾选“已中奖者不再参与”）")
           : QStringLiteral("规则：已中奖者仍可抽中其他奖项（未勾选“已中奖者不再参与”）"),
       false});
  // Drawing without prizes is a valid way to run the evening, so an empty plan is not marked as a
  // problem.
  if (plan.empty()) {
    lines.push_back({QStringLiteral("奖项：没有奖项设置，每次抽取一人"), false});
  } else {
    QString places = QStringLiteral("奖项：%1 个，共 %2 个名额，还剩 %3 个")
                         .arg(plan.size())
                         .arg(standing.Places)
                         .arg(standing.PlacesLeft);
    if (standing.PlacesAboveList())
      places += QStringLiteral(" —— 多于还可抽的 %1 人，最后的奖项会抽不满").arg(standing.StillIn);
    lines.push_back({places, standing.PlacesAboveList()});
    // Prizes and standings are paired by position; the second bound keeps the index inside the
    // standings should there be fewer of them than prizes.
    for (std::size_t i = 0; i < plan.size() && i < standing.Prizes.size(); ++i)
      lines.push_back(PrizeLine(plan[i], standing.Prizes[i]));
  }
  lines.push_back(
      {files.RecordWritable
           ? QStringLiteral("中奖记录：可以写入 · %1").arg(files.RecordFile)
           : QStringLiteral("中奖记录：无法写入，中奖者将无法保存 · %1").arg(files.RecordFile),
       !files.RecordWritable});
  lines.push_back({files.SettingsWritable
                       ? QStringLiteral("设置文件：可以写入 · %1").arg(files.SettingsFile)
                       : QStringLiteral("设置文件：无法写入，所选的文件和奖项不会被记住 · %1")
                             .arg(files.SettingsFile),
                   !files.SettingsWritable});
  if (files.Picture.isEmpty()) {
    lines.push_back({QStringLiteral("背景图片：默认图片"), false});
  } else if (files.PictureProblem.isEmpty()) {
    lines.push_back({QStringLiteral("背景图片：可以显示 · %1").arg(files.Picture), false});
  } else {
    lines.push_back({QStringLiteral("背景图片：") + files.PictureProblem, true});
  }
  return lines;
}

// One red line is enough; no lines at all count as no problem.
bool AnyProblem(const std::vector<PreShowLine>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const PreShowLine& l) { return l.Problem; });
}

// The buttons depend on how the dialog was opened, and the pointers of those not made stay null.
// In both cases the result is a plain accept or reject, so only a caller that opened it with
// kBeforeStart may read an accept as leave to start.
PreShowCheckDialog::PreShowCheckDialog(const std::vector<PreShowLine>& lines, Opened opened,
                                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("赛前检查"));
  setObjectName(QStringLiteral("PreShowCheckDialog"));

  const bool problem = AnyProblem(lines);
  Summary = new QLabel(problem ? QStringLiteral("以下红色的项目需要注意：")
                               : QStringLiteral("一切就绪，可以开始抽奖。"),
                       this);
  Summary->setObjectName(QStringLiteral("Summary"));

  Lines = new QListWidget(this);
  Lines->setObjectName(QStringLiteral("Lines"));
  Lines->setWordWrap(true);
  Lines->setSelectionMode(QAbstractItemView::NoSelection);
  // The list takes neither selection nor focus, so the keyboard stays with the buttons.
  Lines->setFocusPolicy(Qt::NoFocus);
  Lines->setSpacing(3);  // a line apart from the next, read at a glance
  for (const PreShowLine& line : lines) {
    // Made with the list as its parent, the item is appended to it at once and owned by it.
    auto* item = new QListWidgetItem(line.Text, Lines);
    item->setToolTip(line.Text);
    // Bold as well as red, so a problem can be told apart without the colour.
    if (line.Problem) {
      item->setForeground(QBrush(kProblemColour));
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Adds each button to the row as it is made, so the order of the calls is the order from left to
  // right.
  auto button = [this, buttons](const char* name, const QString& text) {
    auto* made = new QPushButton(text, this);
    made->setObjectName(QString::fromLatin1(name));
    made->setMinimumSize(88, 28);
    buttons->addWidget(made);
    return made;
  };
  if (opened == Opened::kBeforeStart) {
    // 返回修改 is the default: an Enter pressed in haste goes back to the settings.
    BackButton = button("BackButton", QStringLiteral("返回修改"));
    StartAnywayButton = button("StartAnywayButton", QStringLiteral("仍然开始"));
    BackButton->setDefault(true);
    // Escape and the window's close button also end in reject, so they count as 返回修改.
    connect(BackButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(StartAnywayButton, &QPushButton::clicked, this, &QDialog::accept);
  } else {
    CloseButton = button("CloseButton", QStringLiteral("关闭"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Summary);
  layout->addWidget(Lines, 1);
  layout->addLayout(buttons);
  resize(680, 380);
}

}  // namespace tovrani
