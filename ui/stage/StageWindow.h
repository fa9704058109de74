// The stage the audience sees: a festive picture over the whole screen, the rolling name
// in huge yellow letters, the winner's remark under it, and a small key hint. Space (or
// Enter) starts and stops the roll through the draw engine; Esc leaves the stage (asked
// twice while the show is busy, DrawKeys.h); F1 or H shows the card of keys; M mutes and
// unmutes the sound (platform/StageSound.h: a drum roll while names roll, a hit at the
// stop, the organiser's music while the stage is up). A held or
// bouncing key counts as one press, and a stop counts only once the audience saw the roll.
// A winner gets a moment of sparks and confetti; the stage stays in front, keeps the
// keyboard and shows no mouse pointer unless the mouse moves.
// With a plan of prizes the stage draws by it: the prize's plaque at the top with its
// progress, several names at once in a grid when the prize draws more than one a press, and
// the next prize announced once one is all drawn (StagePrizes.cpp). After a stop, Tab or a
// click selects a winner and two Deletes void them (StageSelection.cpp). The last draw and
// the plan's progress are the evening's (core/Evening); the stage only draws them.
#pragma once

#include <QKeyEvent>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/HonourRoll.h"
#include "core/PrizeRun.h"
#include "platform/StageSound.h"
#include "ui/checkin/CheckInScreen.h"
#include "ui/checkin/CheckInSession.h"
#include "ui/stage/DrawKeys.h"
#include "ui/stage/StageCelebration.h"
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageLabel.h"
#include "ui/stage/StagePicture.h"
#include "ui/stage/StagePlaque.h"

namespace tovrani {

class StageWindow : public QWidget {
 public:
  // The stage draws the evening's last draw and plan, and tells the evening of each stop
  // and void through the verbs of core/LastDraw and core/PrizeRun.
  StageWindow(EntryPool& pool, DrawEngine& engine, Evening& evening);

  // Shows the stage over the whole screen on which `over` stands.
  void ShowStage(const QWidget* over = nullptr);
  // The stage with the check-in's code and nothing else, for guests to check in before an
  // evening is sealed: taking the code away (Q, Esc or a draw key) leaves the stage.
  void ShowCheckInOnly(const QWidget* over = nullptr);
  // What the stage draws: by the plan of `run`, or without a plan the prize the organiser
  // typed (none when empty), one name a press.
  void SetRun(PrizeRun run, const QString& typedPrize = QString());
  // Where the plan stands now (the settings window picks its prize up from here).
  const PrizeRun& Run() const;
  // The prize the names are drawn for now, as the record writes it.
  QString PrizeName() const;
  // No plaque on the stage (a picture with its own title at the top), or the plaque as usual.
  void SetPlaqueHidden(bool hidden);
  // Tells the operator, in the key hint's corner, how many winners wait to be written into
  // the record; nothing when none.
  void ShowWaitingWinners(std::size_t count);

  // Told of the winners at the moment of the stop (one, or a whole batch), before the
  // stage shows their remarks, with the prize they won (UTF-8): a void's replacement wins
  // the voided winner's prize.
  std::function<void(const std::vector<const Entry*>&, const std::string& prize)> OnWinners;
  // Told when a winner of the last draw is voided as not in the room, with the prize they
  // had won, before the replacement rolls.
  std::function<void(const Entry&, const std::string& prize)> OnVoid;
  // Told when the stage has closed.
  std::function<void()> OnClosed;
  // The clock that key presses are timed by, in milliseconds; tests put their own in place
  // (none: the system's steady clock).
  void SetClockForTests(std::function<qint64()> milliseconds);
  // The stage's sound; none: silent. The stage does not own it.
  void SetSound(StageSound* sound);
  StageSound& Sound() { return *sound_; }
  // The evening's check-in, for its screen (Q); none: Q does nothing. The stage does not own
  // it. OnOpenCheckIn opens check-in when Q finds it closed, as the settings window would
  // (its remembered address), and returns why it could not, or nothing.
  void SetCheckIn(std::shared_ptr<CheckInSession> session);
  std::function<QString()> OnOpenCheckIn;

