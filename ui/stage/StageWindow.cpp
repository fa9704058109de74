#include "ui/stage/StageWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/stage/StageLayout.h"

namespace tovrani {
namespace {

const QColor kStageGold(0xFF, 0xD7, 0x00);
const QColor kPrizeShadow(0x30, 0x00, 0x00, 0xC0);
constexpr int kPrizeShadowOffset = 4;
const QColor kStageYellow(0xFF, 0xFF, 0x00);
const QColor kNoticeWhite(0xFF, 0xFF, 0xFF);

// Said on the stage when the list has no one to draw, instead of rolling blank.
const QString kEmptyListName = QStringLiteral("名单是空的");
const QString kEmptyListRemark = QStringLiteral("请先在设置窗口导入抽奖名单");
// Said when everyone on the list has won, instead of announcing an earlier winner again.
const QString kAllDrawnName = QStringLiteral("名单已全部抽完");
const QString kAllDrawnRemark = QStringLiteral("按 Esc 返回设置窗口");

// A name at 173 px shows a few hundred characters at most, even across an 8K screen. Of a
// longer line (a whole file without line breaks is one name) only its first characters are
// decoded, laid out and rendered; the label still centres them, at its smallest size, and cuts
// them at both sides.
constexpr qsizetype kMostShownCharacters = 1024;

// The mouse pointer, shown when the mouse moves, goes again once it rested this long.
constexpr int kPointerRestMs = 2000;

qint64 SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

QString StageText(std::string_view bytes, TextEncoding encoding) {
  return DecodeStart(bytes, encoding, kMostShownCharacters);
}

}  // namespace

StageWindow::StageWindow(EntryPool& pool, DrawEngine& engine)
    : pool_(pool), engine_(engine), clock_(SteadyMilliseconds) {
  CreateControls();
  ConnectHandlers();
}

void StageWindow::SetClockForTests(std::function<qint64()> milliseconds) {
  clock_ = milliseconds ? std::move(milliseconds) : SteadyMilliseconds;
}

void StageWindow::SetSound(StageSound* sound) {
  sound_ = sound ? sound : &silence_;
  MuteMark->setVisible(sound_->Muted());
}

void StageWindow::CreateControls() {
  setObjectName(QStringLiteral("StageWindow"));
  // The taskbar and the window switcher show it.
  setWindowTitle(QStringLiteral("抽奖现场 - ") + ApplicationTitle());
  // In front of every other window while it is up, set before it is first shown, so that
  // showing it never has to make its window again.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setMouseTracking(true);
  setAttribute(Qt::WA_DeleteOnClose, false);

  Picture = new StagePicture(this);
  Picture->setMouseTracking(true);  // its moves go on to the stage, which shows the pointer
  Celebration = new StageCelebration(this);
  NameLabel = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 173), kStageYellow);
  KeyHint = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kStageYellow,
                           StageLabel::TooWide::Cut);
  KeyHint->SetText(QStringLiteral("空格开始/结束    ESC关闭软件"));
  // Under the key hint, for the operator: winners that the record could not take yet.
  WaitingNotice = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kNoticeWhite,
                                 StageLabel::TooWide::Cut);
  WaitingNotice->hide();
  MuteMark = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kNoticeWhite,
                            StageLabel::TooWide::Cut);
  MuteMark->SetText(QStringLiteral("已静音"));
  MuteMark->hide();
  RemarkLabel = new StageLabel(this, FontOf(QStringLiteral("黑体"), 64, true), kStageYellow);
  RemarkLabel->hide();
  prizeShadow_ = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kPrizeShadow);
  prizeShadow_->hide();
  PrizeTitle = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kStageGold);
  PrizeTitle->hide();

  DrawButton = new QPushButton(QStringLiteral("抽奖"), this);
  DrawButton->setObjectName(QStringLiteral("DrawButton"));
  DrawButton->setGeometry(48, 608, 1, 1);
  DrawButton->setFocusPolicy(Qt::StrongFocus);
  DrawButton->setFlat(true);
  DrawButton->setAutoDefault(false);
  DrawButton->installEventFilter(this);
  setFocusProxy(DrawButton);

  RollTimer = new QTimer(this);
  RollTimer->setInterval(50);
  RollTimer->setTimerType(Qt::PreciseTimer);

  CelebrationTimer = new QTimer(this);
  CelebrationTimer->setInterval(50);  // 20 frames a second: smooth enough for falling foil
  CelebrationTimer->setTimerType(Qt::PreciseTimer);

  // Looks now and then whether the pointer has rested long enough, on the stage's clock.
  PointerTimer = new QTimer(this);
  PointerTimer->setInterval(kPointerRestMs / 8);

  warmUp_ = new QTimer(this);
  warmUp_->setInterval(0);
}

