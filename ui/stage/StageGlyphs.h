// The glyph masks behind the stage's text: rendered once at the screen's device pixels, kept
// in a store that several labels (the rolling name, the grid of a batch) share under one
// budget of bytes, laid out on one line and composed in the text's colour. StageLabel and
// StageGrid draw through it; nothing here knows of a window.
#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tovrani {

// Glyph masks by face, size and glyph, the least recently used dropped beyond a budget of
// bytes. Labels that share one store share its budget: fifty names on the screen cost one
// store, not fifty.
class GlyphStore {
 public:
  struct Glyph {
    QImage Mask;    // Format_Alpha8, in device pixels
    QPoint Offset;  // from the pen position on the baseline to the mask's top left, likewise
  };
  explicit GlyphStore(qsizetype maxBytes = kDefaultBytes);
  // A number for the face and size of `font`, to find its glyphs by.
  quint32 FontNumber(const QRawFont& font);
  Glyph Of(quint32 fontNumber, const QRawFont& font, quint32 index);
  // The face and size that `font` draws its own characters in, kept for the few fonts
  // in use: finding it again for every name would cost more than laying the name out.
  QRawFont RawFontOf(const QFont& font);
  qsizetype Bytes() const { return glyphs_.totalCost(); }
  qsizetype BytesKept() const { return glyphs_.maxCost(); }
  // Enough for the 3,500 commonest characters at 173 pixels.
  static constexpr qsizetype kDefaultBytes = 96 * 1024 * 1024;

 private:
  QCache<quint64, Glyph> glyphs_;
  QHash<QString, quint32> fontNumbers_;
  std::vector<std::pair<QFont, QRawFont>> rawFonts_;
};

struct PlacedGlyph {
  QImage Mask;  // shared with the store, which may drop its entry meanwhile
  QPoint At;    // in device pixels
};

struct GlyphLine {
  std::vector<PlacedGlyph> Glyphs;
  int PixelSize = 0;  // the size it was laid out at (the designed one unless it shrank)
  qreal Width = 0;    // its natural width, in logical pixels, at that size
};

// Where a face's tall Chinese characters and deep Latin descenders reach as the engine draws
// them (not as it boxes them), per pixel of size, from the baseline (Top is negative): a
// line's baseline is placed by it, so names do not jump up and down while rolling, and both
// kinds fit.
struct InkBand {
  qreal Top = -0.85, Bottom = 0.2;
};
InkBand InkBandOf(const QFont& font);

// Lays `text` out on one line in `font`, centred across `room` (logical pixels), its
// baseline where `baselineAt(pixelSize)` says (logical). A line wider than the room less
// kFitMargin at either side is drawn smaller, but not below `smallest` pixels (the
// designed size: never), and is then cut at both sides when it still does not fit.
// Positions are in device pixels at `ratio`, so that at a scale factor of 1.5 or 2 the
// glyphs, rendered at that many times the size, land whole on the screen's own pixels.
GlyphLine LayOutLine(GlyphStore& store, const QString& text, const QFont& font, QRect room,
                     int smallest, const std::function<qreal(int)>& baselineAt, qreal ratio);

// A hard shadow under a line's glyphs: the same shapes in a dark colour, moved a little
// down and to the right, so that a line reads over the brightest part of a picture.
struct LineShadow {
  QColor Colour = Qt::transparent;  // none
  QPoint Offset;                    // in device pixels
};

// Composes `glyphs` in `colour` (over their shadow, if any) into `composed` (kept from line
// to line, grown when too small), clipped to `clip` (device pixels); returns the device
// rectangle the ink covers, which lies at composed's top left. Ours, not QPainter's: the
// raster engine draws glyphs above 64 pixels as paths, many times slower than blending
// masks that are already there.
QRect ComposeLine(const std::vector<PlacedGlyph>& glyphs, QRect clip, QColor colour,
                  QImage& composed, const LineShadow& shadow = {});

}  // namespace tovrani