  StagePicture* Picture = nullptr;
  StageCelebration* Celebration = nullptr;  // between the picture and the labels
  StageLabel* NameLabel = nullptr;
  StageLabel* KeyHint = nullptr;
  StageLabel* WaitingNotice = nullptr;  // under the key hint
  StageLabel* MuteMark = nullptr;       // left of the key hint while the sound is muted
  StageLabel* RemarkLabel = nullptr;
  // Behind the single name and its remark over a light picture of the organiser's own.
  QWidget* TextBand = nullptr;
  StagePlaque* Plaque = nullptr;  // the prize of the round and its progress, when there is one
  StageGrid* Grid = nullptr;      // the names of a batch, in place of the one rolling name
  // A button of one pixel that holds the keyboard focus: Space presses it, and clicks it on
  // its release, as any button; Enter clicks it at once.
  QPushButton* DrawButton = nullptr;
  QTimer* RollTimer = nullptr;
  QTimer* CelebrationTimer = nullptr;  // a frame of the winner's moment
  QTimer* PointerTimer = nullptr;      // hides the mouse pointer again once it rested
  // Around the winner selected for a void (Tab, or a click on the name).
  QWidget* SelectionFrame = nullptr;
  // "再按 Delete 确认：…", while the void waits for its second Delete.
  QLabel* VoidQuestion = nullptr;
  QTimer* VoidTimer = nullptr;  // the question goes after a while unanswered
  QWidget* Blackout = nullptr;  // B or .: the whole stage black
  // F1 or H: the stage's keys, small, in the key hint's corner; any key hides it.
  QLabel* KeyCard = nullptr;
  QTimer* EscapeTimer = nullptr;  // the key hint's question after a first Esc goes again
  // A sealed evening (公开验证), before its first draw: the seal in large type, and the
  // numbers the hall calls out as the operator types them.
  QLabel* SealPanel = nullptr;
  // Q: the check-in's QR code over the whole stage, with the count; none without check-in.
  CheckInScreen* CheckInPanel = nullptr;

