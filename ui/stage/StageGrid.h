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
#include <QString>
#include <QWidget>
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

  // Lays out `count` cells (0 to kGridMostCells) for the grid's current size; every cell
  // is emptied and the selection cleared.
  void SetCount(int count);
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

  static const QColor kNameColour;
  static const QColor kRemarkColour;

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
  QRect FrameRect(int i) const;
  GlyphLine LayOut(const QString& text, const QRect& room, const QFont& font, const InkBand& band);

  std::shared_ptr<GlyphStore> glyphs_;
  QFont nameFont_, remarkFont_;  // at the layout's sizes
  InkBand nameBand_, remarkBand_;
  GridLayout layout_;
  std::vector<Cell> cells_;
  bool remarksShown_ = true;
  int selected_ = -1;
  qreal ratio_ = 1;  // the device pixel ratio the lines were composed for
  QRect unpainted_;  // around what changed since the last paint
};

}  // namespace tovrani
