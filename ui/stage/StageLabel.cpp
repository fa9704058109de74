#include "ui/stage/StageLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/Application.h"
#include "ui/stage/StageLayout.h"

namespace tovrani {

StageLabel::StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide,
                       std::shared_ptr<GlyphStore> glyphs)
    : QWidget(parent), font_(font), color_(color), tooWide_(tooWide), glyphs_(std::move(glyphs)) {
  if (!glyphs_) {
    // Glyphs grow with the square of their size; the name's 173 pixels get the whole budget.
    const qreal share = std::min(1.0, std::pow(font_.pixelSize() / 173.0, 2));
    glyphs_ = std::make_shared<GlyphStore>(static_cast<qsizetype>(kGlyphCacheBytes * share));
  }
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  shownPixelSize_ = font_.pixelSize();
}

void StageLabel::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A hidden label (the remark while rolling) is laid out only when it is shown.
  if (!isVisible()) {
    layoutPending_ = true;
    return;
  }
  // Only where the old text and the new one have ink: on a wide screen most of the label is
  // empty, and repainting all of it would cost more than the rest of the tick.
  const QRect before = InkedArea();
  Relayout();
  update(before | InkedArea());
}

QRect StageLabel::InkedArea() const {
  if (inked_.isEmpty()) return {};
  return QRectF(QPointF(inked_.topLeft()) / layoutRatio_, QSizeF(inked_.size()) / layoutRatio_)
      .toAlignedRect();
}

void StageLabel::Prepare(const QString& text) { LayOut(text); }

qreal StageLabel::NaturalWidth(const QString& text) {
  // Laid out as the label lays it out, in room enough never to shrink it.
  return LayOutLine(
             *glyphs_, text, font_, QRect(0, 0, 1 << 20, std::max(1, height())), font_.pixelSize(),
             [&](int) { return baseline_; }, devicePixelRatioF())
      .Width;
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
    // The baseline is fixed per font, so names do not jump up and down while rolling.
    const InkBand band = InkBandOf(font_);
    const int size = font_.pixelSize();
    baseline_ = static_cast<int>(
        std::lround((height() - (band.Bottom - band.Top) * size) / 2 - band.Top * size));
    Relayout();
  });
}

void StageLabel::Relayout() {
  layoutPending_ = false;
  layoutRatio_ = devicePixelRatioF();
  const GlyphLine line = LayOut(text_);
  shownPixelSize_ = line.PixelSize;
  // The masks may go from the store; the composed line holds their ink.
  inked_ = ComposeLine(line.Glyphs, QRect(QPoint(0, 0), size() * layoutRatio_), color_, composed_);
}

GlyphLine StageLabel::LayOut(const QString& text) {
  // Centred over the part of the label that lies on the window (the key hint reaches past
  // the right edge); a line wider than that starts left of it and is cut at both sides.
  QRect visible = rect();
  if (parentWidget()) visible &= parentWidget()->rect().translated(-pos());
  if (visible.isEmpty()) visible = rect();
  const int designed = font_.pixelSize();
  const int smallest =
      tooWide_ == TooWide::Shrink
          ? std::min(designed, static_cast<int>(std::ceil(designed * kReadableShare)))
          : designed;
  return LayOutLine(
      *glyphs_, text, font_, visible, smallest, [&](int) { return baseline_; },
      devicePixelRatioF());
}

void StageLabel::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    // Moved to a screen of another scale factor: render for its pixels.
    if (layoutRatio_ != devicePixelRatioF()) Relayout();
    if (inked_.isEmpty()) return;
    QPainter painter(this);
    // Only the parts asked for, one by one: under the winner's moment those are many small
    // ones, and the whole line drawn through a clip of that many is split among the raster
    // engine's threads, whose hand-offs cost more than the pixels.
    const QRect ink =
        QRectF(QPointF(inked_.topLeft()) / layoutRatio_, QSizeF(inked_.size()) / layoutRatio_)
            .toAlignedRect();
    for (const QRect& asked : event->region()) {
      const QRect part = asked & ink;
      if (part.isEmpty()) continue;
      const QRectF source((QPointF(part.topLeft()) * layoutRatio_) - QPointF(inked_.topLeft()),
                          QSizeF(part.size()) * layoutRatio_);
      painter.drawImage(QRectF(part), composed_, source);
    }
  });
}

}  // namespace tovrani
