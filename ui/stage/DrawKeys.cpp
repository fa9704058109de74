#include "ui/stage/DrawKeys.h"

#include <Qt>

namespace tovrani {

bool IsDrawKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool IsOwnPress(const DrawKeyHistory& history, int key, bool autoRepeat, bool rolling, qint64 now) {
  if (autoRepeat) return false;
  const auto released = history.LastRelease.constFind(key);
  if (released != history.LastRelease.cend() && now - *released < kRepeatWithinMs) return false;
  return !rolling || now - history.RollStarted >= kShortestRollMs;
}

}  // namespace tovrani
