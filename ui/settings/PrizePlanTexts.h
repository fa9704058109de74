// The words of the prize plan for the organiser: why the 奖项设置 dialog refuses a plan, and
// the notice for lines of the settings file's [Prizes] that gave no prize. Pure functions
// of what they report, so tests compare them with what the organiser reads.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "core/PrizePlan.h"

namespace tovrani {

// Why a prize is refused, in one sentence without its row ("名额应在 1 到 1000 之间。").
QString PrizeProblemText(PrizeProblem problem);

// The dialog's line for a refused plan: the row, the prize's name where it helps, and why.
QString PlanProblemText(const PrizePlan& plan, const PlanProblem& problem);

// The notice that lines of [Prizes] were skipped: the settings file, and the first
// kMostSkippedLinesShown lines, each with why, then how many more there are ("另有 N 行").
inline constexpr std::size_t kMostSkippedLinesShown = 10;
QString SkippedPrizeLinesNotice(const QString& settingsFile,
                                const std::vector<SkippedPrizeLine>& skipped);

}  // namespace tovrani
