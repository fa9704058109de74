#include "ui/stage/StageWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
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

const QColor kStageYellow(0xFF, 0xFF, 0x00);
const QColor kNoticeWhite(0xFF, 0xFF, 0xFF);

// Said on the stage when the list has no one to draw, instead of rolling blank.
const QString kEmptyListName = QStringLiteral("名单是空的");
const QString kEmptyListRemark = QStringLiteral("请先在设置窗口导入抽奖名单");
// Said when everyone on the list has won, instead of announcing an earlier winner again.
const QString kAllDrawnName = QStringLiteral("名单已全部抽完");
const QString kAllDrawnRemark = QStringLiteral("按 Esc 返回设置窗口");
// Said when a prize for some entrants only has none of them left.
const QString kNoneEligibleName = QStringLiteral("参与范围内已无人可抽");
// Said once every prize of the plan is drawn.
const QString kAllPrizesDrawn = QStringLiteral("全部奖项已抽完");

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

// Who takes part in a prize for some entrants only, in the plaque's words: the words that
// must be in the remark, and those that keep an entrant out.
QString EligibilityText(const QString& rule) {
  QStringList in, out;
  for (const QString& word :
       rule.split(QRegularExpression(QStringLiteral("[ \u3000]+")), Qt::SkipEmptyParts)) {
    if (word.startsWith(u'-')) {
      if (word.size() > 1) out << word.mid(1);
    } else {
      in << word;
    }
  }
  if (in.isEmpty() && out.isEmpty()) return {};
  QString text = QStringLiteral("参与范围：");
  if (!in.isEmpty()) text += in.join(QStringLiteral("、"));
  if (!out.isEmpty()) {
    const QString except = out.join(QStringLiteral("、"));
    text += in.isEmpty() ? QStringLiteral("除 %1 外").arg(except)
                         : QStringLiteral("（不含 %1）").arg(except);
  }
  return text;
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
  // The one name and the grid of a batch draw from one store of glyphs under one budget.
  auto glyphs = std::make_shared<GlyphStore>();
  NameLabel = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 173), kStageYellow,
                             StageLabel::TooWide::Shrink, glyphs);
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
}

void StageWindow::ConnectHandlers() {
  ConnectGuardedTimer(RollTimer, this, &StageWindow::RollTick);
  ConnectGuarded(DrawButton, &QPushButton::clicked, this, &StageWindow::DrawPressed);
  ConnectGuardedTimer(CelebrationTimer, this, &StageWindow::AdvanceCelebration);
  ConnectGuardedTimer(PointerTimer, this, &StageWindow::HidePointer);
  ConnectGuardedTimer(warmUp_, this, &StageWindow::WarmUpGlyphs);
  ConnectGuardedTimer(VoidTimer, this, &StageWindow::CancelVoidQuestion);
}

void StageWindow::ShowStage(const QWidget* over) {
  QScreen* screen = over ? over->screen() : nullptr;
  if (screen) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  sound_->Prepare();
  keys_ = DrawKeyHistory();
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
  Plaque->setGeometry(PlaqueBandFor(screen));
  Grid->setGeometry(QRect(QPoint(0, 0), screen));
  // A grid not on the screen is laid out for the next batch, so its glyphs warm up below.
  if (!gridShown_ && run_.NextBatch() > 1) Grid->SetCount(static_cast<int>(run_.NextBatch()));
  Blackout->setGeometry(QRect(QPoint(0, 0), screen));
  Blackout->raise();
  PlaceVoidQuestion();
  SelectWinner(selected_);  // the frame follows its cell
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
  // A replacement rolls in its one cell; the others keep their winners.
  const int first = rollCell_ >= 0 ? rollCell_ : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Entry& e = pool_.Entries[static_cast<std::size_t>(shown[i])];
    Grid->SetCell(first + static_cast<int>(i), StageText(e.Name, pool_.Encoding),
                  StageText(e.Remark, pool_.Encoding));
  }
}

