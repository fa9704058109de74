// The rule for which presses of a draw key count, called without a window.
#include <gtest/gtest.h>

#include <Qt>
#include <optional>
#include <vector>

#include "ui/stage/DrawKeys.h"

namespace tovrani {
namespace {

// Feeds key codes and made-up millisecond times to the stage's key rules and compares the answers
// with expected ones. Mapping a key to its action and cancelling a pending void depend on the
// arguments alone. The rules for held and bouncing keys also read a DrawKeyHistory, which each
// case fills by hand. EscapeRule carries its state from call to call, so its presses are replayed
// in time order on one object. The current time is always passed in, so no test here has to wait.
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
      {Qt::Key_F1, StageKey::kKeyCard},
      {Qt::Key_H, StageKey::kKeyCard},
      {Qt::Key_L, StageKey::kHonour},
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

// The second argument says whether the void question is open. With false, no key is taken as a
// cancel, so each keeps its usual action.
TEST(KeyOnlyCancelsVoid, WhileTheVoidIsAskedEveryKeyButDeleteOnlyTakesItBack) {
  const StageKey keys[] = {StageKey::kNone,  StageKey::kDraw,       StageKey::kLeave,
                           StageKey::kBlank, StageKey::kNextWinner, StageKey::kPrevWinner,
                           StageKey::kMute,  StageKey::kKeyCard,    StageKey::kCheckIn,
                           StageKey::kHonour};
  for (const StageKey does : keys) {
    EXPECT_TRUE(KeyOnlyCancelsVoid(does, true)) << static_cast<int>(does);
    EXPECT_FALSE(KeyOnlyCancelsVoid(does, false)) << static_cast<int>(does);
  }
  // Delete is the key that confirms the void, so it must get through even while the question is
  // open.
  EXPECT_FALSE(KeyOnlyCancelsVoid(StageKey::kVoid, true));
  EXPECT_FALSE(KeyOnlyCancelsVoid(StageKey::kVoid, false));
}

TEST(IsOwnPress, HeldBouncingAndTooEarlyPressesDoNotCount) {
  // Times are in ms and the limits are tested from both sides. A press at 10'000 after a release
  // at 9'901 is 99 ms later and refused, while one after 9'900 is 100 ms later and counts. A stop
  // 200 ms into the roll is refused and one at 300 ms counts.
  struct Case {
    const char* Name;
    bool HeldRepeat;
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
    // A key never released has no entry at all, rather than an entry holding -1.
    if (c.Released >= 0) history.LastRelease.insert(Qt::Key_Space, c.Released);
    // Set even when nothing rolls: the last case has a start only 100 ms old, which must be
    // ignored because Rolling is false.
    history.RollStarted = c.RollStarted;
    EXPECT_EQ(IsOwnPress(history, Qt::Key_Space, c.HeldRepeat, c.Rolling, c.Now), c.Counts)
        << c.Name;
  }
}

TEST(IsHeldKeyRepeat, AFlaggedPressLongAfterTheKeysLastPressIsANewOne) {
  // Windows' Qt flags a press as a repeat when it saw no release since the key's last press;
  // under Wine a release is lost now and then, and the second Delete of a void came flagged.
  struct Case {
    const char* Name;
    bool AutoRepeat;
    qint64 Pressed;  // the key's last press; -1 for none on this showing
    qint64 Now;
    bool Held;
  } cases[] = {
      {"an unflagged press", false, 9'990, 10'000, false},
      {"a repeat right after the press", true, 9'967, 10'000, true},
      {"the first repeat after Windows' longest delay", true, 9'000, 10'000, true},
      {"a flagged press just inside the longest gap", true, 10'000 - kLongestRepeatGapMs, 10'000,
       true},
      {"a flagged press just after the longest gap", true, 10'000 - kLongestRepeatGapMs - 1, 10'000,
       false},
      {"the second Delete two seconds later, its release lost", true, 8'000, 10'000, false},
      {"a key held down as the stage came up", true, -1, 10'000, true},
  };
  for (const Case& c : cases) {
    DrawKeyHistory history;
    // With no entry, a flagged press still counts as held, since the key may have gone down before
    // the stage was up.
    if (c.Pressed >= 0) history.LastPress.insert(Qt::Key_Delete, c.Pressed);
    EXPECT_EQ(IsHeldKeyRepeat(history, Qt::Key_Delete, c.AutoRepeat, c.Now), c.Held) << c.Name;
  }
}

TEST(IsHeldKeyRepeat, EachKeyHasItsOwnPress) {
  DrawKeyHistory history;
  // At 10'000 Delete's last press is 5 s old and M's only 10 ms, so one time shared by both keys
  // would get one of the two answers wrong.
  history.LastPress.insert(Qt::Key_Delete, 5'000);
  history.LastPress.insert(Qt::Key_M, 9'990);
  EXPECT_FALSE(IsHeldKeyRepeat(history, Qt::Key_Delete, true, 10'000));
  EXPECT_TRUE(IsHeldKeyRepeat(history, Qt::Key_M, true, 10'000));
}

TEST(IsOwnPress, EachKeyHasItsOwnRelease) {
  DrawKeyHistory history;
  // Return was let go 10 ms before the press, which blocks Return but must not block Space.
  history.LastRelease.insert(Qt::Key_Return, 9'990);
  EXPECT_TRUE(IsOwnPress(history, Qt::Key_Space, false, false, 10'000));
  EXPECT_FALSE(IsOwnPress(history, Qt::Key_Return, false, false, 10'000));
}

// Each case is an evening's few moments: an optional stop, then Escs, each pressed at a time
// (ms) in a state, and what each does.
TEST(EscapeRule, AnEscWhileTheShowIsBusyAsksAndASecondSoonAfterLeaves) {
  using Answer = EscapeRule::Answer;
  constexpr Answer kAsk = Answer::kAsk, kLeave = Answer::kLeave;
  struct Press {
    qint64 At;
    bool Busy;  // names roll
    Answer Does;
  };
  // StoppedAt of 0 is a real stop at time 0; only nullopt means there was none. The question
  // lapses at exactly 3 s: asked at 60000, an Esc at 62999 leaves, but asked at 4000, one at 7000
  // asks anew.
  const struct Case {
    const char* Name;
    std::optional<qint64> StoppedAt;
    std::vector<Press> Presses;
  } cases[] = {
      {"at rest one Esc leaves", std::nullopt, {{5000, false, kLeave}}},
      {"while names roll the first asks", std::nullopt, {{5000, true, kAsk}, {6000, true, kLeave}}},
      {"an answer within 3 s leaves", 0, {{60000, true, kAsk}, {62999, false, kLeave}}},
      {"just after a stop", 1000, {{1200, false, kAsk}, {1400, false, kLeave}}},
      {"9.999 s after a stop", 0, {{9999, false, kAsk}}},
      {"10 s after a stop it is rest again", 0, {{10000, false, kLeave}}},
      {"a second Esc 3 s later asks again", 0, {{4000, false, kAsk}, {7000, false, kAsk}}},
      {"an answered question is not reused",
       0,
       {{100, true, kAsk}, {200, true, kLeave}, {300, true, kAsk}}},
      {"the question outlives the stop's 10 s", 0, {{9000, false, kAsk}, {11000, false, kLeave}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new rule for each case, so no stop or open question carries over.
    EscapeRule rule;
    if (c.StoppedAt) rule.Stopped(*c.StoppedAt);
    for (const Press& press : c.Presses)
      EXPECT_EQ(rule.Escape(press.Busy, press.At), press.Does) << "at " << press.At;
  }
}

TEST(EscapeRule, ResetForgetsTheStopAndTheQuestion) {
  EscapeRule rule;
  rule.Stopped(0);
  // Asserted so that both a stop and an open question exist when Reset runs.
  ASSERT_EQ(rule.Escape(false, 100), EscapeRule::Answer::kAsk);
  rule.Reset();
  // If only the question were forgotten, this Esc, 200 ms after the stop, would ask again.
  EXPECT_EQ(rule.Escape(false, 200), EscapeRule::Answer::kLeave);
}

}  // namespace
}  // namespace tovrani
