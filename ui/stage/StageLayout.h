// The stage's arithmetic, apart from any window: where its labels stand on a screen, how
// small a name too wide for the screen is drawn, and which built-in picture suits the
// screen's shape. Pure functions, so tests call them with any screen size.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

namespace tovrani {

// Where the stage's labels stand on a screen of the given size.
struct StageLayout {
  QRect Name;    // the rolling name
  QRect Hint;    // the key hint
  QRect Remark;  // the winner's remark
  QRect Prize;   // the prize title: in the band between the key hint and the name
};
StageLayout LayoutForScreen(QSize screen);

// The pixel size a line `width` pixels wide at `designed` pixels is drawn at on a label
// `room` pixels wide: as designed when it fits; when it does not, just small enough to
// stand whole with a margin at both sides, but never below a size still read from the back
// of a hall (the line is then cut at both sides).
int FittedPixelSize(int designed, qreal width, int room);

// Which built-in picture suits a screen of this shape: the one whose width-to-height ratio
// is nearer the screen's (":/stage.jpg", 4:3, or ":/stage-16x9.jpg").
QString BuiltInPictureFor(QSize screen);

// A name wider than the screen is drawn smaller to stand whole, with this share of the
// screen's width free at either side; but not below this share of its designed size, which
// still reads from the back of a hall (a 173-pixel name becomes 70 pixels at the least).
inline constexpr qreal kFitMargin = 0.04;
inline constexpr qreal kReadableShare = 0.4;

}  // namespace tovrani
