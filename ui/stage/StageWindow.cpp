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
#include "platform/ForegroundWindow.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/stage/StageLayout.h"

namespace tovrani {
namespace {

const QColor kStageYellow(0xFF, 0xFF, 0x00);
const QColor kNoticeWhite(0xFF, 0xFF, 0xFF);

// Said on the stage when the list has no one to draw, instead of rolling blank.
const QString kEmptyListName = QStringLiteral("名单是空的");
const QString kEmptyListRemark = QStringLiteral("请先在设置窗口导入抽奖名单");
// Said when everyone on the list has won, instead of announcing an earlier winner again.
const QString kAllDrawnName = QStringLiteral("名单已全部抽完");
// Said when a prize for some entrants only has none of them left.
const QString kNoneEligibleName = QStringLiteral("参与范围内已无人可抽");

// Said on the hint's line once nothing is left to draw.
const QString kLeaveNote = QStringLiteral("按 Esc 返回设置窗口");

// A name at 173 px shows a few hundred characters at most, even across an 8K screen. Of a
// longer line (a whole file without line breaks is one name) only its first characters are
// decoded, laid out and rendered; the label still centres them, at its smallest size, and cuts
// them at both sides.
constexpr qsizetype kMostShownCharacters = 1024;

// A void's question waits this long for its second Delete.
constexpr int kVoidQuestionMs = 5000;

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

StageWindow::StageWindow(EntryPool& pool, DrawEngine& engine, Evening& evening)
    : pool_(pool), engine_(engine), evening_(evening), clock_(SteadyMilliseconds) {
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
  Celebration->SetPicture(Picture);
  TextBand = new QWidget(this);
  TextBand->setObjectName(QStringLiteral("TextBand"));
  TextBand->setAttribute(Qt::WA_TransparentForMouseEvents);
  TextBand->setAttribute(Qt::WA_StyledBackground);
  TextBand->setStyleSheet(QStringLiteral("#TextBand { background: rgba(24, 0, 0, 184); }"));
  TextBand->hide();
  // The one name and the grid of a batch draw from one store of glyphs under one budget.
  auto glyphs = std::make_shared<GlyphStore>();
  NameLabel = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 173), kStageYellow,
                             StageLabel::TooWide::Shrink, glyphs);
  // The operator's line shrinks rather than cut: the hall's numbers must read whole.
  KeyHint = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kStageYellow,
                           StageLabel::TooWide::Shrink);
  ShowHint();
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
  Grid = new StageGrid(this, glyphs);
  Grid->hide();
  Plaque = new StagePlaque(this);
  Plaque->hide();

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

  SelectionFrame = new QWidget(this);
  SelectionFrame->setObjectName(QStringLiteral("SelectionFrame"));
  SelectionFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
  SelectionFrame->setAttribute(Qt::WA_StyledBackground);
  SelectionFrame->setStyleSheet(
      QStringLiteral("#SelectionFrame { border: 5px solid #FFFFFF; border-radius: 14px; "
                     "background: transparent; }"));
  SelectionFrame->hide();

  SealPanel = new QLabel(this);
  SealPanel->setObjectName(QStringLiteral("SealPanel"));
  SealPanel->setAlignment(Qt::AlignCenter);
  SealPanel->setWordWrap(true);
  SealPanel->setTextFormat(Qt::RichText);
  SealPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
  SealPanel->setFont(FontOf(QStringLiteral("微软雅黑"), 27, true));
  SealPanel->setStyleSheet(
      QStringLiteral("#SealPanel { background: rgba(60, 0, 0, 215); border: 3px solid #FFD700;"
                     " border-radius: 16px; padding: 24px 32px; }"));
  SealPanel->hide();

  VoidQuestion = new QLabel(this);
  VoidQuestion->setObjectName(QStringLiteral("VoidQuestion"));
  VoidQuestion->setAlignment(Qt::AlignCenter);
  VoidQuestion->setAttribute(Qt::WA_TransparentForMouseEvents);
  VoidQuestion->setFont(FontOf(QStringLiteral("微软雅黑"), 34, true));
  VoidQuestion->setStyleSheet(QStringLiteral(
      "#VoidQuestion { color: #FFFFFF; background: rgba(60, 0, 0, 210); border: 2px solid #FFD700;"
      " border-radius: 10px; padding: 6px 24px; }"));
  VoidQuestion->hide();
  VoidTimer = new QTimer(this);
  VoidTimer->setSingleShot(true);
  VoidTimer->setInterval(kVoidQuestionMs);

  Blackout = new QWidget(this);
  Blackout->setObjectName(QStringLiteral("Blackout"));
  Blackout->setAttribute(Qt::WA_StyledBackground);
  Blackout->setStyleSheet(QStringLiteral("#Blackout { background: #000000; }"));
  Blackout->setMouseTracking(true);
  Blackout->hide();

  KeyCard = new QLabel(this);
  KeyCard->setObjectName(QStringLiteral("KeyCard"));
  KeyCard->setTextFormat(Qt::RichText);
  KeyCard->setText(KeyCardText());
  KeyCard->setAttribute(Qt::WA_TransparentForMouseEvents);
  KeyCard->setFont(FontOf(QStringLiteral("微软雅黑"), 21, true));
  KeyCard->setStyleSheet(QStringLiteral(
      "#KeyCard { color: #FFFF00; background: rgba(24, 0, 0, 240); border: 1px solid #FFD700;"
      " border-radius: 8px; padding: 8px 16px; }"));
  KeyCard->hide();
  EscapeTimer = new QTimer(this);
  EscapeTimer->setSingleShot(true);
  EscapeTimer->setInterval(static_cast<int>(kSecondEscapeWithinMs));
}

