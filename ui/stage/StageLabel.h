// The stage's lines of text (the rolling name, the remark, the prize title, the key hint),
// drawn from glyph masks kept between names so that a tick costs little.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "ui/stage/StageGlyphs.h"

namespace tovrani {

// A transparent one-line label: plain text, centred, and placed by its glyphs so that the
// big faces are never cut at the top or the bottom. A line wider than the label is drawn
// smaller until it fits (or, for the key hint, cut at both sides). Glyphs are rendered once
// at the screen's device pixels as coverage masks, kept while they are recently used, and
// tinted as they are composed, so a new name costs little on every tick. Labels may share
// one glyph store (and its budget); without one a label keeps its own.
class StageLabel : public QWidget {
 public:
  enum class TooWide { Shrink, Cut };
  StageLabel(QWidget* parent, const QFont& font, QColor color, TooWide tooWide = TooWide::Shrink,
             std::shared_ptr<GlyphStore> glyphs = nullptr);
  void SetText(const QString& text);
  QString Text() const { return text_; }
  // How wide `text` is laid out at the label's designed size, in logical pixels.
  qreal NaturalWidth(const QString& text);
  // Renders the glyphs of a text that may be shown later, so showing it costs little.
  void Prepare(const QString& text);
  // The pixel size the text is drawn at (the designed one unless it had to shrink).
  int ShownPixelSize() const { return shownPixelSize_; }
  // The bytes the rendered glyphs take, and the most they may: beyond that the least
  // recently used go. The name's label may keep kGlyphCacheBytes, enough for the 3,500
  // commonest characters at 173 pixels; smaller faces keep as many glyphs in fewer bytes.
  // A shared store counts the glyphs of every label that uses it.
  qsizetype GlyphBytes() const { return glyphs_->Bytes(); }
  qsizetype GlyphBytesKept() const { return glyphs_->BytesKept(); }
  static constexpr qsizetype kGlyphCacheBytes = GlyphStore::kDefaultBytes;
  // Where the text's ink stands, in the label's own pixels; empty without text.
  QRect InkedArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Relayout();
  // Lays out the text on one line at the label's baseline.
  GlyphLine LayOut(const QString& text);

  QFont font_;
  QColor color_;
  TooWide tooWide_;
  QString text_;
  int baseline_ = 0;
  int shownPixelSize_ = 0;
  qreal layoutRatio_ = 0;  // the device pixel ratio the text was laid out for
  std::shared_ptr<GlyphStore> glyphs_;
  QImage composed_;             // the tinted line, in device pixels, reused from text to text
  QRect inked_;                 // the part of composed_ in use, in the label's device pixels
  bool layoutPending_ = false;  // the text changed while the label was hidden
};

}  // namespace tovrani
