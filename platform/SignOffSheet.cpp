/*
 * Turns winner rows into a paged PDF table for signatures and saves it. The rows are grouped by
 * prize, and the group sizes alone go through a layout step that works in millimetres and decides
 * which rows stand on which page. The painter then walks those pages, converts millimetres to dots
 * and draws the pieces, finding each prize by its index in the same grouped list. A failure while
 * painting comes out as an empty byte array, which the saving step turns into an exception.
 */
#include "platform/SignOffSheet.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/ExportFile.h"
#include "core/ResultsWorkbook.h"
#include "platform/Fonts.h"

namespace tovrani {
namespace {

// These three lengths are written out again in SignOffMeasures::BodyHeight (297 - 24 - 12 - 10 =
// 251 mm), so a change here needs the same change there, or tables run into the foot.
constexpr double kMarginMm = 12.0;
constexpr double kHeadMm = 12.0;  // the sheet's title and the date, above the body
constexpr double kFootMm = 10.0;  // the page number, below it
constexpr int kDotsPerInch = 300;

// The columns' shares of the page's width.
struct SheetColumn {
  const char* Header;
  double Share;
};
// The shares add up to 1, so a row spans exactly the page's width.
constexpr SheetColumn kColumns[] = {{"序号", 0.10}, {"姓名", 0.24}, {"备注", 0.34}, {"签名", 0.32}};

// The Hei face the settings window uses, then the brush face the program carries, so a
// machine without a Chinese Hei face still prints Chinese.
QFont SheetFont(double points, bool bold = false) {
  QFont font = FontOf(QStringLiteral("黑体"), 12, bold);
  QStringList families = font.families();
  families << QStringLiteral("LXGW WenKai");
  font.setFamilies(families);
  font.setPointSizeF(points);
  return font;
}

// Keeps references to the writer and the prizes, which must outlive it; painter_ points at a local
// of Paint and is valid only while that runs.
class SheetPainter {
 public:
  SheetPainter(QPdfWriter& writer, const std::vector<PrizeWinners>& prizes, const QString& date)
      : writer_(writer), prizes_(prizes), date_(date) {}

  bool Paint(const std::vector<std::vector<SignOffBlock>>& pages) {
    QPainter painter;
    if (!painter.begin(&writer_)) return false;
    painter_ = &painter;
    // The width between the margins in dots: 186 mm of A4, about 2197 at 300 dpi.
    width_ = writer_.width();
    for (std::size_t page = 0; page < pages.size(); ++page) {
      // The first page is already open once the painter has begun, so a new one is asked for only
      // from the second on.
      if (page > 0 && !writer_.newPage()) return false;
      PaintHeadAndFoot(page + 1, pages.size());
      for (const SignOffBlock& block : pages[page]) PaintBlock(block);
    }
    return painter.end();
  }

 private:
  double Dots(double mm) const { return mm * kDotsPerInch / 25.4; }

  void PaintHeadAndFoot(std::size_t page, std::size_t pages) {
    QPainter& p = *painter_;
    p.setPen(Qt::black);
    p.setFont(SheetFont(14, true));
    // Four fifths of the head's 12 mm, which leaves 2.4 mm clear above the body.
    const QRectF head(0, 0, width_, Dots(kHeadMm) * 0.8);
    p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("中奖签收单"));
    p.setFont(SheetFont(10));
    if (!date_.isEmpty()) p.drawText(head, Qt::AlignRight | Qt::AlignVCenter, date_);
    const double footTop = writer_.height() - Dots(kFootMm);
    p.drawText(QRectF(0, footTop, width_, Dots(kFootMm)), Qt::AlignCenter,
               QStringLiteral("第 %1 / %2 页").arg(page).arg(pages));
  }

  void PaintBlock(const SignOffBlock& block) {
    QPainter& p = *painter_;
    // The default measures, as SignOffSheetPdf uses for the layout: pages laid out with others
    // would not match what is drawn here.
    const SignOffMeasures m;
    const PrizeWinners& prize = prizes_[block.Prize];
    double y = Dots(kHeadMm + block.Top);
    const QRectF title(0, y, width_, Dots(m.TitleHeight));
    p.setFont(SheetFont(14, true));
    QString name = QString::fromStdString(prize.Prize);
    if (block.Continued) name += QStringLiteral("（续）");
    // The name is cut at three quarters of the width, to leave the right end of the same line to
    // the count.
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(p.font()).elidedText(name, Qt::ElideRight, width_ * 0.75));
    p.setFont(SheetFont(11));
    // The count is the whole prize's, on a continued piece too.
    p.drawText(title, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("共 %1 人").arg(prize.Winners.size()));
    y += Dots(m.TitleHeight);

