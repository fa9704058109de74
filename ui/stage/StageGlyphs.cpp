#include "ui/stage/StageGlyphs.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/stage/StageLayout.h"

namespace tovrani {

GlyphStore::GlyphStore(qsizetype maxBytes) : glyphs_(maxBytes) {}

quint32 GlyphStore::FontNumber(const QRawFont& font) {
  // Glyphs are found by number: a key made of text on every glyph of every tick would cost
  // more than finding the glyph.
  const QString fontKey =
      font.familyName() + u'/' + font.styleName() + u'/' + QString::number(font.pixelSize());
  auto number = fontNumbers_.constFind(fontKey);
  if (number == fontNumbers_.cend()) number = fontNumbers_.insert(fontKey, fontNumbers_.size());
  return *number;
}

GlyphStore::Glyph GlyphStore::Of(quint32 fontNumber, const QRawFont& font, quint32 index) {
  const quint64 key = quint64(fontNumber) << 32 | index;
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

InkBand InkBandOf(const QFont& font) {
  InkBand band{0, 0};
  // Accents above capitals (Å) reach higher than the Chinese characters; they are left
  // out, so that the descenders of g, j, p and y are what must fit below.
  for (const QString& sample : {QStringLiteral("国龍體鬱"), QStringLiteral("AgjpyQ")}) {
    QTextLayout layout(sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      const QRawFont f = run.rawFont();
      for (quint32 g : run.glyphIndexes()) {
        const QRectF box = f.boundingRect(g);
        band.Top = std::min(band.Top, box.top());
        band.Bottom = std::max(band.Bottom, box.bottom());
      }
    }
  }
  const int size = font.pixelSize();
  if (size <= 0 || band.Bottom - band.Top <= 0) return InkBand{};
  return {band.Top / size, band.Bottom / size};
}

GlyphLine LayOutLine(GlyphStore& store, const QString& text, const QFont& designed, QRect room,
                     int smallest, const std::function<qreal(int)>& baselineAt, qreal ratio) {
  GlyphLine laid;
  laid.PixelSize = designed.pixelSize();
  if (text.isEmpty()) return laid;
  QFont font = designed;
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
  if (!layOut()) return laid;
  const int size = designed.pixelSize();
  smallest = std::clamp(smallest, 1, size);
  if (smallest < size) {
    int fitted = ShrunkPixelSize(size, line.naturalTextWidth(), room.width(), smallest);
    // Glyphs do not narrow exactly in step with the size (a face's hinting, another
    // system's rasteriser): a size that still comes out too wide steps down again.
    const qreal fit = room.width() * (1 - 2 * kFitMargin);
    for (int step = 0; fitted != font.pixelSize() && step < 8; ++step) {
      font.setPixelSize(fitted);
      layout.clearLayout();
      if (!layOut()) return laid;
      const qreal width = line.naturalTextWidth();
      if (width <= fit || fitted <= smallest) break;
      fitted = std::max(smallest,
                        std::min(fitted - 1, static_cast<int>(std::floor(fitted * fit / width))));
    }
  }
  laid.PixelSize = font.pixelSize();
  laid.Width = line.naturalTextWidth();

  const qreal left = room.left() + (room.width() - laid.Width) / 2;
  const qreal baseline = baselineAt(laid.PixelSize);
  const qreal ascent = line.ascent();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    QRawFont raw = run.rawFont();
    if (ratio != 1) raw.setPixelSize(raw.pixelSize() * ratio);
    const quint32 fontNumber = store.FontNumber(raw);
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      const QPoint pen(
          static_cast<int>(std::lround((left + positions[i].x()) * ratio)),
          static_cast<int>(std::lround((baseline + positions[i].y() - ascent) * ratio)));
      const GlyphStore::Glyph glyph = store.Of(fontNumber, raw, indexes[i]);
      laid.Glyphs.push_back({glyph.Mask, pen + glyph.Offset});
    }
  }
  return laid;
}

QRect ComposeLine(const std::vector<PlacedGlyph>& glyphs, QRect clip, QColor colour,
                  QImage& composed) {
  QRect inked;
  for (const PlacedGlyph& g : glyphs) inked |= QRect(g.At, g.Mask.size());
  inked &= clip;
  if (inked.isEmpty()) return {};
  if (composed.width() < inked.width() || composed.height() < inked.height()) {
    composed =
        QImage(inked.size().expandedTo(composed.size()), QImage::Format_ARGB32_Premultiplied);
  }
  // The coverage of the whole line first, glyph over glyph where their edges meet, then
  // tinted in one pass: both loops are plain enough for the compiler to vectorise.
  static thread_local std::vector<uchar> coverage;
  const int w = inked.width(), h = inked.height();
  coverage.assign(static_cast<std::size_t>(w) * h, 0);
  for (const PlacedGlyph& g : glyphs) {
    const QRect part = QRect(g.At, g.Mask.size()) & inked;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const uchar* from = g.Mask.constScanLine(y - g.At.y()) + (part.left() - g.At.x());
      uchar* to = coverage.data() + static_cast<std::size_t>(y - inked.top()) * w +
                  (part.left() - inked.left());
      for (int x = 0; x < part.width(); ++x) {
        const uint a = to[x], b = from[x], ab = a * b + 128;
        to[x] = static_cast<uchar>(a + b - ((ab + (ab >> 8)) >> 8));  // a + b - a·b/255
      }
    }
  }
  const QRgb tint = qPremultiply(colour.rgba());
  const uint ta = qAlpha(tint), tr = qRed(tint), tg = qGreen(tint), tb = qBlue(tint);
  for (int y = 0; y < h; ++y) {
    const uchar* from = coverage.data() + static_cast<std::size_t>(y) * w;
    auto* to = reinterpret_cast<QRgb*>(composed.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint c = from[x];
      auto scaled = [c](uint channel) {
        const uint v = channel * c + 128;
        return (v + (v >> 8)) >> 8;  // channel · c / 255, rounded
      };
      to[x] = scaled(ta) << 24 | scaled(tr) << 16 | scaled(tg) << 8 | scaled(tb);
    }
  }
  return inked;
}

}  // namespace tovrani
