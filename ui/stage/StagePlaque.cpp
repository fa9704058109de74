#include "ui/stage/StagePlaque.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/PrizePlan.h"
#include "platform/Application.h"
#include "platform/Fonts.h"

namespace tovrani {
namespace {

// The plaque's measures at a band of kBandHeight pixels (a 1920x1080 screen), scaled with the
// band: padding above and below, each line's height and text size, the rule between the title
// and the lines under it, and the room kept under the plaque for its shadow.
constexpr qreal kBandHeight = 184;
constexpr qreal kPadding = 10;
constexpr qreal kTitleLine = 80, kTitleSize = 70;
constexpr qreal kRule = 6;
constexpr qreal kProgressLine = 40, kProgressSize = 30;
constexpr qreal kNoteLine = 32, kNoteSize = 25;
constexpr qreal kShadow = 6;
constexpr qreal kSideRoom = 56;  // between the widest line and the plaque's side
constexpr qreal kNarrowest = 380;
constexpr qreal kRadius = 16;

const QColor kRedTop(0xA8, 0x16, 0x1C);
const QColor kRedBottom(0x66, 0x06, 0x0B);
const QColor kGoldLight(0xFF, 0xF1, 0xB0);
const QColor kGold(0xF2, 0xC1, 0x4E);
const QColor kGoldDark(0xB8, 0x80, 0x1E);
const QColor kTextEdge(0x38, 0x00, 0x04, 0xE0);
const QColor kProgressColour(0xFF, 0xEC, 0xB8);
const QColor kNoteColour(0xF6, 0xD9, 0x8E);

// A font of `size` pixels, made smaller until `text` is no wider than `room`.
QFont FittedFont(QFont font, const QString& text, qreal room) {
  for (int step = 0; step < 8; ++step) {
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    if (width <= room || font.pixelSize() <= 8) break;
    font.setPixelSize(std::max(
        8, std::min(font.pixelSize() - 1, static_cast<int>(font.pixelSize() * room / width))));
  }
  return font;
}

// The path of `text` centred in `place`, its ink in the middle of the line's height.
QPainterPath TextPath(const QFont& font, const QString& text, const QRectF& place) {
  QPainterPath path;
  path.addText(0, 0, font, text);
  const QFontMetricsF metrics(font);
  // Centred by the advance, not the ink, so that lines of different text stand alike;
  // vertically by the face's ascent and descent.
  const qreal x = place.center().x() - metrics.horizontalAdvance(text) / 2;
  const qreal y = place.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  return path.translated(x, y);
}

}  // namespace

QString EligibilityNote(std::string_view ruleUtf8) {
  const EligibilityWords words = SplitEligibility(ruleUtf8);
  auto joined = [](const std::vector<std::string>& list) {
    QStringList shown;
    for (const std::string& word : list)
      shown << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    return shown.join(QStringLiteral("、"));
  };
  if (words.Plain.empty() && words.Excluded.empty()) return {};
  QString text = QStringLiteral("参与范围：") + joined(words.Plain);
  if (!words.Excluded.empty()) {
    const QString except = joined(words.Excluded);
    text += words.Plain.empty() ? QStringLiteral("除 %1 外").arg(except)
                                : QStringLiteral("（不含 %1）").arg(except);
  }
  return text;
}

StagePlaque::StagePlaque(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void StagePlaque::SetTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  Render();
  update();
}

void StagePlaque::SetProgress(const QString& progress) {
  if (progress == progress_) return;
  progress_ = progress;
  Render();
  update();
}

void StagePlaque::SetNote(const QString& note) {
  if (note == note_) return;
  note_ = note;
  Render();
  update();
}

void StagePlaque::resizeEvent(QResizeEvent*) {
  GuardedLater([&] { Render(); });
}

void StagePlaque::Render() {
  ratio_ = devicePixelRatioF();
  for (Line& line : lines_) line = Line{};
  plaque_ = QRect();
  rendered_ = QImage();
  if ((title_.isEmpty() && progress_.isEmpty() && note_.isEmpty()) || width() <= 0 || height() <= 0)
    return;

  const qreal s = height() / kBandHeight;
  QFont titleFont =
      FontOf(QStringLiteral("华文行楷"), std::max(1, int(std::lround(kTitleSize * s))));
  QFont progressFont =
      FontOf(QStringLiteral("黑体"), std::max(1, int(std::lround(kProgressSize * s))), true);
  QFont noteFont = FontOf(QStringLiteral("黑体"), std::max(1, int(std::lround(kNoteSize * s))));
  const qreal room = width() - 2 * kSideRoom * s;
  titleFont = FittedFont(titleFont, title_, room);
  progressFont = FittedFont(progressFont, progress_, room);
  noteFont = FittedFont(noteFont, note_, room);

  auto advance = [](const QFont& font, const QString& text) {
    return text.isEmpty() ? 0.0 : QFontMetricsF(font).horizontalAdvance(text);
  };
  const qreal widest = std::max(
      {advance(titleFont, title_), advance(progressFont, progress_), advance(noteFont, note_)});
  const qreal plaqueWidth =
      std::min<qreal>(width(), std::max(kNarrowest * s, widest + 2 * kSideRoom * s));
  const bool below = !progress_.isEmpty() || !note_.isEmpty();
  const qreal plaqueHeight =
      (2 * kPadding + (title_.isEmpty() ? 0 : kTitleLine) +
       (below && !title_.isEmpty() ? kRule : 0) + (progress_.isEmpty() ? 0 : kProgressLine) +
       (note_.isEmpty() ? 0 : kNoteLine)) *
      s;
  const QRectF plaque((width() - plaqueWidth) / 2, 0, plaqueWidth, plaqueHeight);
  plaque_ = plaque.toAlignedRect();

  rendered_ = QImage(size() * ratio_, QImage::Format_ARGB32_Premultiplied);
  rendered_.setDevicePixelRatio(ratio_);
  rendered_.fill(Qt::transparent);
  QPainter painter(&rendered_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  // A soft shadow under the plaque lifts it off any picture.
  const qreal radius = kRadius * s;
  painter.setPen(Qt::NoPen);
  for (int i = 3; i >= 1; --i) {
    painter.setBrush(QColor(0, 0, 0, 40));
    const qreal grow = i * 1.5 * s;
    painter.drawRoundedRect(
        plaque.translated(0, kShadow * s * 0.6).adjusted(-grow, -grow / 2, grow, grow),
        radius + grow, radius + grow);
  }

  // The plaque: dark red, lighter at the top, in a gold border with a thin gold line inside.
  const qreal border = std::max(2.0, 3 * s);
  const QRectF body = plaque.adjusted(border / 2, border / 2, -border / 2, -border / 2);
  QLinearGradient red(body.topLeft(), body.bottomLeft());
  red.setColorAt(0, kRedTop);
  red.setColorAt(1, kRedBottom);
  QLinearGradient gold(plaque.topLeft(), plaque.bottomLeft());
  gold.setColorAt(0, kGoldLight);
  gold.setColorAt(0.45, kGold);
  gold.setColorAt(1, kGoldDark);
  painter.setBrush(red);
  painter.setPen(QPen(QBrush(gold), border));
  painter.drawRoundedRect(body, radius, radius);
  const qreal inset = 5 * s;
  QColor inner = kGoldLight;
  inner.setAlpha(150);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(inner, std::max(1.0, s)));
  painter.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), radius - inset / 2,
                          radius - inset / 2);

  qreal y = plaque.top() + kPadding * s;
  auto place = [&](qreal line) {
    const QRectF at(plaque.left() + kSideRoom * s, y, plaque.width() - 2 * kSideRoom * s, line);
    y += line;
    return at;
  };
  if (!title_.isEmpty()) {
    const QRectF at = place(kTitleLine * s);
    const QPainterPath path = TextPath(titleFont, title_, at);
    // Gold letters with a dark edge and a shadow: they read over the brightest picture.
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.setPen(Qt::NoPen);
    painter.drawPath(path.translated(0, 3 * s));
    painter.setPen(
        QPen(kTextEdge, std::max(2.0, 4 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    const QRectF ink = path.boundingRect();
    QLinearGradient letters(ink.topLeft(), ink.bottomLeft());
    letters.setColorAt(0, kGoldLight);
    letters.setColorAt(0.5, kGold);
    letters.setColorAt(1, QColor(0xE0, 0x9A, 0x2A));
    painter.setPen(Qt::NoPen);
    painter.setBrush(letters);
    painter.drawPath(path);
    lines_[0] = {at.toAlignedRect(), titleFont.pixelSize()};
    if (below) {
      // A gold rule, fading at its ends, between the prize and the lines about it.
      const qreal ruleY = y + kRule * s / 2;
      const qreal half = std::min(plaque.width() / 2 - kSideRoom * s, widest / 2 + 20 * s);
      QLinearGradient fade(plaque.center().x() - half, 0, plaque.center().x() + half, 0);
      QColor clear = kGold;
      clear.setAlpha(0);
      fade.setColorAt(0, clear);
      fade.setColorAt(0.5, kGold);
      fade.setColorAt(1, clear);
      painter.setPen(QPen(QBrush(fade), std::max(1.0, 1.5 * s)));
      painter.drawLine(QPointF(plaque.center().x() - half, ruleY),
                       QPointF(plaque.center().x() + half, ruleY));
      y += kRule * s;
    }
  }
  auto plain = [&](const QFont& font, const QString& text, qreal line, QColor colour) {
    const QRectF at = place(line);
    const QPainterPath path = TextPath(font, text, at);
    painter.setPen(
        QPen(kTextEdge, std::max(1.5, 3 * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
    return Line{at.toAlignedRect(), font.pixelSize()};
  };
  if (!progress_.isEmpty())
    lines_[1] = plain(progressFont, progress_, kProgressLine * s, kProgressColour);
  if (!note_.isEmpty()) lines_[2] = plain(noteFont, note_, kNoteLine * s, kNoteColour);
}

void StagePlaque::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    // Moved to a screen of another scale factor: render for its pixels.
    if (ratio_ != devicePixelRatioF()) Render();
    if (rendered_.isNull()) return;
    QPainter painter(this);
    // Part by part, as the picture does: the winner's moment asks for many small parts, and
    // one draw of the whole image through a clip of that many is split among the raster
    // engine's threads, whose hand-offs cost more than the pixels.
    const qreal ratio = rendered_.devicePixelRatio();
    for (const QRect& part : event->region())
      painter.drawImage(QRectF(part), rendered_,
                        QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
  });
}

}  // namespace tovrani
