#include "ui/stage/StageLayout.h"

#include <algorithm>
#include <cmath>

namespace tovrani {
namespace {

constexpr int kNameHeight = 182;
constexpr int kHintWidth = 280;
constexpr int kHintHeight = 31;
constexpr int kRemarkHeight = 81;
constexpr int kPrizeHeight = 100;
const QString kBuiltInPicture = QStringLiteral(":/stage.jpg");           // 1024 x 768
const QString kBuiltInWidePicture = QStringLiteral(":/stage-16x9.jpg");  // 1920 x 1080

}  // namespace

StageLayout LayoutForScreen(QSize screen) {
  const int w = screen.width();
  const int h = screen.height();
  const int bandTop = 10 + kHintHeight;
  const int band = std::max(0, h / 2 - 150 - bandTop);
  const int prizeHeight = std::min(kPrizeHeight, band);
  const int safe = SafeMarginFor(screen);
  return {QRect(0, h / 2 - 150, w, kNameHeight),
          QRect(w - safe - kHintWidth, 10, kHintWidth, kHintHeight),
          QRect(0, h / 2 + 50, w, kRemarkHeight),
          QRect(0, bandTop + (band - prizeHeight) / 2, w, prizeHeight)};
}

QRect HintRectFor(QSize screen, qreal textWidth) {
  const QRect hint = LayoutForScreen(screen).Hint;
  const int most = std::max(hint.width(), hint.right() + 1 - SafeMarginFor(screen));
  // A few pixels spare at either side, for a glyph whose ink reaches past its advance.
  const int wide = std::clamp(static_cast<int>(std::ceil(textWidth)) + 8, hint.width(), most);
  return QRect(hint.right() + 1 - wide, hint.top(), wide, hint.height());
}

int SafeMarginFor(QSize screen) {
  return static_cast<int>(std::ceil(screen.width() * kSafeMargin));
}

QString BuiltInPictureFor(QSize screen) {
  if (screen.isEmpty()) return kBuiltInPicture;
  // Nearer by ratio, so that a 16:10 screen counts as wide and a 5:4 or 3:2 one as 4:3.
  const double shape = std::log(double(screen.width()) / screen.height());
  const double square = std::abs(shape - std::log(4.0 / 3.0));
  const double wide = std::abs(shape - std::log(16.0 / 9.0));
  return wide < square ? kBuiltInWidePicture : kBuiltInPicture;
}

int FittedPixelSize(int designed, qreal width, int room) {
  return ShrunkPixelSize(designed, width, room,
                         static_cast<int>(std::ceil(designed * kReadableShare)));
}

int ShrunkPixelSize(int designed, qreal width, int room, int smallest) {
  if (width <= room || width <= 0) return designed;
  const qreal margin = room * kFitMargin;
  const int fitted = static_cast<int>(std::floor(designed * (room - 2 * margin) / width));
  return std::clamp(fitted, std::min(smallest, designed), designed);
}

qreal StageScaleFor(QSize screen) {
  if (screen.isEmpty()) return 1;
  return std::min(screen.height() / 1080.0, screen.width() / 1440.0);
}

namespace {

// The plaque at a scale of 1, in pixels: its distance from the top and its height with all
// three lines (see StagePlaque).
constexpr int kPlaqueTop = 6;  // below the key hint's line
constexpr int kPlaqueHeight = 184;
constexpr int kPlaqueClearOfHint = 16;  // between the plaque's band and the key hint
constexpr int kScreenMargin = 24;       // free at the sides and the bottom of the screen

// A cell's parts, in sizes of the name's pixels: the name's line (as tall as the brush
// face's ink of tall characters and descenders, and a little more), the remark (its size and
// line), the gap between them and the free room around the cell's content.
constexpr qreal kGridNameLine = 1.2;
constexpr qreal kGridRemarkSize = 0.42;
constexpr qreal kGridRemarkLine = 1.25 * kGridRemarkSize;
constexpr qreal kGridGap = 0.04;
constexpr qreal kGridPadding = 0.12;  // above and below the content
constexpr qreal kGridContent = kGridNameLine + kGridGap + kGridRemarkLine;
// The name that must stand unshrunk has this many Chinese characters (most have two or
// three); a cell's sides keep this share of its width free, so neighbours stay apart.
constexpr int kGridUnshrunkName = 3;
constexpr qreal kGridSideShare = 0.06;
constexpr int kSingleNamePixels = 173;

int NameRoom(int cellWidth) {
  return cellWidth - 2 * static_cast<int>(std::ceil(cellWidth * kGridSideShare));
}

// The largest name size that cells of this size allow.
int NameSizeFor(int cellWidth, int cellHeight) {
  const qreal byWidth = NameRoom(cellWidth) * (1 - 2 * kFitMargin) / kGridUnshrunkName;
  const qreal byHeight = cellHeight / (kGridContent + 2 * kGridPadding);
  return static_cast<int>(std::floor(std::min(byWidth, byHeight)));
}

}  // namespace

QRect PlaqueBandFor(QSize screen) {
  const qreal scale = StageScaleFor(screen);
  const int w = screen.width();
  const QRect hint = LayoutForScreen(screen).Hint;
  const int clear = static_cast<int>(std::lround(kPlaqueClearOfHint * scale));
  const int width = std::max(0, std::min(w - 2 * kScreenMargin, 2 * (hint.left() - clear - w / 2)));
  // Below the key hint's line as well as clear of it at the side, so that the notice under
  // the hint never touches a wide plaque either.
  return QRect((w - width) / 2,
               hint.bottom() + 1 + static_cast<int>(std::lround(kPlaqueTop * scale)), width,
               static_cast<int>(std::lround(kPlaqueHeight * scale)));
}

int SmallestGridPixelSize(int room) {
  // A Chinese character is one em wide; a little over ten, so that a face's spacing still
  // lets ten stand whole.
  return std::max(
      1, static_cast<int>(std::floor(room * (1 - 2 * kFitMargin) / (kGridLongestName + 0.5))));
}

namespace {

// The built-in pictures' calm areas, as shares of the picture: the rows and columns where,
// measured on the pictures themselves, no pixel is brighter than a luminance of 100 and the
// mean step between neighbouring pixels stays under 1 (the dark red middle is under 0.5; the
// curtains' folds, the fireworks and the flowers are 4 to 25). The sides are the wider of
// the two curtains' at both, so that the grid stays centred on the screen.
struct CalmShares {
  qreal Side, Top, Bottom;
};
constexpr CalmShares kCalmWide = {0.095, 0.25, 0.735};    // stage-16x9.jpg: 0.095 and 0.09
constexpr CalmShares kCalmSquare = {0.125, 0.25, 0.735};  // stage.jpg: 0.125 and 0.115

// The grid's area below the plaque's band, inside the screen's margins.
QRect AreaBelowPlaque(QSize screen) {
  const QRect band = PlaqueBandFor(screen);
  const int gap = static_cast<int>(std::lround(16 * StageScaleFor(screen)));
  const int top = band.bottom() + 1 + gap;
  return QRect(kScreenMargin, top, screen.width() - 2 * kScreenMargin,
               screen.height() - kScreenMargin - top);
}

// `count` cells (up to `most`) laid out in `area`, names no larger than the single name.
GridLayout CellsIn(QSize screen, QRect area, int count, int most) {
  GridLayout grid;
  grid.Area = area;
  count = std::clamp(count, 0, most);
  if (count == 0 || grid.Area.isEmpty()) return grid;

  // Every number of columns is tried; the one that gives the names the largest size wins.
  int best = -1;
  for (int columns = 1; columns <= count; ++columns) {
    const int rows = (count + columns - 1) / columns;
    if (rows > 1 && (rows - 1) * columns >= count) continue;  // a row would stand empty
    const int size = NameSizeFor(grid.Area.width() / columns, grid.Area.height() / rows);
    if (size > best) {
      best = size;
      grid.Columns = columns;
      grid.Rows = rows;
    }
  }
  const int largest =
      static_cast<int>(std::lround(kSingleNamePixels * std::max(1.0, screen.height() / 1080.0)));
  grid.NamePixelSize = std::clamp(best, 1, largest);
  grid.RemarkPixelSize =
      std::max(1, static_cast<int>(std::lround(grid.NamePixelSize * kGridRemarkSize)));

  // Cells no bigger than the names need (with room for longer names than three), so that a
  // few names stand together in the middle rather than spread to the corners.
  const int size = grid.NamePixelSize;
  const int cellWidth =
      std::min(grid.Area.width() / grid.Columns, static_cast<int>(std::lround(size * 6.0)));
  const int cellHeight =
      std::min(grid.Area.height() / grid.Rows,
               static_cast<int>(std::lround(size * (kGridContent + 2 * kGridPadding) * 1.3)));
  const int nameLine = static_cast<int>(std::lround(size * kGridNameLine));
  const int remarkLine = static_cast<int>(std::lround(size * kGridRemarkLine));
  // Two pixels at the least: a small name's shadow would touch its remark.
  const int gap = std::max(2, static_cast<int>(std::lround(size * kGridGap)));
  const int content = nameLine + gap + remarkLine;
  const int side = static_cast<int>(std::ceil(cellWidth * kGridSideShare));
  const int blockTop = grid.Area.top() + (grid.Area.height() - grid.Rows * cellHeight) / 2;
  for (int i = 0; i < count; ++i) {
    const int row = i / grid.Columns;
    const int inRow = std::min(grid.Columns, count - row * grid.Columns);
    const int rowLeft = grid.Area.left() + (grid.Area.width() - inRow * cellWidth) / 2;
    GridCell cell;
    cell.Cell = QRect(rowLeft + (i % grid.Columns) * cellWidth, blockTop + row * cellHeight,
                      cellWidth, cellHeight);
    const int contentTop = cell.Cell.top() + (cellHeight - content) / 2;
    cell.Name = QRect(cell.Cell.left() + side, contentTop, cellWidth - 2 * side, nameLine);
    cell.Remark =
        QRect(cell.Name.left(), cell.Cell.top() + (cellHeight - content) / 2 + content - remarkLine,
              cell.Name.width(), remarkLine);
    grid.Cells.push_back(cell);
  }
  return grid;
}

// A band behind each row whose names or remarks leave `calm`.
void BandRowsOutside(GridLayout& grid, QRect calm) {
  for (const QRect& row : GridRowsOf(grid))
    if (!calm.contains(row)) grid.Bands.push_back(row);
}

}  // namespace

QList<QRect> GridRowsOf(const GridLayout& grid) {
  QList<QRect> rows;
  if (grid.Columns <= 0) return rows;
  const int pad = std::max(2, grid.NamePixelSize / 8);
  for (int first = 0; first < grid.Cells.size(); first += grid.Columns) {
    QRect row;
    for (int i = first; i < std::min<int>(first + grid.Columns, grid.Cells.size()); ++i)
      row |= grid.Cells[i].Name | grid.Cells[i].Remark;
    rows.push_back(row.adjusted(-pad, -pad / 2, pad, pad / 2));
  }
  return rows;
}

QRect CalmAreaFor(QSize screen) {
  const CalmShares& calm =
      BuiltInPictureFor(screen) == kBuiltInWidePicture ? kCalmWide : kCalmSquare;
  const qreal w = screen.width(), h = screen.height();
  const int side = static_cast<int>(std::ceil(w * calm.Side));
  const int top = static_cast<int>(std::ceil(h * calm.Top));
  const int bottom = static_cast<int>(std::floor(h * calm.Bottom));
  return QRect(side, top, screen.width() - 2 * side, bottom - top);
}

GridLayout GridLayoutFor(QSize screen, int count) {
  return GridLayoutFor(screen, count, CalmAreaFor(screen));
}

GridLayout GridLayoutFor(QSize screen, int count, QRect calm) {
  const QRect below = AreaBelowPlaque(screen);
  const QRect area = calm.isEmpty() ? below : below & calm;
  GridLayout grid = CellsIn(screen, area, count, kGridMostCells);
  grid.Area = area;
  return grid;
}

GridLayout HonourLayoutFor(QSize screen, int count, QRect calm) {
  const QRect below = AreaBelowPlaque(screen);
  const QRect inside = calm.isEmpty() ? below : below & calm;
  GridLayout grid = CellsIn(screen, inside, count, kHonourMostCells);
  const int readable = static_cast<int>(std::lround(kHonourReadablePixels * StageScaleFor(screen)));
  if (grid.NamePixelSize >= readable || inside == below) return grid;
  grid = CellsIn(screen, below, count, kHonourMostCells);
  BandRowsOutside(grid, calm);
  return grid;
}

int HonourPageSizeFor(QSize screen, QRect calm) {
  const int readable = static_cast<int>(std::lround(kHonourReadablePixels * StageScaleFor(screen)));
  for (int count = kHonourMostCells; count > 1; --count)
    if (HonourLayoutFor(screen, count, calm).NamePixelSize >= readable) return count;
  return 1;
}

}  // namespace tovrani
