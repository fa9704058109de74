#include "ui/Unit1.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/ShownPrefix.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/PictureLoader.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kHintWidth = 379;
constexpr int kHintHeight = 31;
constexpr int kRemarkHeight = 81;
constexpr int kPrizeHeight = 100;
const QColor kStageGold(0xFF, 0xD7, 0x00);
const QColor kPrizeShadow(0x30, 0x00, 0x00, 0xC0);
constexpr int kPrizeShadowOffset = 4;
const QColor kStageYellow(0xFF, 0xFF, 0x00);
const QString kBuiltInPicture = QStringLiteral(":/stage.jpg");

// Said on the stage when the list has no one to draw, instead of rolling blank.
const QString kEmptyListName = QStringLiteral("名单是空的");
const QString kEmptyListRemark = QStringLiteral("请先在设置窗口导入抽奖名单");
// Said when everyone on the list has won, instead of announcing an earlier winner again.
const QString kAllDrawnName = QStringLiteral("名单已全部抽完");
const QString kAllDrawnRemark = QStringLiteral("按 Esc 返回设置窗口");

// A name at 173 px shows a few hundred characters at most, even across an 8K screen. Of a
// longer line (a whole file without line breaks is one name) only its first characters are
// decoded, laid out and rendered; the label still centres them and cuts them at both sides.
constexpr std::size_t kMostShownCharacters = 1024;

// Under some X servers a held key arrives as press/release pairs about 30 ms apart, without
// the auto-repeat flag; no hand releases a key and presses it again this quickly.
constexpr qint64 kRepeatWithinMs = 100;
// A stop sooner than this after the start would mark a winner whom the audience never saw
// roll (a bounce of the start press, or a press held too long).
constexpr qint64 kShortestRollMs = 300;

// The keys that start and stop the roll.
bool IsDrawKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

qint64 SteadyMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

QString StageText(std::string_view bytes, TextEncoding encoding) {
  const std::size_t widestCharacter = encoding == TextEncoding::Utf8 ? 4 : 2;  // in bytes
  return ShowText(ShownPrefix(bytes, encoding, kMostShownCharacters * widestCharacter), encoding);
}

}  // namespace

StageLayout LayoutForScreen(QSize screen) {
  const int w = screen.width();
  const int h = screen.height();
  const int bandTop = 10 + kHintHeight;
  const int band = std::max(0, h / 2 - 150 - bandTop);
  const int prizeHeight = std::min(kPrizeHeight, band);
  return {QRect(0, h / 2 - 150, w, kNameHeight), QRect(w - 300, 10, kHintWidth, kHintHeight),
          QRect(0, h / 2 + 50, w, kRemarkHeight),
          QRect(0, bandTop + (band - prizeHeight) / 2, w, prizeHeight)};
}

// ---------------------------------------------------------------------------------------
// StagePicture

StagePicture::StagePicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void StagePicture::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  scaled_ = QPixmap();
  update();
}

void StagePicture::LoadFromFile(const QString& file, QSize stage) {
  SetPicture(LoadPicture(file, stage.isEmpty() ? ScreenSize(this) : stage));
}

void StagePicture::PrepareScaled() {
  if (picture_.isNull() || size().isEmpty()) return;
  if (scaled_.size() == size()) return;
  scaled_ =
      QPixmap::fromImage(picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32));
}

void StagePicture::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    QPainter painter(this);
    PrepareScaled();
    if (scaled_.isNull()) {
      painter.fillRect(event->rect(), palette().color(QPalette::Button));
      return;
    }
    painter.drawPixmap(event->rect(), scaled_, event->rect());
  });
}

// ---------------------------------------------------------------------------------------
// StageLabel

StageLabel::StageLabel(QWidget* parent, const QFont& font, QColor color)
    : QWidget(parent), font_(font), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void StageLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A hidden label (the remark while rolling) is laid out only when it is shown.
  if (!isVisible()) {
    layoutPending_ = true;
    return;
  }
  Relayout();
  update();
}

void StageLabel::Prepare(const QString& text) {
  ForEachGlyph(text, [](const Glyph&, QPoint) {});
}

void StageLabel::showEvent(QShowEvent*) {
  GuardedLater([&] {
    if (!layoutPending_) return;
    layoutPending_ = false;
    Relayout();
  });
}

void StageLabel::resizeEvent(QResizeEvent*) {
  GuardedLater([&] {
    // The baseline is fixed per font, from the ink of tall Chinese characters and deep
    // Latin descenders, so names do not jump up and down while rolling, and both fit.
    const QRawFont raw = QRawFont::fromFont(font_);
    qreal top = 0, bottom = 0;
    // Accents above capitals (Å) reach higher than the Chinese characters; they are left
    // out, so that the descenders of g, j, p and y are what must fit below.
    for (const QString& sample : {QStringLiteral("国龍體鬱"), QStringLiteral("AgjpyQ")}) {
      QTextLayout layout(sample, font_);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont f = run.rawFont();
        for (quint32 g : run.glyphIndexes()) {
          const QRectF box = f.boundingRect(g);
          top = std::min(top, box.top());
          bottom = std::max(bottom, box.bottom());
        }
      }
    }
    if (!raw.isValid() || bottom - top <= 0) {
      baseline_ = height() / 2;
    } else {
      baseline_ = static_cast<int>(std::lround((height() - (bottom - top)) / 2 - top));
    }
    Relayout();
  });
}