void StageWindow::DrawPressed() {
  const bool wasRunning = engine_.Running();
  EndCelebration();
  if (wasRunning) {
    // A stop before the roll's first tick is no stop: the roll goes on.
    if (!engine_.ToggleDraw()) StopRoll();
    return;
  }
  CancelVoidQuestion();
  SelectWinner(-1);
  winners_.clear();
  rollCell_ = -1;
  if (run_.CurrentDone()) {
    ShowNextPrize();
    return;
  }
  engine_.SetBatch(run_.NextBatch());
  engine_.SetEligible(eligible_);
  if (engine_.ToggleDraw()) {
    keys_.RollStarted = clock_();
    noticeShown_ = false;
    ShowCells(engine_.RollSize());
    RollTimer->start();
    sound_->StartRoll();
    ShowPlaque(true);
  } else if (pool_.Entries.empty()) {
    ShowNotice(kEmptyListName, kEmptyListRemark);
  } else if (engine_.Remaining() > 0) {
    ShowNotice(kNoneEligibleName, QString::fromStdString(run_.Current().Eligibility));
  } else {
    ShowNotice(kAllDrawnName, kAllDrawnRemark);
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
  // The winners are written down before anything else happens on the stage.
  if (OnWinners) OnWinners(winners);
  run_.Won(winners.size());
  if (rollCell_ >= 0) {
    // A replacement: its cell has the new winner, the others keep theirs.
    if (static_cast<std::size_t>(rollCell_) < winners_.size())
      winners_[static_cast<std::size_t>(rollCell_)] = engine_.Positions().front();
    rollCell_ = -1;
  } else {
    winners_ = engine_.Positions();
  }
  if (gridShown_) {
    Grid->SetRemarksShown(true);
  } else {
    RemarkLabel->show();
  }
  Celebration->Start(clock_());
  CelebrationTimer->start();
  ShowPlaque();
}

void StageWindow::SelectWinner(int cell) {
  SelectionFrame->hide();
  Grid->SetSelected(-1);
  if (cell < 0 || static_cast<std::size_t>(cell) >= winners_.size() || engine_.Running()) {
    selected_ = -1;
    return;
  }
  selected_ = cell;
  if (gridShown_) {
    Grid->SetSelected(cell);  // the grid draws its own frame
    return;
  }
  SelectionFrame->setGeometry(NameLabel->geometry().adjusted(-6, -6, 6, 6) & rect());
  SelectionFrame->show();
  SelectionFrame->raise();
  Blackout->raise();
}

void StageWindow::SelectNextWinner(int step) {
  const int count = static_cast<int>(winners_.size());
  if (count == 0 || engine_.Running()) return;
  if (selected_ < 0) {
    SelectWinner(step > 0 ? 0 : count - 1);
  } else {
    SelectWinner(((selected_ + step) % count + count) % count);
  }
}

void StageWindow::VoidPressed() {
  if (selected_ < 0 || engine_.Running()) return;
  const Entry& entry = pool_.Entries.at(static_cast<std::size_t>(winners_.at(selected_)));
  if (!VoidQuestion->isVisible()) {
    VoidQuestion->setText(QStringLiteral("再按 Delete 确认：%1 未到场，重抽一位")
                              .arg(StageText(entry.Name, pool_.Encoding)));
    PlaceVoidQuestion();
    VoidQuestion->show();
    VoidQuestion->raise();
    Blackout->raise();
    VoidTimer->start();
    return;
  }
  CancelVoidQuestion();
  EndCelebration();
  // The void is in the record before the replacement rolls; the voided entrant stays out.
  if (OnVoid) OnVoid(entry);
  run_.Voided();
  const int cell = selected_;
  SelectWinner(-1);
  engine_.SetBatch(1);
  engine_.SetEligible(eligible_);
  if (!engine_.ToggleDraw()) {
    // No one left who may win: the cell says so, and the plan counts one fewer.
    winners_.erase(winners_.begin() + cell);
    VoidQuestion->setText(QStringLiteral("已无人可重抽"));
    VoidQuestion->show();
    VoidTimer->start();
    ShowPlaque();
    return;
  }
  rollCell_ = gridShown_ ? cell : -1;
  keys_.RollStarted = clock_();
  if (!gridShown_) RemarkLabel->hide();
  RollTimer->start();
  sound_->StartRoll();
  ShowPlaque(true);
}

void StageWindow::CancelVoidQuestion() {
  VoidTimer->stop();
  VoidQuestion->hide();
}

void StageWindow::PlaceVoidQuestion() {
  VoidQuestion->adjustSize();
  const QSize size = VoidQuestion->size().boundedTo(this->size());
  VoidQuestion->setGeometry(
      QRect(QPoint((width() - size.width()) / 2, height() - size.height() - 40), size));
}

void StageWindow::ToggleBlackout() {
  Blackout->setVisible(!Blackout->isVisible());
  Blackout->raise();
}

void StageWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guarded([&] {
    if (BlackedOut() || engine_.Running() || winners_.empty()) return;
    int cell = -1;
    if (gridShown_) {
      cell = Grid->CellAt(Grid->mapFrom(this, at));
    } else if (NameLabel->geometry().contains(at)) {
      cell = 0;
    }
    if (cell >= 0) {
      CancelVoidQuestion();
      SelectWinner(cell);
    }
  });
  DrawButton->setFocus(Qt::MouseFocusReason);
}

void StageWindow::ShowCells(std::size_t names) {
  gridShown_ = names > 1;
  if (!gridShown_) {
    Grid->hide();
    NameLabel->show();
    RemarkLabel->hide();
    return;
  }
  NameLabel->hide();
  RemarkLabel->hide();
  Grid->SetRemarksShown(false);
  Grid->SetCount(static_cast<int>(names));
  Grid->show();
}

