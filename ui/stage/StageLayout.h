// The stage's arithmetic, apart from any window: where its labels stand on a screen, how
// small a name too wide for the screen is drawn, and which built-in picture suits the
// screen's shape. Pure functions, so tests call them with any screen size.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace tovrani {

// Where the stage's labels stand on a screen of the given size.
struct StageLayout {
  QRect Name;    // the rolling name
  QRect Hint;    // the key hint, inside the safe margin at the right
  QRect Remark;  // the winner's remark
  QRect Prize;   // the prize title: in the band between the key hint and the name
};
StageLayout LayoutForScreen(QSize screen);
// The key hint's line for a text `textWidth` pixels wide at its designed size: its right edge
// where the hint stands, as wide as the text needs (at least the hint's own width) up to the
// screen's width inside the safe margins. A text wider still is drawn smaller to stand whole
// (the hall's numbers, however many were called), never cut.
QRect HintRectFor(QSize screen, qreal textWidth);
// Projectors that overscan cut off the screen's edges: what is meant for the operator (the
// key hint, the key card) stays this share of the screen's width away from them.
inline constexpr qreal kSafeMargin = 0.03;
int SafeMarginFor(QSize screen);

// The pixel size a line `width` pixels wide at `designed` pixels is drawn at on a label
// `room` pixels wide: as designed when it fits; when it does not, just small enough to
// stand whole with a margin at both sides, but never below a size still read from the back
// of a hall (the line is then cut at both sides).
int FittedPixelSize(int designed, qreal width, int room);
// As FittedPixelSize, but never below `smallest` pixels (at most `designed`).
int ShrunkPixelSize(int designed, qreal width, int room, int smallest);

// The prize's plaque stands centred at the top of the screen, in this band, below the key
// hint's line and clear of the hint at the side; it is as tall as the band with a title, the
// progress and a note, and is drawn narrower than the band when its lines allow.
QRect PlaqueBandFor(QSize screen);
// Sizes on the stage's plaque and grid grow with the screen: 1 on a 1920x1080 screen, less
// on a smaller one (0.71 at 1024x768), 2 at 3840x2160 (at 100%).
qreal StageScaleFor(QSize screen);

// The grid of a batch of winners: `count` cells in rows, centred below the plaque's band,
// each with the name and under it the remark.
struct GridCell {
  QRect Cell;    // the whole cell; cells never overlap
  QRect Name;    // the name's line in it
  QRect Remark;  // the remark's line under it
};
struct GridLayout {
  int Columns = 0, Rows = 0;
  QList<GridCell> Cells;  // in reading order; a last row that is not full stands centred
  int NamePixelSize = 0, RemarkPixelSize = 0;
  QRect Area;  // where the grid may stand: below the plaque's band, inside the screen
  // Behind each row that leaves the picture's calm area, a translucent dark band, so its
  // names read over the artwork; one per such row, around its names and remarks.
  QList<QRect> Bands;
};
// The columns are chosen to give the names the largest size that holds a name of three
// Chinese characters unshrunk, up to the single name's size on that screen. A cell is wide
// enough that a name of up to kGridLongestName characters shrinks no further than
// SmallestGridPixelSize allows, which still shows all of it.
// The cells stand inside `calm` (the part of the picture without artwork: CalmAreaFor for
// the built-in pictures, the whole screen for the organiser's own).
GridLayout GridLayoutFor(QSize screen, int count);
GridLayout GridLayoutFor(QSize screen, int count, QRect calm);

// Each row of a grid: around its names and remarks, with a little room; where a band goes.
QList<QRect> GridRowsOf(const GridLayout& grid);

// The built-in picture's calm area on a screen of this size: the dark middle of the stage,
// clear of the curtains at the sides, the fireworks at the top and the flowers at the foot.
QRect CalmAreaFor(QSize screen);

// The roll of honour: up to kHonourMostCells winners of a prize a page. Inside the calm area
// while the names there stand at least kHonourReadablePixels (at a scale of 1, StageScaleFor);
// else over the whole area below the plaque, with bands behind the rows over the artwork.
GridLayout HonourLayoutFor(QSize screen, int count, QRect calm);
// How many winners a page of the roll holds on this screen: as many as keep the names at
// kHonourReadablePixels, up to kHonourMostCells.
int HonourPageSizeFor(QSize screen, QRect calm);
inline constexpr int kHonourMostCells = 60;
// A name's pixel size that still gives its Chinese characters 40 pixels of ink at 1080p,
// readable from the back of a hall.
inline constexpr int kHonourReadablePixels = 46;
// The size below which a line of `room` pixels wide would cut a name of kGridLongestName
// Chinese characters: a longer name is shrunk to it and then cut at both sides.
int SmallestGridPixelSize(int room);
inline constexpr int kGridLongestName = 10;
inline constexpr int kGridMostCells = 50;

// Which built-in picture suits a screen of this shape: the one whose width-to-height ratio
// is nearer the screen's (":/stage.jpg", 4:3, or ":/stage-16x9.jpg").
QString BuiltInPictureFor(QSize screen);

// A name wider than the screen is drawn smaller to stand whole, with this share of the
// screen's width free at either side; but not below this share of its designed size, which
// still reads from the back of a hall (a 173-pixel name becomes 70 pixels at the least).
inline constexpr qreal kFitMargin = 0.04;
inline constexpr qreal kReadableShare = 0.4;

}  // namespace tovrani
