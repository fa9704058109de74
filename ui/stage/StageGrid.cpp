#include "ui/stage/StageGrid.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/Application.h"
#include "platform/Fonts.h"

namespace tovrani {

const QColor StageGrid::kNameColour(0xFF, 0xFF, 0x00);
const QColor StageGrid::kRemarkColour(0xFF, 0xF4, 0xC0);
const QColor StageGrid::kBandColour(0x18, 0x00, 0x00, 0xB8);

namespace {

const QColor kFrameGold(0xFF, 0xD8, 0x40);
const QColor kFrameEdge(0x30, 0x00, 0x00, 0xD0);
const QColor kFrameFill(0x50, 0x00, 0x00, 0x78);
const QColor kShadowColour(0x20, 0x00, 0x00, 0xC0);

}  // namespace

StageGrid::StageGrid(QWidget* parent, std::shared_ptr<GlyphStore> glyphs)
    : QWidget(parent), glyphs_(std::move(glyphs)) {
  if (!glyphs_) glyphs_ = std::make_shared<GlyphStore>();
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void StageGrid::SetCount(int count, Kind kind) {
  kind_ = kind;
  const int most = kind == Kind::kHonour ? kHonourMostCells : kGridMostCells;
  cells_.assign(static_cast<std::size_t>(std::clamp(count, 0, most)), Cell{});
  selected_ = -1;
  Relayout();
  update();
}

void StageGrid::SetBackdrop(QRect calm, std::function<qreal(QRect)> lightness) {
  calm_ = calm;
  lightness_ = std::move(lightness);
  Relayout();
  update();
}

void StageGrid::resizeEvent(QResizeEvent*) {
  GuardedLater([&] { Relayout(); });
}

void StageGrid::Relayout() {
  const QRect calm = calm_.isEmpty() ? CalmAreaFor(size()) : calm_;
  layout_ = kind_ == Kind::kHonour ? HonourLayoutFor(size(), Count(), calm)
                                   : GridLayoutFor(size(), Count(), calm);
  bands_ = layout_.Bands;
  if (lightness_) {
    // Measured under each row: a band where the picture is too light for yellow letters.
    for (const QRect& row : GridRowsOf(layout_))
      if (!bands_.contains(row) && lightness_(row) > kLightUnderText) bands_.push_back(row);
  }
  ratio_ = devicePixelRatioF();
  wholeCurrent_ = false;
  if (!size().isEmpty()) MakeWhole();
  RenderBands();
  nameFont_ = FontOf(QStringLiteral("华文行楷"), std::max(1, layout_.NamePixelSize));
  remarkFont_ = FontOf(QStringLiteral("黑体"), std::max(1, layout_.RemarkPixelSize), true);
  nameBand_ = InkBandOf(nameFont_);
  remarkBand_ = InkBandOf(remarkFont_);
  for (int i = 0; i < Count(); ++i) {
    Cell& cell = cells_[static_cast<std::size_t>(i)];
    const GridCell& place = layout_.Cells[i];
    const QRect clip(place.Cell.topLeft() * ratio_, place.Cell.size() * ratio_);
    cell.Name.Inked = cell.Remark.Inked = QRect();
    Compose(cell.Name, place.Name, nameFont_, nameBand_, clip, kNameColour);
    QRect unused;
    if (remarksShown_) {
      ComposeRemark(cell, place, clip, unused);
    } else {
      cell.Remark.Stale = true;
    }
  }
}

QFont StageGrid::RemarkFontFor(int namePixels) const {
  // A fifth smaller than a name that had to shrink: the Hei face's strokes look larger than
  // the brush face's at one size.
  const int most = namePixels * 4 / 5;
  if (namePixels <= 0 || most >= remarkFont_.pixelSize()) return remarkFont_;
  QFont font = remarkFont_;
  font.setPixelSize(std::max(1, most));
  return font;
}

void StageGrid::ComposeRemark(Cell& cell, const GridCell& place, const QRect& clip,
                              QRect& changed) {
  const int namePixels = cell.Name.Text.isEmpty() ? 0 : cell.Name.PixelSize;
  changed |= Compose(cell.Remark, place.Remark, RemarkFontFor(namePixels), remarkBand_, clip,
                     kRemarkColour);
}

GlyphLine StageGrid::LayOut(const QString& text, const QRect& room, const QFont& font,
                            const InkBand& band) {
  // Each size's ink stands in the middle of its line, so a name that had to shrink stays
  // centred in its cell.
  auto baselineAt = [&](int size) {
    return room.top() + (room.height() - (band.Bottom - band.Top) * size) / 2 - band.Top * size;
  };
  return LayOutLine(*glyphs_, text, font, room, SmallestGridPixelSize(room.width()), baselineAt,
                    ratio_);
}

QRect StageGrid::Compose(Line& line, const QRect& room, const QFont& font, const InkBand& band,
                         const QRect& clip, QColor colour) {
  const QRect before = line.Inked;
  const GlyphLine laid = LayOut(line.Text, room, font, band);
  line.PixelSize = laid.PixelSize;
  // A shadow down and to the right keeps the lines readable over the bright flowers at the
  // foot of the built-in pictures: a sixteenth of a name's size, a tenth of a remark's
  // thinner strokes.
  const qreal share = colour == kNameColour ? 16.0 : 10.0;
  const int offset = std::max(1, static_cast<int>(std::lround(laid.PixelSize * ratio_ / share)));
  line.Inked = ComposeLine(laid.Glyphs, clip, colour, line.Composed,
                           {kShadowColour, QPoint(offset, offset)});
  line.Stale = false;
  return Logical(before | line.Inked);
}

QRect StageGrid::Logical(const QRect& device) const {
  if (device.isEmpty()) return {};
  return QRectF(QPointF(device.topLeft()) / ratio_, QSizeF(device.size()) / ratio_).toAlignedRect();
}

void StageGrid::SetCell(int i, const QString& name, const QString& remark) {
  if (i < 0 || i >= Count()) return;
  Cell& cell = cells_[static_cast<std::size_t>(i)];
  const GridCell& place = layout_.Cells[i];
  const QRect clip(place.Cell.topLeft() * ratio_, place.Cell.size() * ratio_);
  // Only where the old text and the new one have ink: repainting whole cells, with the
  // picture under them, would cost more than the rest of the tick.
  QRect changed;
  const int nameWas = cell.Name.PixelSize;
  if (name != cell.Name.Text) {
    cell.Name.Text = name;
    changed |= Compose(cell.Name, place.Name, nameFont_, nameBand_, clip, kNameColour);
  }
  // A name of another size may let its remark grow again, or make it shrink.
  const bool resized = cell.Name.PixelSize != nameWas && !cell.Remark.Text.isEmpty() &&
                       std::min(nameWas, cell.Name.PixelSize) * 4 / 5 < remarkFont_.pixelSize();
  if (remark != cell.Remark.Text || resized) {
    cell.Remark.Text = remark;
    if (remarksShown_) {
      ComposeRemark(cell, place, clip, changed);
    } else {
      cell.Remark.Stale = true;
    }
  }
  if (changed.isEmpty()) return;
  // One rectangle around everything that changed since the last paint, not one for each
  // cell: under a clip of many rectangles the raster engine copies the picture and blends the
  // names through its general path, three to five times slower per pixel, which cost more
  // than painting the whole rectangle around them.
  unpainted_ |= changed;
  wholeCurrent_ = false;
  update(unpainted_);
}

QString StageGrid::Name(int i) const {
  return i >= 0 && i < Count() ? cells_[static_cast<std::size_t>(i)].Name.Text : QString();
}

QString StageGrid::Remark(int i) const {
  return i >= 0 && i < Count() ? cells_[static_cast<std::size_t>(i)].Remark.Text : QString();
}

void StageGrid::SetRemarksShown(bool shown) {
  if (shown == remarksShown_) return;
  remarksShown_ = shown;
  for (int i = 0; i < Count(); ++i) {
    Cell& cell = cells_[static_cast<std::size_t>(i)];
    const GridCell& place = layout_.Cells[i];
    const QRect clip(place.Cell.topLeft() * ratio_, place.Cell.size() * ratio_);
    QRect changed = Logical(cell.Remark.Inked);
    if (shown && cell.Remark.Stale) ComposeRemark(cell, place, clip, changed);
    if (!changed.isEmpty()) {
      wholeCurrent_ = false;
      update(changed);
    }
  }
}

void StageGrid::SetSelected(int i) {
  if (i < -1 || i >= Count()) i = -1;
  if (i == selected_) return;
  wholeCurrent_ = false;
  if (selected_ >= 0) update(FrameRect(selected_));
  selected_ = i;
  if (selected_ >= 0) update(FrameRect(selected_));
}

QRect StageGrid::FrameRect(int i) const {
  // The frame stands just inside the cell, so neighbouring frames never touch.
  const int inset = std::max(2, layout_.NamePixelSize / 40);
  return CellRect(i).adjusted(inset, inset, -inset, -inset);
}

int StageGrid::CellAt(QPoint at) const {
  for (int i = 0; i < Count(); ++i)
    if (layout_.Cells[i].Cell.contains(at)) return i;
  return -1;
}

QRect StageGrid::CellRect(int i) const {
  return i >= 0 && i < Count() ? layout_.Cells[i].Cell : QRect();
}

int StageGrid::NamePixelSize(int i) const {
  return i >= 0 && i < Count() ? cells_[static_cast<std::size_t>(i)].Name.PixelSize : 0;
}

int StageGrid::RemarkPixelSize(int i) const {
  if (i < 0 || i >= Count()) return 0;
  const Line& remark = cells_[static_cast<std::size_t>(i)].Remark;
  return remark.Stale ? 0 : remark.PixelSize;
}

QRect StageGrid::NameInk(int i) const {
  return i >= 0 && i < Count() ? Logical(cells_[static_cast<std::size_t>(i)].Name.Inked) : QRect();
}

QRect StageGrid::RemarkInk(int i) const {
  if (i < 0 || i >= Count() || !remarksShown_) return {};
  return Logical(cells_[static_cast<std::size_t>(i)].Remark.Inked);
}

void StageGrid::Prepare(const QString& name, const QString& remark) {
  if (Count() == 0) return;
  const GridCell& place = layout_.Cells[0];
  LayOut(name, place.Name, nameFont_, nameBand_);
  LayOut(remark, place.Remark, remarkFont_, remarkBand_);
}

void StageGrid::PaintAll(QPainter& painter, const QRegion* region) {
  auto wanted = [&](const QRect& part) { return !region || region->intersects(part); };
  // An image at device pixels standing at `at` (the grid's pixels): whole when one part is
  // asked for, else part by part. A whole image through a clip of the hundreds of parts that
  // the winner's moment asks for is split among the raster engine's threads, whose hand-offs
  // cost more than the pixels.
  auto drawAt = [&](const QRect& at, const QImage& image, QPoint sourceTopLeft) {
    if (at.isEmpty() || !wanted(at)) return;
    if (!region || region->rectCount() == 1 || wholeLines_) {
      painter.drawImage(QRectF(at), image,
                        QRectF(QPointF(sourceTopLeft), QSizeF(at.size()) * ratio_));
      return;
    }
    for (const QRect& asked : *region) {
      const QRect part = asked & at;
      if (part.isEmpty()) continue;
      painter.drawImage(
          QRectF(part), image,
          QRectF(QPointF(sourceTopLeft) + QPointF(part.topLeft() - at.topLeft()) * ratio_,
                 QSizeF(part.size()) * ratio_));
    }
  };
  for (std::size_t i = 0; i < bandImages_.size() && i < static_cast<std::size_t>(bands_.size());
       ++i)
    drawAt(bands_[static_cast<qsizetype>(i)], bandImages_[i], QPoint(0, 0));
  if (selected_ >= 0 && wanted(FrameRect(selected_))) {
    const qreal pen = std::max(3.0, layout_.NamePixelSize / 16.0);
    const QRectF frame = QRectF(FrameRect(selected_)).adjusted(pen, pen, -pen, -pen);
    const qreal radius = std::min(frame.width(), frame.height()) / 8;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kFrameFill);
    painter.setPen(QPen(kFrameEdge, pen * 2));
    painter.drawRoundedRect(frame, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFrameGold, pen));
    painter.drawRoundedRect(frame, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing, false);
  }
  auto draw = [&](const Line& line) {
    if (line.Inked.isEmpty()) return;
    // The line's image holds its ink at its top left; its place is in device pixels.
    const QRectF at(QPointF(line.Inked.topLeft()) / ratio_, QSizeF(line.Inked.size()) / ratio_);
    if (!region || region->rectCount() == 1 || wholeLines_) {
      if (!wanted(at.toAlignedRect())) return;
      painter.drawImage(at, line.Composed, QRectF(QPointF(0, 0), QSizeF(line.Inked.size())));
      return;
    }
    drawAt(at.toAlignedRect(), line.Composed,
           QPoint(0, 0) + (at.toAlignedRect().topLeft() * ratio_ - line.Inked.topLeft()));
  };
  for (const Cell& cell : cells_) {
    draw(cell.Name);
    if (remarksShown_ && !cell.Remark.Stale) draw(cell.Remark);
  }
}

