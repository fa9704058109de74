#include "ui/stage/StageLabel.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/Application.h"
#include "ui/stage/StageLayout.h"

namespace tovrani {

StageLabel::StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide)
    : QWidget(parent), font_(font), color_(color), tooWide_(tooWide) {
  // Glyphs grow with the square of their size; the name's 173 pixels get the whole budget.
  const qreal share = std::min(1.0, std::pow(font_.pixelSize() / 173.0, 2));
  glyphs_.setMaxCost(static_cast<qsizetype>(kGlyphCacheBytes * share));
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

StageLabel::Glyph StageLabel::GlyphOf(const QRawFont& font, quint32 index) {
  // Glyphs are found by number: a key made of text on every glyph of every tick would cost
  // more than finding the glyph.
  const QString fontKey =
      font.familyName() + u'/' + font.styleName() + u'/' + QString::number(font.pixelSize());
  auto number = fontNumbers_.constFind(fontKey);
  if (number == fontNumbers_.cend()) number = fontNumbers_.insert(fontKey, fontNumbers_.size());
  const quint64 key = quint64(*number) << 32 | index;
  if (const Glyph* cached = glyphs_.object(key)) return *cached;

  const QRectF box = font.boundingRect(index);
  Glyph glyph;
  glyph.Offset = QPoint(static_cast<int>(std::floor(box.left())) - 2,
                        static_cast<int>(std::floor(box.top())) - 2);
  const QSize size(static_cast<int>(std::ceil(box.right())) - glyph.Offset.x() + 3,
                   static_cast<int>(std::ceil(box.bottom())) - glyph.Offset.y() + 3);
  // Qt's raster engine draws big glyphs fastest into 32-bit pixels; only their coverage is
  // kept, a quarter of the bytes (5,000 names of the commonest characters took 426 MB as
  // full colour).
  QImage ink(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  {
    QPainter painter(&ink);
    painter.setPen(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({index});
    run.setPositions({QPointF(-glyph.Offset.x(), -glyph.Offset.y())});
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  glyph.Mask = ink.convertToFormat(QImage::Format_Alpha8);
  glyphs_.insert(key, new Glyph(glyph), glyph.Mask.sizeInBytes());
  return glyph;
}

void StageLabel::Relayout() {
  layoutPending_ = false;
  layoutRatio_ = devicePixelRatioF();
  placed_.clear();
  shownPixelSize_ = ForEachGlyph(text_, [&](const Glyph& glyph, QPoint pen) {
    placed_.push_back({glyph.Mask, pen + glyph.Offset});
  });
  Compose();
  placed_.clear();  // the masks may go from the cache; the composed line holds their ink
}

namespace {

// Premultiplied `colour` at `coverage` (0..255) over the premultiplied pixel `under`.
inline QRgb Over(QRgb colour, uint coverage, QRgb under) {
  if (coverage == 255) return colour;
  const uint keep = 255 - coverage;
  auto channel = [&](int shift) {
    const uint c = (colour >> shift & 0xFF) * coverage + (under >> shift & 0xFF) * keep;
    return ((c + 128 + ((c + 128) >> 8)) >> 8) << shift;  // c / 255, rounded
  };
  return channel(24) | channel(16) | channel(8) | channel(0);
}

}  // namespace

void StageLabel::Compose() {
  const QRect device(QPoint(0, 0), size() * layoutRatio_);
  inked_ = QRect();
  for (const PlacedGlyph& g : placed_) inked_ |= QRect(g.At, g.Mask.size());
  inked_ &= device;
  if (inked_.isEmpty()) return;
  if (composed_.width() < inked_.width() || composed_.height() < inked_.height()) {
    composed_ =
        QImage(inked_.size().expandedTo(composed_.size()), QImage::Format_ARGB32_Premultiplied);
  }
  for (int y = 0; y < inked_.height(); ++y)
    std::fill_n(reinterpret_cast<QRgb*>(composed_.scanLine(y)), inked_.width(), 0);
  const QRgb tint = qPremultiply(color_.rgba());
  for (const PlacedGlyph& g : placed_) {
    const QRect part = QRect(g.At, g.Mask.size()) & inked_;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const uchar* coverage = g.Mask.constScanLine(y - g.At.y()) + (part.left() - g.At.x());
      QRgb* line = reinterpret_cast<QRgb*>(composed_.scanLine(y - inked_.top())) +
                   (part.left() - inked_.left());
      for (int x = 0; x < part.width(); ++x)
        if (coverage[x] != 0) line[x] = Over(tint, coverage[x], line[x]);
    }
  }
}

template <typename OnGlyph>
int StageLabel::ForEachGlyph(const QString& text, OnGlyph&& onGlyph) {
  if (text.isEmpty()) return font_.pixelSize();
  // Centred over the part of the label that lies on the window (the key hint reaches past
  // the right edge); a line wider than that starts left of it and is cut at both sides.
  QRect visible = rect();
  if (parentWidget()) visible &= parentWidget()->rect().translated(-pos());
  if (visible.isEmpty()) visible = rect();

  QFont font = font_;
  QTextLayout layout;
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  QTextLine line;
  auto layOut = [&] {
    layout.setText(text);
    layout.setFont(font);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    return line.isValid();
  };
  if (!layOut()) return font.pixelSize();
  if (tooWide_ == TooWide::Shrink) {
    const int designed = font_.pixelSize();
    int fitted = FittedPixelSize(designed, line.naturalTextWidth(), visible.width());
    // Glyphs do not narrow exactly in step with the size (a face's hinting, another
    // system's rasteriser): a size that still comes out too wide steps down again.
    const qreal room = visible.width() * (1 - 2 * kFitMargin);
    const int readable = std::min(designed, static_cast<int>(std::ceil(designed * kReadableShare)));
    for (int step = 0; fitted != font.pixelSize() && step < 8; ++step) {
      font.setPixelSize(fitted);
      layout.clearLayout();
      if (!layOut()) return font.pixelSize();
      const qreal width = line.naturalTextWidth();
      if (width <= room || fitted <= readable) break;
      fitted = std::max(readable,
                        std::min(fitted - 1, static_cast<int>(std::floor(fitted * room / width))));
    }
  }

  // Positions are kept in device pixels, so that at a scale factor of 1.5 or 2 the glyphs,
  // rendered at that many times the size, land whole on the screen's own pixels.
  const qreal ratio = devicePixelRatioF();
  const qreal left = visible.left() + (visible.width() - line.naturalTextWidth()) / 2;
  const qreal ascent = line.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    QRawFont raw = run.rawFont();
    if (ratio != 1) raw.setPixelSize(raw.pixelSize() * ratio);
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      const QPoint pen(
          static_cast<int>(std::lround((left + positions[i].x()) * ratio)),
          static_cast<int>(std::lround((baseline_ + positions[i].y() - ascent) * ratio)));
      onGlyph(GlyphOf(raw, indexes[i]), pen);
    }
  }
  return font.pixelSize();
}

void StageLabel::paintEvent(QPaintEvent*) {
  GuardedLater([&] {
    // Moved to a screen of another scale factor: render for its pixels.
    if (layoutRatio_ != devicePixelRatioF()) Relayout();
    if (inked_.isEmpty()) return;
    QPainter painter(this);
    const QRectF source(QPointF(0, 0), inked_.size());
    painter.drawImage(
        QRectF(QPointF(inked_.topLeft()) / layoutRatio_, source.size() / layoutRatio_), composed_,
        source);
  });
}

}  // namespace tovrani
