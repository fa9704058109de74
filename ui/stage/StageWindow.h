// The stage the audience sees: a festive picture over the whole screen, the rolling name
// in huge yellow letters, the winner's remark under it, and a small key hint. Space (or
// Enter) starts and stops the roll through the draw engine; Esc leaves the stage; M mutes and
// unmutes the sound (platform/StageSound.h: a drum roll while names roll, a hit at the
// stop, the organiser's music while the stage is up). A held or
// bouncing key counts as one press, and a stop counts only once the audience saw the roll.
// A winner gets a moment of sparks and confetti; the stage stays in front, keeps the
// keyboard and shows no mouse pointer unless the mouse moves.
#pragma once

#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/StageSound.h"
#include "ui/stage/DrawKeys.h"
#include "ui/stage/StageCelebration.h"
#include "ui/stage/StageLabel.h"
#include "ui/stage/StagePicture.h"

namespace tovrani {

class StageWindow : public QWidget {
 public:
  StageWindow(EntryPool& pool, DrawEngine& engine);

  // Shows the stage over the whole screen on which `over` stands.
  void ShowStage(const QWidget* over = nullptr);
  // The prize shown at the top; none when empty.
  void SetPrize(const QString& prize);
  // Tells the operator, in the key hint's corner, how many winners wait to be written into
  // the record; nothing when none.
  void ShowWaitingWinners(std::size_t count);

  // Told of each winner at the moment of the stop, before the stage shows the remark.
  std::function<void(const Entry&)> OnWinner;
  // Told when the stage has closed.
  std::function<void()> OnClosed;
  // The clock that key presses are timed by, in milliseconds; tests put their own in place
  // (none: the system's steady clock).
  void SetClockForTests(std::function<qint64()> milliseconds);
  // The stage's sound; none: silent. The stage does not own it.
  void SetSound(StageSound* sound);
  StageSound& Sound() { return *sound_; }

  StagePicture* Picture = nullptr;
  StageCelebration* Celebration = nullptr;  // between the picture and the labels
  StageLabel* NameLabel = nullptr;
  StageLabel* KeyHint = nullptr;
  StageLabel* WaitingNotice = nullptr;  // under the key hint
  StageLabel* MuteMark = nullptr;       // left of the key hint while the sound is muted
  StageLabel* RemarkLabel = nullptr;
  StageLabel* PrizeTitle = nullptr;  // the prize of the round, when there is one
  // A button of one pixel that holds the keyboard focus: Space presses it, and clicks it on
  // its release, as any button; Enter clicks it at once.
  QPushButton* DrawButton = nullptr;
  QTimer* RollTimer = nullptr;
  QTimer* CelebrationTimer = nullptr;  // a frame of the winner's moment
  QTimer* PointerTimer = nullptr;      // hides the mouse pointer again once it rested

  void LayOutStage();
  void RollTick();
  void AdvanceCelebration();
  void HidePointer();
  void DrawPressed();
  void LeaveOnEscape(int key);
  void ToggleMute();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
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

  StageLabel* prizeShadow_ = nullptr;  // keeps the prize readable over the fireworks
  EntryPool& pool_;
  DrawEngine& engine_;
  // While the stage is up, the glyphs of the list's names are rendered a little at a time
  // between ticks, so a name showing a character for the first time stays cheap too.
  QTimer* warmUp_ = nullptr;
  std::size_t warmedEntries_ = 0;  // glyphs already rendered are found in the cache at once
  bool noticeShown_ = false;       // the name and remark labels hold a notice, not an entry
  std::function<qint64()> clock_;
  SilentSound silence_;
  StageSound* sound_ = &silence_;
  DrawKeyHistory keys_;
  qint64 pointerMoved_ = 0;  // when the mouse last moved, on the stage's clock
  QPoint pointer_;           // where the mouse pointer was last seen, on the screen
};

}  // namespace tovrani