void StageWindow::ConnectHandlers() {
  ConnectGuardedTimer(RollTimer, this, &StageWindow::RollTick);
  ConnectGuarded(DrawButton, &QPushButton::clicked, this, &StageWindow::DrawPressed);
  ConnectGuardedTimer(CelebrationTimer, this, &StageWindow::AdvanceCelebration);
  ConnectGuardedTimer(PointerTimer, this, &StageWindow::HidePointer);
  ConnectGuardedTimer(warmUp_, this, &StageWindow::WarmUpGlyphs);
  ConnectGuardedTimer(VoidTimer, this, &StageWindow::CancelVoidQuestion);
  ConnectGuardedTimer(EscapeTimer, this, &StageWindow::EscapeQuestionTimedOut);
}

void StageWindow::ShowStage(const QWidget* over) {
  QScreen* screen = over ? over->screen() : nullptr;
  if (screen) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  // A new showing starts with nothing of an earlier draw on the screen.
  ClearLastDraw();
  numbersAsked_ = false;
  checkInOnly_ = false;
  SealPanel->hide();
  showingFrom_ = evening_.Rows().size();
  sound_->Prepare();
  keys_ = DrawKeyHistory();
  showFullScreen();
  raise();
  activateWindow();
  DrawButton->setFocus();
  // A sealed evening shows its seal and asks for the hall's numbers before its first draw.
  if (evening_.Sealed() && !evening_.TheNotary()->Revealed() && !evening_.TheNotary()->HasNumbers())
    AskNumbers();
}

