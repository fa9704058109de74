// The rule for which presses of a draw key count, called without a window.
#include <gtest/gtest.h>

#include <Qt>

#include "ui/stage/DrawKeys.h"

namespace tovrani {
namespace {

TEST(IsDrawKey, SpaceBothEntersAndAClickersNextKeysAreDrawKeys) {
  for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_PageDown, Qt::Key_Right})
    EXPECT_TRUE(IsDrawKey(key)) << key;
  for (int key : {Qt::Key_Escape, Qt::Key_A, Qt::Key_Tab, Qt::Key_Backspace, Qt::Key_F5,
                  Qt::Key_PageUp, Qt::Key_Left})
    EXPECT_FALSE(IsDrawKey(key)) << key;
}

TEST(StageKeyOf, EachKeyOfTheStageAndOfAClickerDoesItsOneThing) {
  struct Case {
    int Key;
    StageKey Does;
  } cases[] = {
      {Qt::Key_Space, StageKey::kDraw},
      {Qt::Key_PageDown, StageKey::kDraw},
      {Qt::Key_Right, StageKey::kDraw},
      {Qt::Key_Return, StageKey::kDraw},
      {Qt::Key_Escape, StageKey::kLeave},
      {Qt::Key_B, StageKey::kBlank},
      {Qt::Key_Period, StageKey::kBlank},
      {Qt::Key_Tab, StageKey::kNextWinner},
      {Qt::Key_Backtab, StageKey::kPrevWinner},
      {Qt::Key_Delete, StageKey::kVoid},
      {Qt::Key_M, StageKey::kMute},
      // A clicker's "previous" and slide-show keys do nothing at all.
      {Qt::Key_PageUp, StageKey::kNone},
      {Qt::Key_Left, StageKey::kNone},
      {Qt::Key_Up, StageKey::kNone},
      {Qt::Key_Down, StageKey::kNone},
      {Qt::Key_F5, StageKey::kNone},
      {Qt::Key_A, StageKey::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(StageKeyOf(c.Key), c.Does) << c.Key;
}

TEST(IsOwnPress, HeldBouncingAndTooEarlyPressesDoNotCount) {
  struct Case {
    const char* Name;
    bool AutoRepeat;
    qint64 Released;  // the key's last release; -1 for none
    bool Rolling;
    qint64 RollStarted;
    qint64 Now;
    bool Counts;
  } cases[] = {
      {"a first press", false, -1, false, 0, 10'000, true},
      {"a repeat of a held key", true, -1, false, 0, 10'000, false},
      {"a press 30 ms after its release (a held key as pairs)", false, 9'970, false, 0, 10'000,
       false},
      {"a press just inside the repeat window", false, 9'901, false, 0, 10'000, false},
      {"a press just outside the repeat window", false, 9'900, false, 0, 10'000, true},
      {"a stop before the audience saw the roll", false, -1, true, 9'800, 10'000, false},
      {"a stop just in time", false, -1, true, 9'700, 10'000, true},
      {"a start long after an earlier roll", false, -1, false, 9'900, 10'000, true},
  };
  for (const Case& c : cases) {
    DrawKeyHistory history;
    if (c.Released >= 0) history.LastRelease.insert(Qt::Key_Space, c.Released);
    history.RollStarted = c.RollStarted;
    EXPECT_EQ(IsOwnPress(history, Qt::Key_Space, c.AutoRepeat, c.Rolling, c.Now), c.Counts)
        << c.Name;
  }
}

TEST(IsOwnPress, EachKeyHasItsOwnRelease) {
  DrawKeyHistory history;
  history.LastRelease.insert(Qt::Key_Return, 9'990);
  EXPECT_TRUE(IsOwnPress(history, Qt::Key_Space, false, false, 10'000));
  EXPECT_FALSE(IsOwnPress(history, Qt::Key_Return, false, false, 10'000));
}

}  // namespace
}  // namespace tovrani
