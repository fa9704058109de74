#include "ui/stage/StageGlyphs.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/stage/StageLayout.h"

namespace tovrani {
namespace {

// Clear pixels kept around a glyph's ink in its mask, and so around a line's ink: what a
// line's ink area (which the stage measures, clips and repaints) always held around it.
constexpr int kGlyphMargin = 2;

// A glyph's coverage as the engine draws it, cut to its ink with kGlyphMargin clear pixels
// all round; `offset` is from the pen position on the baseline to the mask's top left. Null
// for a glyph without ink.
// The engine's box is only where the ink was expected: FreeType draws an emboldened Hei
// face a pixel past its box, Windows' engine boxes it a pixel taller and wider than it
// draws. Masks cut to the box and lines placed by the boxes put an 11-pixel remark of a
// grid of fifty at 1024x768 a pixel lower on Windows, and a pixel further past its ink,
// onto the last row of its cell. The ink the engine draws is the one measure of both.
QImage DrawnGlyph(const QRawFont& font, quint32 index, QPoint& offset) {
  const QRectF box = font.boundingRect(index);
  const QPoint origin(static_cast<int>(std::floor(box.left())) - 2,
                      static_cast<int>(std::floor(box.top())) - 2);
  const QSize size(static_cast<int>(std::ceil(box.right())) - origin.x() + 3,
                   static_cast<int>(std::ceil(box.bottom())) - origin.y() + 3);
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
    run.setPositions({QPointF(-origin.x(), -origin.y())});
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  const QImage mask = ink.convertToFormat(QImage::Format_Alpha8);
  QRect drawn;
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* row = mask.constScanLine(y);
    int first = 0, last = mask.width() - 1;
    while (first <= last && row[first] == 0) ++first;
    while (last >= first && row[last] == 0) --last;
    if (first <= last) drawn |= QRect(first, y, last - first + 1, 1);
  }
  offset = origin;
  if (drawn.isEmpty()) return {};
  const QRect kept = drawn.adjusted(-kGlyphMargin, -kGlyphMargin, kGlyphMargin, kGlyphMargin);
  offset += kept.topLeft();
  return mask.copy(kept);  // transparent where it reaches past the rendering
}

}  // namespace

GlyphStore::GlyphStore(qsizetype maxBytes) : glyphs_(maxBytes) {}

quint32 GlyphStore::FontNumber(const QRawFont& font) {
  // Glyphs are found by number: a key made of text on every glyph of every tick would cost
  // more than finding the glyph.
  // The weight too: a face without a bold style is emboldened by the engine under the same
  // family and style names, and a remark's bold glyphs came out thin where a name's fallback
  // had rendered the same characters at the same size first.
  const QString fontKey = font.familyName() + u'/' + font.styleName() + u'/' +
                          QString::number(font.weight()) + u'/' + QString::number(font.pixelSize());
  auto number = fontNumbers_.constFind(fontKey);
  if (number == fontNumbers_.cend()) number = fontNumbers_.insert(fontKey, fontNumbers_.size());
  return *number;
}

GlyphStore::Glyph GlyphStore::Of(quint32 fontNumber, const QRawFont& font, quint32 index) {
  const quint64 key = quint64(fontNumber) << 32 | index;
  if (const Glyph* cached = glyphs_.object(key)) return *cached;
  Glyph glyph;
  glyph.Mask = DrawnGlyph(font, index, glyph.Offset);
  glyphs_.insert(key, new Glyph(glyph), glyph.Mask.sizeInBytes());
  return glyph;
}

InkBand InkBandOf(const QFont& font) {
  const int size = font.pixelSize();
  if (size <= 0) return InkBand{};
  // Drawing the samples takes a few milliseconds at a name's size; a stage asks for the
  // same few fonts again at every batch.
  static QHash<QString, InkBand> known;
  const QString key = font.families().join(u',') + u'/' + font.key();
  if (const auto found = known.constFind(key); found != known.cend()) return *found;
  if (known.size() >= 64) known.clear();
  int top = 0, bottom = 0;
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
        QPoint offset;
        const QImage drawn = DrawnGlyph(f, g, offset);
        if (drawn.isNull()) continue;
        top = std::min(top, offset.y() + kGlyphMargin);
        bottom = std::max(bottom, offset.y() + drawn.height() - kGlyphMargin);
      }
    }
  }
  const InkBand band =
      bottom - top <= 0 ? InkBand{} : InkBand{qreal(top) / size, qreal(bottom) / size};
  known.insert(key, band);
  return band;
}