    p.setPen(QPen(Qt::black, Dots(0.3)));
    p.setFont(SheetFont(11, true));
    PaintRow(y, Dots(m.HeaderHeight),
             {QString::fromUtf8(kColumns[0].Header), QString::fromUtf8(kColumns[1].Header),
              QString::fromUtf8(kColumns[2].Header), QString::fromUtf8(kColumns[3].Header)},
             true);
    y += Dots(m.HeaderHeight);
    p.setFont(SheetFont(11));
    // r counts within the whole prize, so numbering runs on over pages: a piece with FirstRow 16
    // starts at 17.
    for (std::size_t r = block.FirstRow; r < block.FirstRow + block.RowCount; ++r) {
      const WinnerRow& winner = prize.Winners[r];
      PaintRow(y, Dots(m.RowHeight),
               {QString::number(r + 1), QString::fromStdString(winner.Name),
                QString::fromStdString(winner.Remark), QString()},
               false);
      y += Dots(m.RowHeight);
    }
  }

  void PaintRow(double top, double height, const QStringList& cells, bool header) {
    QPainter& p = *painter_;
    double left = 0;
    const double pad = Dots(1.5);
    for (qsizetype c = 0; c < cells.size(); ++c) {
      const double w = width_ * kColumns[c].Share;
      const QRectF cell(left, top, w, height);
      // Filled first, since the fill would otherwise cover the border and the text.
      if (header) p.fillRect(cell, QColor(0xEE, 0xEE, 0xEE));
      p.drawRect(cell);
      const int align = (header || c == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
      p.drawText(cell.adjusted(pad, 0, -pad, 0), align | Qt::TextWordWrap, cells[c]);
      left += w;
    }
  }

  QPdfWriter& writer_;
  const std::vector<PrizeWinners>& prizes_;
  QString date_;
  QPainter* painter_ = nullptr;
  double width_ = 0;
};

}  // namespace

std::vector<std::vector<SignOffBlock>> LaySignOffPages(const std::vector<std::size_t>& rowsPerPrize,
                                                       const SignOffMeasures& m) {
  // Starts with one page, so a sheet without winners still has its head and foot.
  std::vector<std::vector<SignOffBlock>> pages(1);
  double used = 0;  // of the current page's body
  // On an empty page the default measures leave 251 - 12 - 9 = 230 mm, and 230 / 14 rounds down to
  // 16 rows.
  const auto rowsThatFit = [&](double top) {
    const double room = m.BodyHeight - top - m.TitleHeight - m.HeaderHeight;
    // A body too small for one row still takes one, so the sheet always ends.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(room / m.RowHeight)));
  };
  for (std::size_t prize = 0; prize < rowsPerPrize.size(); ++prize) {
    const std::size_t rows = rowsPerPrize[prize];
    // Skipped without renumbering: Prize in later blocks stays the index into rowsPerPrize.
    if (rows == 0) continue;
    double top = pages.back().empty() ? 0 : used + m.GapHeight;
    const std::size_t together = std::min(rows, m.KeptTogether);
    // Two rows with title and header take 49 mm, so by default a prize of two or more starts no
    // lower than 202 mm. A page still empty is kept, as moving on would leave it blank.
    if (!pages.back().empty() &&
        top + m.TitleHeight + m.HeaderHeight + together * m.RowHeight > m.BodyHeight) {
      pages.emplace_back();
      top = 0;
    }
    for (std::size_t first = 0; first < rows;) {
      // A further piece exists only because the last one filled its page.
      if (first > 0) {
        pages.emplace_back();
        top = 0;
      }
      const std::size_t count = std::min(rowsThatFit(top), rows - first);
      pages.back().push_back({prize, first, count, first > 0, top});
      // 20 rows split into 16 and 4; the second piece ends at 12 + 9 + 4 * 14 = 77 mm, so the next
      // prize's title would stand at 85.
      used = top + m.TitleHeight + m.HeaderHeight + count * m.RowHeight;
      first += count;
    }
  }
  return pages;
}

QByteArray SignOffSheetPdf(const std::vector<WinnerRow>& rows, const QString& date) {
  const std::vector<PrizeWinners> prizes = ByPrize(ResultsOf(rows).Standing);
  std::vector<std::size_t> sizes;
  for (const PrizeWinners& prize : prizes) sizes.push_back(prize.Winners.size());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    // Trimmed so that an empty date leaves no trailing space.
    writer.setTitle(QStringLiteral("中奖签收单 %1").arg(date).trimmed());
    writer.setCreator(QStringLiteral("Tovrani"));
    // Must equal the resolution Dots converts with, and be set before painting begins, as must the
    // page layout.
    writer.setResolution(kDotsPerInch);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    SheetPainter painter(writer, prizes, date);
    if (!painter.Paint(LaySignOffPages(sizes))) return {};
  }
  return bytes;
}

void WriteSignOffSheet(const std::filesystem::path& target, const std::vector<WinnerRow>& rows,
                       const QString& date) {
  const QByteArray pdf = SignOffSheetPdf(rows, date);
  // The painter gives no system error code, so a general input/output error stands for it; this is
  // thrown before PutExportFile is called.
  if (pdf.isEmpty()) throw ExportWriteError(target, EIO);
  PutExportFile(target, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

}  // namespace tovrani