void StageWindow::ConnectHandlers() {
  ConnectGuardedTimer(RollTimer, this, &StageWindow::RollTick);
  ConnectGuarded(DrawButton, &QPushButton::clicked, this, &StageWindow::DrawPressed);
  ConnectGuardedTimer(CelebrationTimer, this, &StageWindow::AdvanceCelebration);
  ConnectGuardedTimer(PointerTimer, this, &StageWindow::HidePointer);
  ConnectGuardedTimer(warmUp_, this, &StageWindow::WarmUpGlyphs);
}

void StageWindow::ShowStage(const QWidget* over) {
  QScreen* screen = over ? over->screen() : nullptr;
  if (screen) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  sound_->Prepare();
  showFullScreen();
  raise();
  activateWindow();
  DrawButton->setFocus();
}

void StageWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  GuardedLater([&] { LayOutStage(); });
}

void StageWindow::LayOutStage() {
  const QSize screen = ScreenSize(this);
  const StageLayout layout = LayoutForScreen(screen);
  resize(screen);
  Picture->setGeometry(QRect(QPoint(0, 0), screen));
  Celebration->setGeometry(QRect(QPoint(0, 0), screen));
  NameLabel->setGeometry(layout.Name);
  KeyHint->setGeometry(layout.Hint);
  WaitingNotice->setGeometry(layout.Hint.translated(0, layout.Hint.height() + 4));
  MuteMark->setGeometry(layout.Hint.left() - 100, layout.Hint.top(), 90, layout.Hint.height());
  RemarkLabel->setGeometry(layout.Remark);
  PrizeTitle->setGeometry(layout.Prize);
  prizeShadow_->setGeometry(layout.Prize.translated(kPrizeShadowOffset, kPrizeShadowOffset));
  // The built-in picture is decoded only when the stage is first needed, and again only
  // for a screen of another shape; the organiser's own picture stays.
  const QString builtIn = BuiltInPictureFor(screen);
  if (!Picture->HasPicture() || (!Picture->BuiltIn().isEmpty() && Picture->BuiltIn() != builtIn))
    Picture->SetBuiltInPicture(builtIn, screen);
  Picture->PrepareScaled();
  // A notice was about the list of that moment; a new showing may follow a new list. An
  // earlier winner stays on the screen until the first Space, as the audience last saw it.
  if (noticeShown_) {
    RemarkLabel->hide();
    NameLabel->SetText(QString());
    RemarkLabel->SetText(QString());
    noticeShown_ = false;
  }
  // No pointer over the stage until someone moves the mouse.
  setCursor(Qt::BlankCursor);
  PointerTimer->stop();
  pointer_ = QCursor::pos();
  DrawButton->setFocus();
  // Each showing follows a new build of the pool: warm its glyphs from the start.
  warmedEntries_ = 0;
  warmUp_->start();
}

void StageWindow::WarmUpGlyphs() {
  // A few milliseconds at a time, so the event loop, and the roll, never wait on it. A
  // huge list is warmed only in part, and never beyond seven eighths of a label's glyph
  // cache, which keeps room for the roll; the rarer characters render when they first show.
  constexpr std::size_t kMostEntries = 20000;
  auto full = [&](const StageLabel* label) {
    return label->GlyphBytes() >= label->GlyphBytesKept() / 8 * 7;
  };
  const std::size_t entries = std::min(pool_.Entries.size(), kMostEntries);
  auto done = [&] { return warmedEntries_ >= entries || full(NameLabel) || full(RemarkLabel); };
  QElapsedTimer slice;
  slice.start();
  while (!done() && slice.elapsed() < 4) {
    const Entry& entry = pool_.Entries[warmedEntries_++];
    NameLabel->Prepare(StageText(entry.Name, pool_.Encoding));
    RemarkLabel->Prepare(StageText(entry.Remark, pool_.Encoding));
  }
  if (done()) warmUp_->stop();
}

void StageWindow::RollTick() {
  const Entry* entry = engine_.Tick();
  if (!entry) return;
  NameLabel->SetText(StageText(entry->Name, pool_.Encoding));
  RemarkLabel->SetText(StageText(entry->Remark, pool_.Encoding));
}

void StageWindow::DrawPressed() {
  const bool wasRunning = engine_.Running();
  EndCelebration();
  if (engine_.ToggleDraw()) {
    if (!wasRunning) keys_.RollStarted = clock_();
    noticeShown_ = false;
    RollTimer->start();
    sound_->StartRoll();
    RemarkLabel->hide();
  } else if (wasRunning) {
    RollTimer->stop();
    // The hit sounds with the stop itself, before anything that takes time.
    sound_->StopRoll();
    sound_->PlayHit();
    // The winner is written down before anything else happens on the stage.
    if (OnWinner) OnWinner(pool_.Entries.at(static_cast<std::size_t>(engine_.Position())));
    RemarkLabel->show();
    Celebration->Start(clock_());
    CelebrationTimer->start();
  } else if (pool_.Entries.empty()) {
    ShowNotice(kEmptyListName, kEmptyListRemark);
  } else {
    ShowNotice(kAllDrawnName, kAllDrawnRemark);
  }
}