namespace {

// One line's glyphs, as a face lays them out: runs of one raw font each, positions from the
// line's start on its baseline, in logical pixels.
struct ShapedRun {
  QRawFont Font;
  QList<quint32> Indexes;
  QList<QPointF> Positions;
};
struct ShapedLine {
  std::vector<ShapedRun> Runs;
  qreal Width = 0;
  bool Valid = false;
};

bool IsHan(const QString& text) {
  for (QChar c : text)
    if (c.isSurrogate() || c.script() != QChar::Script_Han) return false;
  return true;
}

// Chinese characters only, all in the face itself: one advance after another, which is all
// the text engine does for them. Ours, not QTextLayout's: the text engine took a third of a
// tick of fifty names, most of it for the general case that these lines do not need.
ShapedLine ShapeHan(const QRawFont& raw, const QString& text) {
  ShapedLine shaped;
  if (!raw.isValid()) return shaped;
  ShapedRun run;
  run.Font = raw;
  run.Indexes = raw.glyphIndexesForString(text);
  if (run.Indexes.size() != text.size()) return shaped;
  for (quint32 index : run.Indexes)
    if (index == 0) return shaped;  // a character the face lacks: the text engine finds one
  const QList<QPointF> advances = raw.advancesForGlyphIndexes(run.Indexes);
  run.Positions.reserve(advances.size());
  qreal x = 0;
  for (const QPointF& advance : advances) {
    run.Positions.push_back(QPointF(x, 0));
    x += advance.x();
  }
  shaped.Width = x;
  shaped.Runs.push_back(std::move(run));
  shaped.Valid = true;
  return shaped;
}

ShapedLine ShapeWithLayout(const QString& text, const QFont& font) {
  ShapedLine shaped;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  if (!line.isValid()) return shaped;
  const qreal ascent = line.ascent();
  for (const QGlyphRun& glyphRun : layout.glyphRuns()) {
    ShapedRun run;
    run.Font = glyphRun.rawFont();
    run.Indexes = glyphRun.glyphIndexes();
    run.Positions = glyphRun.positions();
    for (QPointF& at : run.Positions) at.ry() -= ascent;
    shaped.Runs.push_back(std::move(run));
  }
  shaped.Width = line.naturalTextWidth();
  shaped.Valid = true;
  return shaped;
}

}  // namespace

QRawFont GlyphStore::RawFontOf(const QFont& font) {
  for (const auto& [known, raw] : rawFonts_)
    if (known == font) return raw;
  QRawFont raw = QRawFont::fromFont(font);
  if (rawFonts_.size() >= 16) rawFonts_.erase(rawFonts_.begin());
  rawFonts_.emplace_back(font, raw);
  return raw;
}

GlyphLine LayOutLine(GlyphStore& store, const QString& text, const QFont& designed, QRect room,
                     int smallest, const std::function<qreal(int)>& baselineAt, qreal ratio) {
  GlyphLine laid;
  laid.PixelSize = designed.pixelSize();
  if (text.isEmpty()) return laid;
  const bool han = IsHan(text);
  QFont font = designed;
  auto shape = [&] {
    if (han) {
      ShapedLine shaped = ShapeHan(store.RawFontOf(font), text);
      if (shaped.Valid) return shaped;
    }
    return ShapeWithLayout(text, font);
  };
  ShapedLine line = shape();
  if (!line.Valid) return laid;
  const int size = designed.pixelSize();
  smallest = std::clamp(smallest, 1, size);
  if (smallest < size) {
    int fitted = ShrunkPixelSize(size, line.Width, room.width(), smallest);
    // Glyphs do not narrow exactly in step with the size (a face's hinting, another
    // system's rasteriser): a size that still comes out too wide steps down again.
    const qreal fit = room.width() * (1 - 2 * kFitMargin);
    for (int step = 0; fitted != font.pixelSize() && step < 8; ++step) {
      font.setPixelSize(fitted);
      line = shape();
      if (!line.Valid) return laid;
      if (line.Width <= fit || fitted <= smallest) break;
      fitted = std::max(
          smallest, std::min(fitted - 1, static_cast<int>(std::floor(fitted * fit / line.Width))));
    }
  }
  laid.PixelSize = font.pixelSize();
  laid.Width = line.Width;

  const qreal left = room.left() + (room.width() - laid.Width) / 2;
  const qreal baseline = baselineAt(laid.PixelSize);
  for (ShapedRun& run : line.Runs) {
    QRawFont& raw = run.Font;
    if (ratio != 1) raw.setPixelSize(raw.pixelSize() * ratio);
    const quint32 fontNumber = store.FontNumber(raw);
    for (qsizetype i = 0; i < run.Indexes.size(); ++i) {
      const QPoint pen(static_cast<int>(std::lround((left + run.Positions[i].x()) * ratio)),
                       static_cast<int>(std::lround((baseline + run.Positions[i].y()) * ratio)));
      const GlyphStore::Glyph glyph = store.Of(fontNumber, raw, run.Indexes[i]);
      laid.Glyphs.push_back({glyph.Mask, pen + glyph.Offset});
    }
  }
  return laid;
}

