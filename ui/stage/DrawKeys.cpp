/*
 * Turns key codes into stage actions and judges by timing whether a press counts. The free
 * functions keep no state: the caller passes in the history and the clock, and hands
 * IsHeldKeyRepeat's answer to IsOwnPress. EscapeRule alone remembers times between calls.
 */
#include "ui/stage/DrawKeys.h"

#include <Qt>

namespace tovrani {

bool IsDrawKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
         key == Qt::Key_PageDown || key == Qt::Key_Right;
}

StageKey StageKeyOf(int key) {
  if (IsDrawKey(key)) return StageKey::kDraw;
  switch (key) {
    case Qt::Key_Escape:
      return StageKey::kLeave;
    case Qt::Key_B:
    case Qt::Key_Period:
      return StageKey::kBlank;
    case Qt::Key_Tab:
      return StageKey::kNextWinner;
    case Qt::Key_Backtab:
      return StageKey::kPrevWinner;
    case Qt::Key_Delete:
      return StageKey::kVoid;
    case Qt::Key_M:
      return StageKey::kMute;
    case Qt::Key_F1:
    case Qt::Key_H:
      return StageKey::kKeyCard;
    case Qt::Key_Q:
      return StageKey::kCheckIn;
    case Qt::Key_L:
      return StageKey::kHonour;
    default:
      return StageKey::kNone;
  }
}

bool KeyOnlyCancelsVoid(StageKey does, bool voidAsked) {
  return voidAsked && does != StageKey::kVoid;
}

bool IsHeldKeyRepeat(const DrawKeyHistory& history, int key, bool autoRepeat, qint64 now) {
  if (!autoRepeat) return false;
  // A key already down when the stage came up repeats without a press of its own here.
  const auto pressed = history.LastPress.constFind(key);
  // The end check must come first, as it guards the dereference. A flagged press 1200 ms after the
  // last is still a repeat, at 1201 ms it is not.
  return pressed == history.LastPress.cend() || now - *pressed <= kLongestRepeatGapMs;
}

bool IsOwnPress(const DrawKeyHistory& history, int key, bool heldRepeat, bool rolling, qint64 now) {
  if (heldRepeat) return false;
  const auto released = history.LastRelease.constFind(key);
  // Catches unflagged repeats, which IsHeldKeyRepeat lets through: released at 5000, pressed at
  // 5030 is refused, at 5100 accepted.
  if (released != history.LastRelease.cend() && now - *released < kRepeatWithinMs) return false;
  return !rolling || now - history.RollStarted >= kShortestRollMs;
}

EscapeRule::Answer EscapeRule::Escape(bool busy, qint64 now) {
  // Tested before `busy`, so a confirming Esc leaves even while names roll.
  if (asked_ && now - *asked_ < kSecondEscapeWithinMs) {
    asked_.reset();
    return Answer::kLeave;
  }
  const bool announcing = stopped_ && now - *stopped_ < kStrayEscapeAfterStopMs;
  if (!busy && !announcing) return Answer::kLeave;
  asked_ = now;
  return Answer::kAsk;
}

}  // namespace tovrani
