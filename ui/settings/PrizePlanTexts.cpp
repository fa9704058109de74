/*
 * Puts prize-plan problems into sentences the organiser can read. One function words a problem by
 * itself; a second puts the row number before it and, for some problems, the quoted prize name; a
 * third lists skipped settings lines, each ending in the general sentence. Nothing here checks a
 * plan: the problem and its index come from the caller, and the text is built from those alone.
 */
#include "ui/settings/PrizePlanTexts.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>

namespace tovrani {

namespace {

// The length goes along with the pointer, so a zero byte inside the text does not end it early.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A name as the sentence quotes it: at most 20 characters, so a long one does not drown it.
QString Quoted(const std::string& name) {
  // A name of 20 stays whole; one of 21 becomes its first 20 and the ellipsis.
  QString text = Utf8(name);
  if (text.size() > 20) text = text.left(20) + QStringLiteral("…");
  return QStringLiteral("“%1”").arg(text);
}

}  // namespace

QString PrizeProblemText(PrizeProblem problem) {
  // There is no default, so a compiler that checks enum switches can point at a problem added
  // without its sentence.
  switch (problem) {
    case PrizeProblem::kEmptyName:
      return QStringLiteral("奖项名称不能为空。");
    case PrizeProblem::kBarInName:
      return QStringLiteral("奖项名称不能含有“|”（它在设置文件中分隔各栏）。");
    case PrizeProblem::kBarInEligibility:
      return QStringLiteral("参与范围不能含有“|”（它在设置文件中分隔各栏）。");
    case PrizeProblem::kControlCharacter:
      return QStringLiteral("奖项名称和参与范围不能含有换行、制表符等控制字符。");
    case PrizeProblem::kTotalOutOfRange:
      return QStringLiteral("名额应在 1 到 %1 之间。").arg(kMostPrizeWinners);
    case PrizeProblem::kPerDrawOutOfRange:
      return QStringLiteral("每次抽取应在 1 到 %1 之间。").arg(kMostWinnersPerDraw);
    case PrizeProblem::kPerDrawAboveTotal:
      return QStringLiteral("每次抽取的人数不能多于名额。");
    case PrizeProblem::kNameNotHeld:
      return QStringLiteral("奖项名称含有系统编码（GBK）无法保存的字符，请换一种写法。");
    case PrizeProblem::kEligibilityNotHeld:
      return QStringLiteral("参与范围含有系统编码（GBK）无法保存的字符，请换一种写法。");
    case PrizeProblem::kRepeatedName:
      return QStringLiteral("奖项名称与前面的奖项重复。");
    case PrizeProblem::kTooManyPrizes:
      return QStringLiteral("奖项最多 %1 个。").arg(kMostPrizes);
    case PrizeProblem::kWrongFieldCount:
      return QStringLiteral("应写作“名称|名额|每次抽取”，可再加“|参与范围”。");
    case PrizeProblem::kNotANumber:
      return QStringLiteral("名额和每次抽取应为整数。");
    case PrizeProblem::kNotText:
      return QStringLiteral("不是可读的文字。");
    case PrizeProblem::kRepeatedKey:
      return QStringLiteral("与前面同一序号的奖项重复。");
    case PrizeProblem::kLineTooLong:
      return QStringLiteral("这一行太长（超过 %1 字节），不像是奖项。").arg(kMostPrizeLineBytes);
  }
  // Reached just for a value that matches no case above.
  return QStringLiteral("奖项无效。");
}

QString PlanProblemText(const PrizePlan& plan, const PlanProblem& problem) {
  const QString row = QStringLiteral("第 %1 行").arg(problem.Index + 1);
  // Must come before plan[problem.Index]: a problem may point past the last prize, where there is
  // no name to quote. With 3 prizes and Index 3 the line starts “第 4 行：” and goes on with the
  // general sentence.
  if (problem.Index >= plan.size())
    return row + QStringLiteral("：") + PrizeProblemText(problem.Problem);
  const Prize& prize = plan[problem.Index];
  switch (problem.Problem) {
    case PrizeProblem::kRepeatedName: {
      // The search meets the refused prize itself at the latest, so `first` is not end() and its
      // distance from begin() plus 1 is a row in the table. With equal names at indexes 0 and 2,
      // the line for index 2 names row 1.
      const auto first = std::find_if(plan.begin(), plan.end(),
                                      [&](const Prize& p) { return p.Name == prize.Name; });
      return QStringLiteral("%1：奖项%2与第 %3 行重名，请换一个名称。")
          .arg(row, Quoted(prize.Name))
          .arg(first - plan.begin() + 1);
    }
    case PrizeProblem::kPerDrawAboveTotal:
      return QStringLiteral("%1：奖项%2每次抽取 %3 人，多于名额 %4 人。")
          .arg(row, Quoted(prize.Name))
          .arg(prize.PerDraw)
          .arg(prize.Total);
    case PrizeProblem::kBarInName:
      return QStringLiteral("%1：奖项名称%2不能含有“|”（它在设置文件中分隔各栏）。")
          .arg(row, Quoted(prize.Name));
    case PrizeProblem::kNameNotHeld:
      return QStringLiteral("%1：奖项名称%2含有系统编码（GBK）无法保存的字符，请换一种写法。")
          .arg(row, Quoted(prize.Name));
    // Quotes the prize, not the rule at fault, and lets the general sentence finish the phrase: “第
    // 2 行：奖项“一等奖”的” runs on into “参与范围不能含有…”. Those general sentences must therefore go on
    // starting with 参与范围.
    case PrizeProblem::kBarInEligibility:
    case PrizeProblem::kEligibilityNotHeld:
      return QStringLiteral("%1：奖项%2的").arg(row, Quoted(prize.Name)) +
             PrizeProblemText(problem.Problem);
    // A problem without a case of its own still gets its row and general sentence.
    default:
      return row + QStringLiteral("：") + PrizeProblemText(problem.Problem);
  }
}

QString SkippedPrizeLinesNotice(const QString& settingsFile,
                                const std::vector<SkippedPrizeLine>& skipped) {
  // The heading counts all skipped lines, not just those listed: 13 skipped give a heading with
  // 13, ten lines, and “另有 3 行。”.
  QStringList lines;
  lines << QStringLiteral("设置文件 %1 的 [Prizes] 中有 %2 行未能读作奖项，已略过：")
               .arg(settingsFile)
               .arg(skipped.size());
  // A damaged file can skip thousands of lines; a message box shows only the first few.
  const std::size_t shown = std::min(skipped.size(), kMostSkippedLinesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    const SkippedPrizeLine& line = skipped[i];
    const QString text = Utf8(line.Text) + (line.TextCut ? QStringLiteral("…") : QString());
    // All three values go into one arg call, so a “%2” inside a damaged line stays as text and is
    // not taken for a place to fill.
    lines << QStringLiteral("%1=%2：%3").arg(Utf8(line.Key), text, PrizeProblemText(line.Problem));
  }
  if (skipped.size() > shown) lines << QStringLiteral("另有 %1 行。").arg(skipped.size() - shown);
  return lines.join(u'\n');
}

}  // namespace tovrani