  void LayOutStage();
  void RollTick();
  void AdvanceCelebration();
  void HidePointer();
  void DrawPressed();
  // Leaves the stage at once (Esc once the rule lets it).
  void LeaveOnEscape(int key);
  // An Esc by the rule of EscapeRule: leaves, or asks in the key hint's corner.
  void EscapePressed();
  void ToggleKeyCard();
  bool KeyCardShown() const { return KeyCard->isVisible(); }
  // The winner of the last draw in cell `cell` selected for a void (-1: none), and the
  // next or previous one (Tab, Shift+Tab); nothing while the screen is black.
  void SelectWinner(int cell);
  void SelectNextWinner(int step);
  int SelectedWinner() const { return evening_.Last().Selected(); }
  // Delete: the first asks on the stage, a second within the question's time voids the
  // selected winner and rolls a replacement in the same cell, under the voided winner's
  // prize. Nothing while the screen is black.
  void VoidPressed();
  void CancelVoidQuestion();
  // "再按 Delete 确认" is up: a winner is selected and the void waits for its second Delete.
  bool VoidAsked() const {
    return VoidQuestion->isVisible() &&
           (SelectedWinner() >= 0 || (honour_.Shown() && honour_.Selected() >= 0));
  }
  void ToggleBlackout();
  bool BlackedOut() const { return Blackout->isVisible(); }
  void ToggleMute();
  // Q: the check-in screen shown (check-in opened first when it is closed), or hidden.
  void ToggleCheckInScreen();
  bool CheckInScreenShown() const { return CheckInPanel && CheckInPanel->isVisible(); }
  // Whether the stage waits for the hall's numbers of a sealed evening.
  bool AskingNumbers() const { return numbersAsked_; }
  // L: the roll of honour of the prize on the screen, or of the plan's (StageHonour.cpp);
  // L again or Esc leaves it, a draw key turns its pages. On the roll of the prize just
  // drawn, Tab or a click selects a winner and two Deletes void them as on the draw. It also comes
  // up by itself at the press after a prize of the plan is all drawn, before the next prize is
  // announced.
  void ToggleHonour();
  bool HonourShown() const { return honour_.Shown(); }
  const HonourRoll& Honour() const { return honour_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void EndRoll();
  void EndCelebration();
  void WarmUpGlyphs();
  void TakeKeyboardBack();
  // Says on the stage why nothing rolls (an empty list, everyone drawn).
  void ShowNotice(const QString& name, const QString& remark);
  // Words for the operator go to the small key hint's line, never to the hall's letters;
  // the next roll takes them away.
  void ShowOperatorNote(const QString& note);
  // The key hint's line: the Esc question, else the operator's note, else the keys.
  void ShowHint();
  // The hint as wide as its text needs, and the mute mark beside it.
  void PlaceHint();
  // The card of keys (F1), as rich text.
  static QString KeyCardText();
  void EscapeQuestionTimedOut();
  void PlaceKeyCard();
  void HideKeyCard();
  void StopRoll();
  // Once a prize is all drawn: the next one's title, without a roll; or, when every prize is
  // drawn, that all are.
  void ShowNextPrize();
  // The prize that comes next: in a sealed evening the one the plan's order has next
  // (core/Notary's DuePrize), else the plan's next with some left (PrizeRun::NextUndone).
  std::optional<std::size_t> NextPrize() const;
  // A sealed evening with a plan, whose order holds.
  bool DrawsInSealedOrder() const;
  // The current prize may not be drawn now by a sealed plan's order (a void opened an
  // earlier prize, say), though it has candidates: the press announces the prize due.
  bool OutOfTurn() const;
  // What rolls while the plaque shows the prize's progress: nothing, a new batch, or a
  // replacement that completes the batch of the winner it replaces.
  enum class PlaqueRoll { kNone, kBatch, kReplacement };
  void ShowPlaque(PlaqueRoll rolling = PlaqueRoll::kNone);
  // One name alone as before, or a grid of `names`.
  void ShowCells(std::size_t names);
  // Who may win the prize at `prizeIndex` of the plan (empty: everyone), and the current
  // prize's flags kept for its batches.
  std::vector<bool> EligibleFor(std::size_t prizeIndex) const;
  void ReadEligible();
  // Who may win a draw now: `eligible` (the prize's rule), and with 仅已签到者参与抽奖 only
  // those checked in by now.
  std::vector<bool> WithPresence(const std::vector<bool>& eligible) const;
  // "已签到 N 人参与" while a draw takes only those checked in; empty otherwise.
  QString PresenceNote() const;
  void PlaceVoidQuestion();
  // Where the winners' names and remarks on the screen are inked, in the stage's pixels.
  QList<QRect> WinnersTextRects() const;
  // The selection frame where the last draw's selected cell is (none: hidden).
  void ShowSelection();
  // A cell of the last draw as the evening holds it: its winner, or empty.
  void ShowCell(int cell);
  // Nothing of the last draw on the screen, nor in the evening.
  void ClearLastDraw();
  // The second Delete: the void goes into the record and the replacement rolls.
  void VoidSelected();
  // Whether the roll of honour shown is of the prize just drawn, whose winners may be voided.
  bool HonourVoidable() const;
  // The second Delete on the roll: the winner is voided as from the draw on the screen (the
  // draw of their cell, or a draw of them alone), and the replacement rolls there.
  void VoidFromHonour(const WinnerRow& winner);
  QString ShownText(const std::string& bytes) const;
  // The prize a stop now wins, and its place in the plan: a replacement's is the voided
  // winner's, whichever prize is drawn now.
  std::string DrawnPrize(std::size_t& prizeIndex) const;

  // A sealed evening (StageNotary.cpp). Before a roll: whether it may draw (not when its seed
  // is revealed; the hall's numbers are asked first).
  bool SealedEveningReady();
  void AskNumbers();
  void ShowSealPanel();
  void PlaceSealPanel();
  // A key while the numbers are asked: digits and spaces are typed, Backspace takes one
  // back, Enter confirms, Esc leaves the stage.
  void NumbersKey(const QKeyEvent& press);
  void ConfirmNumbers();
  // Who may win the prize at `prizeIndex` by the seal: its candidates now.
  std::vector<bool> SealedEligible(std::size_t prizeIndex) const;
  std::string EligibilityOf(std::size_t prizeIndex) const;
  // The stop of a sealed evening: its winners follow from the seal and are logged before
  // they show. False when nothing could be drawn (the log cannot be written); the roll has
  // ended then, and the operator is told why.
  bool SealedStop();
  // The void of the selected winner is logged first; false when it cannot be.
  bool SealedVoid();
  // The engine's positions on the screen, as a stop chose them.
  void ShowPicked();
  // Where the grid's names stand clear of the picture's artwork.
  QRect CalmArea() const;
  // The band behind the single name, where the picture under it is light (StageBackdrop.cpp).
  void PlaceTextBand();
  // The roll of the current prize once it is all drawn, the first time it is asked.
  bool OfferHonour();
  void OpenHonour(const std::string& prize, std::size_t fromRow);
  void ShowHonourPage();
  // A draw key while the roll is up: its next page; past the last the roll is left and,
  // with the prize all drawn, the next is announced.
  void TurnHonour();
  // The stage shows again what the roll stood over: the last draw, a notice, or nothing.
  void LeaveHonour();

  EntryPool& pool_;
  DrawEngine& engine_;
  Evening& evening_;
  // While the stage is up, the glyphs of the list's names are rendered a little at a time
  // between ticks, so a name showing a character for the first time stays cheap too.
  QTimer* warmUp_ = nullptr;
  std::size_t warmedEntries_ = 0;  // glyphs already rendered are found in the cache at once
  bool noticeShown_ = false;       // the name and remark labels hold a notice, not an entry
  QString typedPrize_;
  std::vector<bool> eligible_;  // for the current prize; empty: everyone
  bool gridShown_ = false;      // a batch's names are in the grid, not the one name's label
  std::function<qint64()> clock_;
  SilentSound silence_;
  StageSound* sound_ = &silence_;
  DrawKeyHistory keys_;
  EscapeRule escape_;
  bool escapeAsked_ = false;  // the hint's line asks for a second Esc
  QString operatorNote_;
  qint64 pointerMoved_ = 0;  // when the mouse last moved, on the stage's clock
  QPoint pointer_;           // where the mouse pointer was last seen, on the screen
  bool numbersAsked_ = false;
  bool checkInOnly_ = false;  // shown for the check-in's code alone (ShowCheckInOnly)
  QString typedNumbers_;
  QString numbersProblem_;  // under the typed numbers: why Enter did not take them
  HonourRoll honour_;
  bool plaqueHidden_ = false;
  std::size_t showingFrom_ = 0;  // the evening's rows as this showing began
  // The plan's prize whose roll came up after its last draw.
  std::optional<std::size_t> honouredPrize_;
};

}  // namespace tovrani