const StageLabel::Glyph& StageLabel::GlyphOf(const QRawFont& font, quint32 index) {
  const QString key = font.familyName() + u'/' + font.styleName() + u'/' +
                      QString::number(font.pixelSize()) + u'/' + QString::number(index);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return *it;

  const QRectF box = font.boundingRect(index);
  Glyph glyph;
  glyph.Offset = QPoint(static_cast<int>(std::floor(box.left())) - 2,
                        static_cast<int>(std::floor(box.top())) - 2);
  const QSize size(static_cast<int>(std::ceil(box.right())) - glyph.Offset.x() + 3,
                   static_cast<int>(std::ceil(box.bottom())) - glyph.Offset.y() + 3);
  glyph.Image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  glyph.Image.fill(Qt::transparent);
  {
    QPainter painter(&glyph.Image);
    painter.setPen(color_);
    painter.setRenderHint(QPainter::Antialiasing);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({index});
    run.setPositions({QPointF(-glyph.Offset.x(), -glyph.Offset.y())});
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  return *glyphs_.insert(key, std::move(glyph));
}

void StageLabel::Relayout() {
  layoutPending_ = false;
  placed_.clear();
  ForEachGlyph(text_, [&](const Glyph& glyph, QPoint pen) {
    placed_.push_back({glyph.Image, pen + glyph.Offset});
  });
}

template <typename OnGlyph>
void StageLabel::ForEachGlyph(const QString& text, OnGlyph&& onGlyph) {
  if (text.isEmpty()) return;
  QTextLayout layout(text, font_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return;
  }
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  // Centred over the part of the label that lies on the window (the key hint reaches past
  // the right edge); a line wider than that starts left of it and is cut at both sides.
  QRect visible = rect();
  if (parentWidget()) visible &= parentWidget()->rect().translated(-pos());
  if (visible.isEmpty()) visible = rect();
  const qreal left = visible.left() + (visible.width() - line.naturalTextWidth()) / 2;
  const qreal ascent = line.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont font = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      const QPoint pen(static_cast<int>(std::lround(left + positions[i].x())),
                       baseline_ + static_cast<int>(std::lround(positions[i].y() - ascent)));
      onGlyph(GlyphOf(font, indexes[i]), pen);
    }
  }
}

void StageLabel::paintEvent(QPaintEvent*) {
  GuardedLater([&] {
    if (placed_.isEmpty()) return;
    QPainter painter(this);
    for (const PlacedGlyph& g : placed_) painter.drawImage(g.At, g.Image);
  });
}

// ---------------------------------------------------------------------------------------
// TForm1

TForm1::TForm1(EntryPool& pool, DrawEngine& engine)
    : pool_(pool), engine_(engine), clock_(SteadyMilliseconds) {
  CreateControls();
  ConnectHandlers();
}

void TForm1::SetClockForTests(std::function<qint64()> milliseconds) {
  clock_ = milliseconds ? std::move(milliseconds) : SteadyMilliseconds;
}

