// Which key presses on the stage start or stop a roll: the draw keys, and of their presses
// only those the operator meant. A held key repeats, some X servers send a held key as quick
// press and release pairs, and a stop a moment after the start would mark a winner whom the
// audience never saw roll. The rule is a pure function of the press and what came before.
#pragma once

#include <QHash>
#include <QtGlobal>

namespace tovrani {

// Under some X servers a held key arrives as press/release pairs about 30 ms apart, without
// the auto-repeat flag; no hand releases a key and presses it again this quickly.
inline constexpr qint64 kRepeatWithinMs = 100;
// A stop sooner than this after the start would mark a winner whom the audience never saw
// roll (a bounce of the start press, or a press held too long).
inline constexpr qint64 kShortestRollMs = 300;
// A held key repeats at least this often: Windows' longest delay before the first repeat is
// one second, and X servers' default 660 ms; the repeats after it come faster.
inline constexpr qint64 kLongestRepeatGapMs = 1200;

// The keys that start and stop the roll: Space and Enter, and the "next" keys a presenter's
// clicker sends (Page Down, →).
bool IsDrawKey(int key);

// What a key does on the stage. Every other key, the clicker's "previous" keys (Page Up, ←,
// ↑, ↓) and its slide-show keys (F5, Shift+F5) among them, does nothing, so that no stray
// press leaves the stage or moves the keyboard off it.
enum class StageKey {
  kNone,
  kDraw,        // start or stop the roll
  kLeave,       // Esc: back to the settings window
  kBlank,       // B or . (a clicker's "blank screen"): the stage black and back
  kNextWinner,  // Tab: select the next winner of the last draw
  kPrevWinner,  // Shift+Tab
  kVoid,        // Delete: void the selected winner (asked twice)
  kMute,        // M: all sound off and on
  kKeyCard,     // F1 or H: the card of the stage's keys, for the operator
  kCheckIn,     // Q: the check-in screen with its QR code, and back
  kHonour,      // L: the roll of honour of the prize
};
StageKey StageKeyOf(int key);

// While the void's question ("再按 Delete 确认") is up, every key but Delete only takes it
// back: a draw key then starts no roll, Esc asks nothing, B blacks nothing out.
bool KeyOnlyCancelsVoid(StageKey does, bool voidAsked);

// What the rule remembers between presses, in milliseconds on the stage's clock.
struct DrawKeyHistory {
  QHash<int, qint64> LastPress;    // each key's last press, a repeated one too
  QHash<int, qint64> LastRelease;  // each draw key's last release
  qint64 RollStarted = 0;          // when the roll on the screen began
};

// Whether a press is a repeat of a key held down. Windows' Qt calls a press a repeat when it
// saw no release of the key since its last press, and Wine now and then loses a release:
// the next deliberate press, seconds later, then comes flagged as a repeat. A real repeat
// follows the key's previous press closely, so a flagged press after a longer pause is the
// operator's own. A flagged press of a key the stage has not seen pressed (one held down as
// the stage came up) is a repeat. The stage asks before it notes the press in the history,
// and starts each showing with an empty history.
bool IsHeldKeyRepeat(const DrawKeyHistory& history, int key, bool autoRepeat, qint64 now);

// A press of a draw key that the operator meant: not a repeat of a held key (`heldRepeat`,
// from IsHeldKeyRepeat), nor a stop before the audience could see the roll.
bool IsOwnPress(const DrawKeyHistory& history, int key, bool heldRepeat, bool rolling, qint64 now);

// Within this long of a stop the winners are still being announced: an Esc then is more
// likely a clicker's stray press than the operator's wish to leave.
inline constexpr qint64 kStrayEscapeAfterStopMs = 10000;
// An Esc that asked is confirmed by a second one within this long.
inline constexpr qint64 kSecondEscapeWithinMs = 3000;

// Whether an Esc leaves the stage at once or only asks ("再按 Esc 返回设置窗口"). At rest one
// Esc leaves. While names roll, or within
// kStrayEscapeAfterStopMs of a stop, the first Esc asks and a second within
// kSecondEscapeWithinMs leaves. For example: a stop at 0 s, Esc at 4 s asks, Esc at 6 s
// leaves; Esc at 4 s asks, Esc at 8 s asks again; Esc at 12 s leaves.
class EscapeRule {
 public:
  enum class Answer { kLeave, kAsk };
  // A roll stopped at `now` (a batch, or a void's replacement).
  void Stopped(qint64 now) { stopped_ = now; }
  // An Esc at `now`; `busy`: names roll.
  Answer Escape(bool busy, qint64 now);
  // The stage was left or shown again: nothing is remembered.
  void Reset() { *this = EscapeRule(); }

 private:
  std::optional<qint64> stopped_;
  std::optional<qint64> asked_;
};

}  // namespace tovrani