void StageWindow::ShowCheckInOnly(const QWidget* over) {
  ShowStage(over);
  checkInOnly_ = true;
  if (!CheckInScreenShown()) ToggleCheckInScreen();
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
  PlaceHint();
  WaitingNotice->setGeometry(layout.Hint.translated(0, layout.Hint.height() + 4));
  RemarkLabel->setGeometry(layout.Remark);
  Plaque->setGeometry(PlaqueBandFor(screen));
  Grid->setGeometry(QRect(QPoint(0, 0), screen));
  if (CheckInPanel && CheckInPanel->isVisible())
    CheckInPanel->setGeometry(QRect(QPoint(0, 0), screen));
  Blackout->setGeometry(QRect(QPoint(0, 0), screen));
  Blackout->raise();
  PlaceVoidQuestion();
  PlaceKeyCard();
  if (numbersAsked_) ShowSealPanel();  // its type follows the screen's size
  ShowSelection();                     // the frame follows its cell
  // The built-in picture is decoded only when the stage is first needed, and again only
  // for a screen of another shape; the organiser's own picture stays.
  const QString builtIn = BuiltInPictureFor(screen);
  if (!Picture->HasPicture() || (!Picture->BuiltIn().isEmpty() && Picture->BuiltIn() != builtIn))
    Picture->SetBuiltInPicture(builtIn, screen);
  Picture->PrepareScaled();
  PlaceTextBand();
  // The grid keeps to the picture's calm area; over the organiser's own picture a band goes
  // behind the rows where it is light. A grid not on the screen is laid out for the next
  // batch, so its glyphs warm up below.
  Grid->SetBackdrop(CalmArea(), Picture->BuiltIn().isEmpty()
                                    ? std::function<qreal(QRect)>([this](QRect part) {
                                        return Picture->LightnessUnder(part);
                                      })
                                    : nullptr);
  if (!gridShown_ && !honour_.Shown() && Run().NextBatch() > 1)
    Grid->SetCount(static_cast<int>(Run().NextBatch()));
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
    const QString name = StageText(entry.Name, pool_.Encoding);
    const QString remark = StageText(entry.Remark, pool_.Encoding);
    if (Grid->Count() > 1) {
      Grid->Prepare(name, remark);
    } else {
      NameLabel->Prepare(name);
      RemarkLabel->Prepare(remark);
    }
  }
  if (done()) warmUp_->stop();
}

void StageWindow::RollTick() {
  const Entry* entry = engine_.Tick();
  if (!entry) return;
  if (!gridShown_) {
    NameLabel->SetText(StageText(entry->Name, pool_.Encoding));
    RemarkLabel->SetText(StageText(entry->Remark, pool_.Encoding));
    return;
  }
  const std::vector<int32_t>& shown = engine_.Positions();
  // A replacement rolls in its one cell, its remark hidden until it stops; the others keep
  // their winners.
  const int rolling = evening_.Last().Rolling();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Entry& e = pool_.Entries[static_cast<std::size_t>(shown[i])];
    Grid->SetCell(rolling >= 0 ? rolling : static_cast<int>(i), StageText(e.Name, pool_.Encoding),
                  rolling >= 0 ? QString() : StageText(e.Remark, pool_.Encoding));
  }
}

void StageWindow::DrawPressed() {
  // The roll of honour turns its pages; the winner's moment goes on behind it.
  if (honour_.Shown()) {
    TurnHonour();
    return;
  }
  if (!engine_.Running() && Run().CurrentClosed() && OfferHonour()) return;
  const bool wasRunning = engine_.Running();
  EndCelebration();
  if (wasRunning) {
    // A stop before the roll's first tick is no stop: the roll goes on.
    if (evening_.Sealed()) {
      if (engine_.CanStop() && SealedStop()) StopRoll();
    } else if (!engine_.ToggleDraw()) {
      StopRoll();
    }
    return;
  }
  CancelVoidQuestion();
  evening_.Last().Clear();
  ShowSelection();
  ShowOperatorNote(QString());
  if (Run().CurrentClosed() || OutOfTurn()) {
    ShowNextPrize();
    return;
  }
  if (evening_.Sealed() && !SealedEveningReady()) return;
  engine_.SetBatch(Run().NextBatch());
  engine_.SetEligible(evening_.Sealed() ? SealedEligible(Run().CurrentIndex())
                                        : WithPresence(eligible_));
  if (engine_.ToggleDraw()) {
    keys_.RollStarted = clock_();
    noticeShown_ = false;
    ShowCells(engine_.RollSize());
    RollTimer->start();
    sound_->StartRoll();
    ShowPlaque(PlaqueRoll::kBatch);
  } else if (pool_.Entries.empty()) {
    ShowNotice(kEmptyListName, kEmptyListRemark);
  } else if (engine_.Remaining() > 0) {
    // Said once: the next press goes on to the next prize.
    // The rule is the operator's to check; the hall only hears that nobody is left.
    ShowNotice(kNoneEligibleName, QString());
    ShowOperatorNote(Run().HasPlan() ? EligibilityNote(Run().Current().Eligibility) : QString());
    evening_.Run().NoneEligibleLeft();
  } else {
    ShowNotice(kAllDrawnName, QString());
    ShowOperatorNote(kLeaveNote);
  }
}