void StageGrid::RenderBands() {
  bandImages_.clear();
  for (const QRect& band : bands_) {
    QImage image((QSizeF(band.size()) * ratio_).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio_);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal radius = std::min(band.height() / 4.0, 24.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBandColour);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(band.size())), radius, radius);
    painter.end();
    bandImages_.push_back(std::move(image));
  }
}

void StageGrid::MakeWhole() {
  const QSize pixels = (QSizeF(size()) * ratio_).toSize();
  if (whole_.size() == pixels && whole_.devicePixelRatio() == ratio_) return;
  // Made, and its memory touched, as the grid is laid out, not in the first frame of the
  // winner's moment, where a screen's worth of new pages cost a twentieth of the moment.
  whole_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  whole_.setDevicePixelRatio(ratio_);
  whole_.fill(Qt::transparent);
  wholeCurrent_ = false;
}

void StageGrid::RenderWhole() {
  MakeWhole();
  if (whole_.isNull()) return;
  whole_.fill(Qt::transparent);
  inkParts_ = QRegion();
  for (const QRect& band : bands_) inkParts_ += band;
  if (selected_ >= 0) inkParts_ += FrameRect(selected_);
  for (const Cell& cell : cells_) {
    inkParts_ += Logical(cell.Name.Inked);
    if (remarksShown_ && !cell.Remark.Stale) inkParts_ += Logical(cell.Remark.Inked);
  }
  wholeInk_ = inkParts_.boundingRect();
  inkRects_.assign(inkParts_.begin(), inkParts_.end());
  QPainter painter(&whole_);
  PaintAll(painter, nullptr);
  wholeCurrent_ = true;
}