void StageWindow::ShowNotice(const QString& name, const QString& remark) {
  NameLabel->SetText(name);
  RemarkLabel->SetText(remark);
  RemarkLabel->show();
  noticeShown_ = true;
}

void StageWindow::LeaveOnEscape(int key) {
  if (key != Qt::Key_Escape) return;
  EndRoll();
  close();
}

void StageWindow::ToggleMute() {
  sound_->SetMuted(!sound_->Muted());
  MuteMark->setVisible(sound_->Muted());
}

void StageWindow::EndRoll() {
  engine_.Abort();
  RollTimer->stop();
  sound_->StopRoll();
  EndCelebration();
}

void StageWindow::EndCelebration() {
  CelebrationTimer->stop();
  Celebration->Stop();
}

void StageWindow::AdvanceCelebration() {
  Celebration->Advance(clock_());
  if (!Celebration->Playing()) CelebrationTimer->stop();
}

void StageWindow::mouseMoveEvent(QMouseEvent* event) {
  // Qt also reports a move when a window appears under a resting pointer; only a pointer
  // that went somewhere else is shown.
  const QPoint at = event->globalPosition().toPoint();
  Guarded([&] {
    if (at == pointer_) return;
    pointer_ = at;
    setCursor(Qt::ArrowCursor);
    pointerMoved_ = clock_();
    PointerTimer->start();
  });
}

void StageWindow::HidePointer() {
  if (clock_() - pointerMoved_ < kPointerRestMs) return;
  setCursor(Qt::BlankCursor);
  PointerTimer->stop();
}

void StageWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  Guarded([&] {
    // Back from a window that took the keyboard: Space draws again.
    if (isActiveWindow()) {
      DrawButton->setFocus(Qt::ActiveWindowFocusReason);
      return;
    }
    // A window that opens during the show (another program's message, a second window of
    // ours) stays behind the stage, where nobody sees it: the keys meant for the stage
    // must not go to it. Only a box of our own, which the stage's own failures open and the
    // operator answers, keeps the keyboard.
    if (isVisible() && !QApplication::activeModalWidget()) TakeKeyboardBack();
  });
}

void StageWindow::TakeKeyboardBack() {
  // Once the window system has finished handing the keyboard to the other window.
  QTimer::singleShot(0, this, [this] {
    Guarded([&] {
      if (!isVisible() || isActiveWindow() || QApplication::activeModalWidget()) return;
      activateWindow();
    });
  });
}

void StageWindow::ShowWaitingWinners(std::size_t count) {
  WaitingNotice->SetText(count == 0 ? QString()
                                    : QStringLiteral("中奖记录未写入：%1 人").arg(count));
  WaitingNotice->setVisible(count > 0);
}

bool StageWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != DrawButton) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    // Every release counts, a repeated one too, so that a chain of repeats stays a chain.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (IsDrawKey(key)) Guarded([&] { keys_.LastRelease.insert(key, clock_()); });
    return false;  // the button clicks on Space's release
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  const int key = press->key();
  Guarded([&] { LeaveOnEscape(key); });
  if (key == Qt::Key_Escape) return true;
  if (key == Qt::Key_M) {
    if (!press->isAutoRepeat()) Guarded([&] { ToggleMute(); });
    return true;
  }
  if (!IsDrawKey(key)) return false;
  bool own = false;
  Guarded(
      [&] { own = IsOwnPress(keys_, key, press->isAutoRepeat(), engine_.Running(), clock_()); });
  // A press kept from the button never sets it down, so its release clicks nothing either.
  if (!own) return true;
  if (key == Qt::Key_Space) return false;  // the button goes down, and clicks on the release
  // Enter presses the focused button, as Space does.
  DrawButton->click();
  return true;
}

void StageWindow::closeEvent(QCloseEvent* event) {
  // However the stage is closed, a hidden stage never keeps rolling.
  Guarded([&] {
    EndRoll();
    sound_->StopMusic();
    warmUp_->stop();
    PointerTimer->stop();
  });
  event->accept();
  Guarded([&] {
    if (OnClosed) OnClosed();
  });
}

void StageWindow::SetPrize(const QString& prize) {
  for (StageLabel* label : {prizeShadow_, PrizeTitle}) {
    label->SetText(prize);
    label->setVisible(!prize.isEmpty());
  }
}

}  // namespace tovrani
