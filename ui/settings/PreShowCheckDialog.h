// The pre-show check (赛前检查): what core/PreShowCheck says about the list and the plan,
// and what the settings window finds about the files it writes and the picture, worded as
// lines for the organiser, problems in red. The settings window opens it from its button
// 赛前检查, and by itself at 开始抽奖 when a line is red, with 仍然开始 and 返回修改.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <vector>

#include "core/PreShowCheck.h"
#include "core/PrizePlan.h"

namespace tovrani {

struct PreShowLine {
  QString Text;
  bool Problem = false;
  bool operator==(const PreShowLine&) const = default;
};

// What only the system can say, found by the settings window.
struct FileChecks {
  QString ListProblem;  // why the list could not be read; empty when it was
  QString RecordFile;   // where the winners go
  bool RecordWritable = true;
  QString SettingsFile;  // where the settings go
  bool SettingsWritable = true;
  QString Picture;         // the chosen background picture; empty for the built-in one
  QString PictureProblem;  // why it does not load; empty when it does
};

// One prize's line: "三等奖：名额 30，参与范围内 200 人，还可抽 180 人", and its reason
// when it is a problem.
PreShowLine PrizeLine(const Prize& prize, const PrizeStanding& standing);
// Every line of the check, in the order the organiser reads them: the list and its places,
// the rule of the evening, each prize, then the files and the picture.
std::vector<PreShowLine> PreShowLines(const PrizePlan& plan, const PlanStanding& standing,
                                      const FileChecks& files);
bool AnyProblem(const std::vector<PreShowLine>& lines);

class PreShowCheckDialog : public QDialog {
 public:
  enum class Opened { kByButton, kBeforeStart };
  PreShowCheckDialog(const std::vector<PreShowLine>& lines, Opened opened, QWidget* parent);

  QLabel* Summary = nullptr;
  QListWidget* Lines = nullptr;
  // Before the start: 仍然开始 (accepts) and 返回修改 (rejects); by the button: 关闭 only.
  QPushButton* StartAnywayButton = nullptr;
  QPushButton* BackButton = nullptr;
  QPushButton* CloseButton = nullptr;
};

}  // namespace tovrani