namespace {

// The premultiplied colour at each coverage, 0 to 255.
struct TintTable {
  QRgb At[256];
  QRgb For = 1;  // the colour it was made for (1: none yet, never a premultiplied colour)
  const QRgb* Of(QRgb tint) {
    if (For != tint) {
      auto scaled = [](uint channel, uint c) {
        const uint v = channel * c + 128;
        return (v + (v >> 8)) >> 8;  // channel · c / 255, rounded
      };
      for (uint c = 0; c < 256; ++c)
        At[c] = scaled(qAlpha(tint), c) << 24 | scaled(qRed(tint), c) << 16 |
                scaled(qGreen(tint), c) << 8 | scaled(qBlue(tint), c);
      For = tint;
    }
    return At;
  }
};

// `over` at coverage `c` over `under`, both premultiplied.
inline QRgb Over(QRgb over, uint c, QRgb under) {
  const uint keep = 255 - c;
  auto channel = [&](int shift) {
    const uint v = (under >> shift & 0xFF) * keep + 128;
    return (over >> shift & 0xFF) + ((v + (v >> 8)) >> 8);
  };
  return channel(24) << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

}  // namespace

QRect ComposeLine(const std::vector<PlacedGlyph>& glyphs, QRect clip, QColor colour,
                  QImage& composed, const LineShadow& shadow) {
  const bool shaded = shadow.Colour.alpha() > 0 && !shadow.Offset.isNull();
  QRect inked;
  for (const PlacedGlyph& g : glyphs) {
    inked |= QRect(g.At, g.Mask.size());
    if (shaded) inked |= QRect(g.At + shadow.Offset, g.Mask.size());
  }
  inked &= clip;
  if (inked.isEmpty()) return {};
  if (composed.width() < inked.width() || composed.height() < inked.height()) {
    composed =
        QImage(inked.size().expandedTo(composed.size()), QImage::Format_ARGB32_Premultiplied);
  }
  // The coverage of the whole line first (where the edges of two glyphs meet, the larger),
  // then tinted in one pass through a table: a tick of fifty names at 4K composes some
  // two million pixels, and this is what keeps it to about a millisecond.
  static thread_local std::vector<uchar> coverage;
  const int w = inked.width(), h = inked.height();
  coverage.assign(static_cast<std::size_t>(w) * h, 0);
  for (const PlacedGlyph& g : glyphs) {
    const QRect part = QRect(g.At, g.Mask.size()) & inked;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      const uchar* from = g.Mask.constScanLine(y - g.At.y()) + (part.left() - g.At.x());
      uchar* to = coverage.data() + static_cast<std::size_t>(y - inked.top()) * w +
                  (part.left() - inked.left());
      for (int x = 0; x < part.width(); ++x) to[x] = std::max(to[x], from[x]);
    }
  }
  static thread_local TintTable text, shade;
  const QRgb* tinted = text.Of(qPremultiply(colour.rgba()));
  if (!shaded) {
    for (int y = 0; y < h; ++y) {
      const uchar* from = coverage.data() + static_cast<std::size_t>(y) * w;
      auto* to = reinterpret_cast<QRgb*>(composed.scanLine(y));
      for (int x = 0; x < w; ++x) to[x] = tinted[from[x]];
    }
    return inked;
  }
  // The same coverage, moved by the offset, in the shadow's colour under the text: one
  // look-up per pixel in a table of text over shadow, the shadow's coverage in sixteen steps
  // (a table of 16 KB, which stays in the processor's nearest cache). A look-up of each and
  // a blend where they meet took four times as long.
  static thread_local QRgb both[16 * 256];
  static thread_local QRgb bothFor[2] = {1, 1};
  const QRgb* under = shade.Of(qPremultiply(shadow.Colour.rgba()));
  if (bothFor[0] != tinted[255] || bothFor[1] != under[255]) {
    for (uint d = 0; d < 16; ++d)
      for (uint c = 0; c < 256; ++c)
        both[d << 8 | c] = c == 255 ? tinted[c] : Over(tinted[c], c, under[d * 17]);
    bothFor[0] = tinted[255];
    bothFor[1] = under[255];
  }
  const int dx = std::clamp(shadow.Offset.x(), 0, w), dy = shadow.Offset.y();
  for (int y = 0; y < h; ++y) {
    const uchar* from = coverage.data() + static_cast<std::size_t>(y) * w;
    auto* to = reinterpret_cast<QRgb*>(composed.scanLine(y));
    const int sy = y - dy;
    if (sy < 0 || sy >= h) {
      for (int x = 0; x < w; ++x) to[x] = tinted[from[x]];
      continue;
    }
    const uchar* shifted = coverage.data() + static_cast<std::size_t>(sy) * w - dx;
    for (int x = 0; x < dx; ++x) to[x] = tinted[from[x]];
    for (int x = dx; x < w; ++x) to[x] = both[(shifted[x] >> 4) << 8 | from[x]];
  }
  return inked;
}

}  // namespace tovrani