void StageWindow::StopRoll() {
  RollTimer->stop();
  // The hit sounds with the stop itself, once for a whole batch, before anything that
  // takes time.
  sound_->StopRoll();
  sound_->PlayHit();
  std::vector<const Entry*> winners;
  for (const int32_t position : engine_.Positions())
    winners.push_back(&pool_.Entries.at(static_cast<std::size_t>(position)));
  LastDraw& last = evening_.Last();
  const int replaced = last.Rolling();
  std::size_t prizeIndex = 0;
  const std::string prize = DrawnPrize(prizeIndex);
  // The winners are written down before anything else happens on the stage.
  if (OnWinners) OnWinners(winners, prize);
  evening_.Run().Won(winners.size(), prizeIndex);
  if (replaced >= 0) {
    last.ReplacementStopped(engine_.Positions().front());
    ShowCell(replaced);
  } else {
    last.Stopped(engine_.Positions(), prize, prizeIndex);
  }
  if (gridShown_) {
    Grid->SetRemarksShown(true);
  } else {
    RemarkLabel->show();
  }
  Celebration->Start(clock_());
  CelebrationTimer->start();
  escape_.Stopped(clock_());
  ShowPlaque();
}

std::string StageWindow::DrawnPrize(std::size_t& prizeIndex) const {
  const LastDraw& last = evening_.Last();
  const int replaced = last.Rolling();
  if (replaced >= 0) {
    const LastDraw::Cell& cell = last.At(static_cast<std::size_t>(replaced));
    prizeIndex = cell.PrizeIndex;
    return cell.Prize;
  }
  prizeIndex = Run().CurrentIndex();
  return PrizeName().toStdString();
}

void StageWindow::ToggleBlackout() {
  Blackout->setVisible(!Blackout->isVisible());
  Blackout->raise();
}

QString StageWindow::ShownText(const std::string& bytes) const {
  return StageText(bytes, pool_.Encoding);
}

void StageWindow::ShowCells(std::size_t names) {
  gridShown_ = names > 1;
  if (!gridShown_) {
    Grid->hide();
    NameLabel->show();
    RemarkLabel->hide();
    PlaceTextBand();
    return;
  }
  NameLabel->hide();
  TextBand->hide();
  RemarkLabel->hide();
  Grid->SetRemarksShown(false);
  Grid->SetCount(static_cast<int>(names));
  Grid->show();
}

void StageWindow::ShowNotice(const QString& name, const QString& remark) {
  ShowCells(1);
  NameLabel->SetText(name);
  RemarkLabel->SetText(remark);
  RemarkLabel->show();
  noticeShown_ = true;
}

void StageWindow::EndRoll() {
  engine_.Abort();
  RollTimer->stop();
  sound_->StopRoll();
  EndCelebration();
  CancelVoidQuestion();
  Blackout->hide();
  HideKeyCard();
  EscapeTimer->stop();
  escapeAsked_ = false;
  escape_.Reset();
  numbersAsked_ = false;
  SealPanel->hide();
  honour_.Close();
  // The stage goes: nothing of this draw may be selected or voided at the next showing,
  // which may follow a new list; a replacement left rolling has no winner.
  ClearLastDraw();
}

void StageWindow::ClearLastDraw() {
  evening_.Last().Clear();
  ShowSelection();
  ShowCells(1);
  NameLabel->SetText(QString());
  RemarkLabel->SetText(QString());
  noticeShown_ = false;
  ShowOperatorNote(QString());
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
      TakeForeground(*this);
    });
  });
}

void StageWindow::ShowWaitingWinners(std::size_t count) {
  // People, not rows: a void and the winner it voids are one person.
  WaitingNotice->SetText(count == 0 ? QString()
                                    : QStringLiteral("中奖记录未写入：%1 人").arg(count));
  WaitingNotice->setVisible(count > 0);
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

}  // namespace tovrani