void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, false);

  Image1 = new StagePicture(this);
  Label1 = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 173), kStageYellow);
  Label2 = new StageLabel(this, FontOf(QStringLiteral("微软雅黑"), 21, true), kStageYellow);
  Label2->SetText(QStringLiteral("空格开始/结束    ESC关闭软件"));
  Label3 = new StageLabel(this, FontOf(QStringLiteral("黑体"), 64, true), kStageYellow);
  Label3->hide();
  prizeShadow_ = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kPrizeShadow);
  prizeShadow_->hide();
  Label4 = new StageLabel(this, FontOf(QStringLiteral("华文行楷"), 80), kStageGold);
  Label4->hide();

  BitBtn2 = new QPushButton(QStringLiteral("抽奖"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(48, 608, 1, 1);
  BitBtn2->setFocusPolicy(Qt::StrongFocus);
  BitBtn2->setFlat(true);
  BitBtn2->setAutoDefault(false);
  BitBtn2->installEventFilter(this);
  setFocusProxy(BitBtn2);

  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  Timer1->setTimerType(Qt::PreciseTimer);

  warmUp_ = new QTimer(this);
  warmUp_->setInterval(0);
}

void TForm1::ConnectHandlers() {
  ConnectGuarded(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  ConnectGuarded(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
  ConnectGuarded(warmUp_, &QTimer::timeout, this, &TForm1::WarmUpGlyphs);
}

void TForm1::ShowStage(const QWidget* over) {
  QScreen* screen = over ? over->screen() : nullptr;
  if (screen) {
    if (!windowHandle()) create();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  showFullScreen();
  raise();
  activateWindow();
  BitBtn2->setFocus();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  GuardedLater([&] { FormShow(); });
}

void TForm1::FormShow() {
  const QSize screen = ScreenSize(this);
  const StageLayout layout = LayoutForScreen(screen);
  resize(screen);
  Image1->setGeometry(QRect(QPoint(0, 0), screen));
  Label1->setGeometry(layout.Name);
  Label2->setGeometry(layout.Hint);
  Label3->setGeometry(layout.Remark);
  Label4->setGeometry(layout.Prize);
  prizeShadow_->setGeometry(layout.Prize.translated(kPrizeShadowOffset, kPrizeShadowOffset));
  // The built-in picture is decoded only when the stage is first needed.
  if (!Image1->HasPicture()) {
    QFile file(kBuiltInPicture);
    if (file.open(QIODevice::ReadOnly))
      Image1->SetPicture(LoadPictureData(file.readAll(), QStringLiteral("stage.jpg"), screen));
  }
  Image1->PrepareScaled();
  // A notice was about the list of that moment; a new showing may follow a new list. An
  // earlier winner stays on the screen until the first Space, as the audience last saw it.
  if (noticeShown_) {
    Label3->hide();
    Label1->SetText(QString());
    Label3->SetText(QString());
    noticeShown_ = false;
  }
  BitBtn2->setFocus();
  // Each showing follows a new build of the pool: warm its glyphs from the start.
  warmedEntries_ = 0;
  warmUp_->start();
}

void TForm1::WarmUpGlyphs() {
  // A few milliseconds at a time, so the event loop, and the roll, never wait on it. A
  // huge list is warmed only in part; its rarer characters render when they first show.
  constexpr std::size_t kMostEntries = 20000;
  QElapsedTimer slice;
  slice.start();
  while (warmedEntries_ < std::min(pool_.Entries.size(), kMostEntries) && slice.elapsed() < 4) {
    const Entry& entry = pool_.Entries[warmedEntries_++];
    Label1->Prepare(StageText(entry.Name, pool_.Encoding));
    Label3->Prepare(StageText(entry.Remark, pool_.Encoding));
  }
  if (warmedEntries_ >= std::min(pool_.Entries.size(), kMostEntries)) warmUp_->stop();
}

void TForm1::Timer1Timer() {
  const Entry* entry = engine_.Tick();
  if (!entry) return;
  Label1->SetText(StageText(entry->Name, pool_.Encoding));
  Label3->SetText(StageText(entry->Remark, pool_.Encoding));
}

void TForm1::BitBtn2Click() {
  const bool wasRunning = engine_.Running();
  if (engine_.ToggleDraw()) {
    if (!wasRunning) rollStarted_ = clock_();
    noticeShown_ = false;
    Timer1->start();
    Label3->hide();
  } else if (wasRunning) {
    Timer1->stop();
    // The winner is written down before anything else happens on the stage.
    if (OnWinner) OnWinner(pool_.Entries.at(static_cast<std::size_t>(engine_.Position())));
    Label3->show();
  } else if (pool_.Entries.empty()) {
    ShowNotice(kEmptyListName, kEmptyListRemark);
  } else {
    ShowNotice(kAllDrawnName, kAllDrawnRemark);
  }
}

void TForm1::ShowNotice(const QString& name, const QString& remark) {
  Label1->SetText(name);
  Label3->SetText(remark);
  Label3->show();
  noticeShown_ = true;
}

void TForm1::BitBtn2KeyDown(int key) {
  if (key != Qt::Key_Escape) return;
  EndRoll();
  close();
}

void TForm1::EndRoll() {
  engine_.Abort();
  Timer1->stop();
}

bool TForm1::IsOwnPress(const QKeyEvent& press) const {
  if (press.isAutoRepeat()) return false;
  const qint64 now = clock_();
  const auto released = lastRelease_.constFind(press.key());
  if (released != lastRelease_.cend() && now - *released < kRepeatWithinMs) return false;
  return !engine_.Running() || now - rollStarted_ >= kShortestRollMs;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched != BitBtn2) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyRelease) {
    // Every release counts, a repeated one too, so that a chain of repeats stays a chain.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (IsDrawKey(key)) Guarded([&] { lastRelease_.insert(key, clock_()); });
    return false;  // the button clicks on Space's release
  }
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  const int key = press->key();
  Guarded([&] { BitBtn2KeyDown(key); });
  if (key == Qt::Key_Escape) return true;
  if (!IsDrawKey(key)) return false;
  bool own = false;
  Guarded([&] { own = IsOwnPress(*press); });
  // A press kept from the button never sets it down, so its release clicks nothing either.
  if (!own) return true;
  if (key == Qt::Key_Space) return false;  // the button goes down, and clicks on the release
  // Enter presses the focused button, as Space does.
  BitBtn2->click();
  return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // However the stage is closed, a hidden stage never keeps rolling.
  Guarded([&] {
    EndRoll();
    warmUp_->stop();
  });
  event->accept();
  Guarded([&] {
    if (OnClosed) OnClosed();
  });
}

void TForm1::SetPrize(const QString& prize) {
  for (StageLabel* label : {prizeShadow_, Label4}) {
    label->SetText(prize);
    label->setVisible(!prize.isEmpty());
  }
}

}  // namespace tovrani
