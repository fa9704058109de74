// The stage's lines of text (the rolling name, the remark, the prize title, the key hint),
// drawn from glyph masks kept between names so that a tick costs little.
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
#include <QWidget>

namespace tovrani {

// A transparent one-line label: plain text, centred, and placed by its glyphs so that the
// big faces are never cut at the top or the bottom. A line wider than the label is drawn
// smaller until it fits (or, for the key hint, cut at both sides). Glyphs are rendered once
// at the screen's device pixels as coverage masks, kept while they are recently used, and
// tinted as they are composed, so a new name costs little on every tick.
class StageLabel : public QWidget {
 public:
  enum class TooWide { Shrink, Cut };
  StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide = TooWide::Shrink);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  // Renders the glyphs of a text that may be shown later, so showing it costs little.
  void Prepare(const QString& text);
  // The pixel size the text is drawn at (the designed one unless it had to shrink).
  int ShownPixelSize() const { return shownPixelSize_; }
  // The bytes the rendered glyphs take, and the most they may: beyond that the least
  // recently used go. The name's label may keep kGlyphCacheBytes, enough for the 3,500
  // commonest characters at 173 pixels; smaller faces keep as many glyphs in fewer bytes.
  qsizetype GlyphBytes() const { return glyphs_.totalCost(); }
  qsizetype GlyphBytesKept() const { return glyphs_.maxCost(); }
  static constexpr qsizetype kGlyphCacheBytes = 96 * 1024 * 1024;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Glyph {
    QImage Mask;    // Format_Alpha8, in device pixels
    QPoint Offset;  // from the pen position on the baseline to the mask's top left, likewise
  };
  struct PlacedGlyph {
    QImage Mask;  // shared with the cache, which may drop its entry meanwhile
    QPoint At;    // in device pixels
  };
  Glyph GlyphOf(const QRawFont& font, quint32 index);
  void Relayout();
  void Compose();
  QRect InkedArea() const;  // in the label's own pixels
  // Lays out the text on one line at the label's baseline and hands each glyph on, with
  // its pen position in device pixels; returns the pixel size the text is laid out at.
  template <typename OnGlyph>
  int ForEachGlyph(const QString& text, OnGlyph&& onGlyph);

  QFont font_;
  QColor color_;
  TooWide tooWide_;
  QString text_;
  int baseline_ = 0;
  int shownPixelSize_ = 0;
  qreal layoutRatio_ = 0;  // the device pixel ratio the text was laid out for
  QCache<quint64, Glyph> glyphs_{kGlyphCacheBytes};  // by font number and glyph index
  QHash<QString, quint32> fontNumbers_;
  QList<PlacedGlyph> placed_;
  QImage composed_;             // the tinted line, in device pixels, reused from text to text
  QRect inked_;                 // the part of composed_ in use, in the label's device pixels
  bool layoutPending_ = false;  // the text changed while the label was hidden
};

}  // namespace tovrani