void StageGrid::paintEvent(QPaintEvent* event) {
  GuardedLater([&] {
    // Moved to a screen of another scale factor: render for its pixels.
    if (ratio_ != devicePixelRatioF()) Relayout();
    const QRegion& region = event->region();
    unpainted_ = QRect();
    QPainter painter(this);
    if (!wholeCurrent_ && !wholeLines_ && region.rectCount() > kFewParts) RenderWhole();
    if (!wholeCurrent_ || wholeLines_ || region.rectCount() <= kFewParts) {
      PaintAll(painter, &region);
      return;
    }
    // The winner's moment asks for hundreds of parts on every frame of a grid that stands
    // still: each part is copied from the whole grid drawn once, not drawn band by band and
    // line by line through a clip of that many parts.
    const qreal ratio = whole_.devicePixelRatio();
    for (const QRect& asked : region) {
      if (!asked.intersects(wholeInk_)) continue;
      // Only where the grid has ink: the rest of the part would blend nothing. The region's
      // own rectangles never overlap, so none is blended twice, and they come in bands from
      // the top: only the bands across the part are looked at (a region made for each part
      // cost more than the blending).
      const auto first =
          std::partition_point(inkRects_.begin(), inkRects_.end(),
                               [&](const QRect& r) { return r.bottom() < asked.top(); });
      for (auto ink = first; ink != inkRects_.end() && ink->top() <= asked.bottom(); ++ink) {
        const QRect part = *ink & asked;
        if (part.isEmpty()) continue;
        painter.drawImage(QRectF(part), whole_,
                          QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
      }
    }
  });
}

}  // namespace tovrani
