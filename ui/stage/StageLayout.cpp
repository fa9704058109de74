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

GridLayout GridLayoutFor(QSize screen, int count) {
  GridLayout grid;
  const QRect band = PlaqueBandFor(screen);
  const int gap = static_cast<int>(std::lround(16 * StageScaleFor(screen)));
  const int top = band.bottom() + 1 + gap;
  grid.Area = QRect(kScreenMargin, top, screen.width() - 2 * kScreenMargin,
                    screen.height() - kScreenMargin - top);
  count = std::clamp(count, 0, kGridMostCells);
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
  const int content = nameLine + static_cast<int>(std::lround(size * kGridGap)) + remarkLine;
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

}  // namespace tovrani