void StageWindow::ShowNextPrize() {
  const std::optional<std::size_t> next = run_.NextUndone();
  if (!next) {
    ShowNotice(kAllPrizesDrawn, kAllDrawnRemark);
    return;
  }
  run_.MoveTo(*next);
  ReadEligible();
  // The next prize's batches: their grid is laid out now, and its glyphs warm up.
  if (run_.NextBatch() > 1) Grid->SetCount(static_cast<int>(run_.NextBatch()));
  warmedEntries_ = 0;
  warmUp_->start();
  const Prize& prize = run_.Current();
  ShowNotice(QStringLiteral("下一项：%1").arg(QString::fromStdString(prize.Name)),
             QStringLiteral("共 %1 名 · 每次抽取 %2 名")
                 .arg(prize.Total)
                 .arg(std::min(prize.PerDraw, prize.Total)));
  ShowPlaque();
}

void StageWindow::ShowPlaque(bool rolling) {
  if (!run_.HasPlan()) {
    Plaque->SetTitle(typedPrize_);
    Plaque->SetProgress(QString());
    Plaque->SetNote(QString());
    Plaque->setVisible(!typedPrize_.isEmpty());
    return;
  }
  const Prize& prize = run_.Current();
  const QString name = QString::fromStdString(prize.Name);
  const std::size_t index = run_.CurrentIndex();
  QString progress;
  if (run_.CurrentDone()) {
    progress = QStringLiteral("%1 已全部抽出").arg(name);
    if (!run_.NextUndone()) progress += QStringLiteral(" · ") + kAllPrizesDrawn;
  } else {
    const std::size_t batch = run_.BatchesDrawn() + (rolling ? 1 : 0);
    progress = batch == 0 ? QStringLiteral("共 %1 名").arg(prize.Total)
                          : QStringLiteral("第 %1 批 · %2 / %3")
                                .arg(batch)
                                .arg(run_.Drawn(index))
                                .arg(prize.Total);
  }
  Plaque->SetTitle(name);
  Plaque->SetProgress(progress);
  Plaque->SetNote(EligibilityText(QString::fromStdString(prize.Eligibility)));
  Plaque->show();
}

void StageWindow::SetRun(PrizeRun run, const QString& typedPrize) {
  run_ = std::move(run);
  typedPrize_ = typedPrize;
  ReadEligible();
  ShowPlaque();
}

QString StageWindow::PrizeName() const {
  return run_.HasPlan() ? QString::fromStdString(run_.Current().Name) : typedPrize_;
}

void StageWindow::ReadEligible() {
  eligible_.clear();
  if (!run_.HasPlan() || run_.Current().Eligibility.empty()) return;
  const EligibilityRule rule = ParseEligibility(run_.Current().Eligibility);
  eligible_.reserve(pool_.Entries.size());
  for (const Entry& entry : pool_.Entries)
    eligible_.push_back(EligibleFor(DecodeText(entry.Remark, pool_.Encoding).toStdString(), rule));
}

void StageWindow::ShowNotice(const QString& name, const QString& remark) {
  ShowCells(1);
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
  CancelVoidQuestion();
  SelectWinner(-1);
  Blackout->hide();
  // A replacement left rolling has no winner: its cell is empty, not an earlier winner.
  if (rollCell_ >= 0 && static_cast<std::size_t>(rollCell_) < winners_.size())
    winners_.erase(winners_.begin() + rollCell_);
  rollCell_ = -1;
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
  const StageKey does = StageKeyOf(key);
  bool held = false;
  Guarded([&] {
    held = IsHeldKeyRepeat(keys_, key, press->isAutoRepeat(), clock_());
    keys_.LastPress.insert(key, clock_());
  });
  // The void's question waits for Delete only: any other key takes it back.
  if (does != StageKey::kVoid) Guarded([&] { CancelVoidQuestion(); });
  switch (does) {
    case StageKey::kLeave:
      Guarded([&] { LeaveOnEscape(key); });
      return true;
    case StageKey::kBlank:
      if (!held) Guarded([&] { ToggleBlackout(); });
      return true;
    case StageKey::kNextWinner:
    case StageKey::kPrevWinner:
      Guarded([&] { SelectNextWinner(does == StageKey::kNextWinner ? 1 : -1); });
      return true;
    case StageKey::kVoid:
      if (!held) Guarded([&] { VoidPressed(); });
      return true;
    case StageKey::kMute:
      if (!held) Guarded([&] { ToggleMute(); });
      return true;
    case StageKey::kNone:
      // Nothing else reaches the button: an arrow key would move the keyboard off it.
      return true;
    case StageKey::kDraw:
      break;
  }
  // The audience sees a black screen: nothing may be drawn behind it.
  if (BlackedOut()) return true;
  bool own = false;
  Guarded([&] { own = IsOwnPress(keys_, key, held, engine_.Running(), clock_()); });
  // A press kept from the button never sets it down, so its release clicks nothing either.
  if (!own) return true;
  if (key == Qt::Key_Space) return false;  // the button goes down, and clicks on the release
  // Enter and the clicker's keys press the focused button, as Space does.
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

}  // namespace tovrani
