// The names of a batch of winners on the stage: a transparent layer over the winner's
// moment in which up to fifty names roll at once, each with its remark under it. Laid out by
// GridLayoutFor (StageLayout), drawn from glyph masks that all cells share (StageGlyphs), so
// fifty names cost one store of glyphs and a tick repaints only the names that changed.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/stage/StageGlyphs.h"
#include "ui/stage/StageLayout.h"

namespace tovrani {

// A layer as large as the stage. The stage sets how many cells there are, then each cell's
// name and remark on every tick; only the ink that changed is repainted. While the names
// roll the remarks may be hidden (not laid out nor drawn then: a third less per tick), and
// shown at the stop. One cell may be selected: a frame stands around it. Mouse events pass
// through to the stage, which asks CellAt where a click landed.
class StageGrid : public QWidget {
 public:
  // Names in the stage's brush face (华文行楷), remarks in its Hei face, at the sizes the
  // layout gives. Without a store the grid keeps its own.
  explicit StageGrid(QWidget* parent, std::shared_ptr<GlyphStore> glyphs = nullptr);

  // A batch's names (GridLayoutFor, up to kGridMostCells), or a page of the roll of honour
  // (HonourLayoutFor, up to kHonourMostCells).
  enum class Kind { kBatch, kHonour };
  // Lays out `count` cells for the grid's current size; every cell is emptied and the
  // selection cleared.
  void SetCount(int count, Kind kind = Kind::kBatch);
  Kind GridKind() const { return kind_; }
  // Where the picture under the grid is calm (CalmAreaFor; the whole stage for the
  // organiser's own picture, and none set: the built-in picture's), and how light the
  // picture is under a part of the stage (none: not measured). A row outside the calm area,
  // or over a light part, gets a translucent dark band behind it.
  void SetBackdrop(QRect calm, std::function<qreal(QRect)> lightness);
  // The bands behind rows, in the grid's own pixels.
  const QList<QRect>& Bands() const { return bands_; }
  int Count() const { return static_cast<int>(cells_.size()); }
  void SetCell(int i, const QString& name, const QString& remark);
  QString Name(int i) const;
  QString Remark(int i) const;
  void SetRemarksShown(bool shown);
  bool RemarksShown() const { return remarksShown_; }
  // The cell with the frame around it; -1 for none.
  void SetSelected(int i);
  int Selected() const { return selected_; }
  // The cell at a point in the grid's own pixels; -1 where there is none.
  int CellAt(QPoint at) const;
  QRect CellRect(int i) const;
  // The size cell i's name and remark are drawn at, and where their ink stands (the
  // grid's own pixels; empty for an empty line or a hidden remark).
  int NamePixelSize(int i) const;
  int RemarkPixelSize(int i) const;
  QRect NameInk(int i) const;
  QRect RemarkInk(int i) const;
  const GridLayout& Layout() const { return layout_; }
  // Renders the glyphs of a name and remark that may be shown later, at the current
  // layout's sizes, so showing them costs little.
  void Prepare(const QString& name, const QString& remark);
  const GlyphStore& Glyphs() const { return *glyphs_; }
  // The benchmark's baseline: every line and band drawn whole through the paint's clip in
  // every repaint, as before the grid drew them part by part for the winner's moment, and
  // before it copied the moment's parts from the whole grid drawn once.
  void SetWholeLinesForBaseline(bool whole) { wholeLines_ = whole; }

  static const QColor kNameColour;
  static const QColor kRemarkColour;
  static const QColor kBandColour;
  // A row over a part of the picture lighter than this (0 to 1) gets a band: yellow letters
  // (0.89) and their dark shadow no longer stand out over it.
  static constexpr qreal kLightUnderText = 0.4;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Line {
    QString Text;
    QImage Composed;  // the tinted line, in device pixels, reused from text to text
    QRect Inked;      // the part of Composed in use, in the grid's device pixels
    int PixelSize = 0;
    bool Stale = false;  // the text changed while it was not drawn (a hidden remark)
  };
  struct Cell {
    Line Name, Remark;
  };
  void Relayout();
  // Lays out and composes the line; returns the area to repaint (old and new ink).
  QRect Compose(Line& line, const QRect& room, const QFont& font, const InkBand& band,
                const QRect& clip, QColor colour);
  QRect Logical(const QRect& device) const;
  // The remark's size in a cell whose name was drawn at `namePixels`: never above the
  // name's own, so a long name that had to shrink still stands over its remark.
  QFont RemarkFontFor(int namePixels) const;
  void ComposeRemark(Cell& cell, const GridCell& place, const QRect& clip, QRect& changed);
  QRect FrameRect(int i) const;
  GlyphLine LayOut(const QString& text, const QRect& room, const QFont& font, const InkBand& band);

  std::shared_ptr<GlyphStore> glyphs_;
  QFont nameFont_, remarkFont_;  // at the layout's sizes
  InkBand nameBand_, remarkBand_;
  GridLayout layout_;
  Kind kind_ = Kind::kBatch;
  QRect calm_;
  std::function<qreal(QRect)> lightness_;
  QList<QRect> bands_;
  std::vector<Cell> cells_;
  bool remarksShown_ = true;
  int selected_ = -1;
  qreal ratio_ = 1;  // the device pixel ratio the lines were composed for
  QRect unpainted_;  // around what changed since the last paint
  // Each band drawn once into an image at device pixels (its soft, rounded edges are dear to
  // draw again on every frame of the winner's moment), in the order of bands_.
  std::vector<QImage> bandImages_;
  void RenderBands();
  bool wholeLines_ = false;
  // The whole grid drawn once, for the repaints of many parts that the winner's moment asks
  // for while the grid stands still; drawn again after any change.
  static constexpr int kFewParts = 16;
  QImage whole_;
  bool wholeCurrent_ = false;
  QRegion inkParts_;             // where the grid has anything to draw
  std::vector<QRect> inkRects_;  // the same, as its rectangles
  QRect wholeInk_;
  void MakeWhole();
  void RenderWhole();
  // Bands, the selection's frame and the lines, onto `painter` (the grid's own pixels).
  void PaintAll(QPainter& painter, const QRegion* region);
};

}  // namespace tovrani
