// The sheet the winners sign: how its tables fall on the pages, and the PDF's text as
// pdftotext (poppler-utils) reads it, which is what a printer gets.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/ExportFile.h"
#include "core/WinnersRecord.h"
#include "platform/SignOffSheet.h"
#include "tests/SystemForTests.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

TEST(LaySignOffPages, PrizesFallOnPagesWithTheirHeaderOnEachPiece) {
  // A body of 100 mm: the title, the header and 8 rows of 10 mm fill an empty page.
  SignOffMeasures m;
  m.BodyHeight = 100;
  m.TitleHeight = 10;
  m.HeaderHeight = 10;
  m.RowHeight = 10;
  m.GapHeight = 5;
  m.KeptTogether = 2;
  using Pages = std::vector<std::vector<SignOffBlock>>;
  struct Case {
    const char* Name;
    std::vector<std::size_t> Rows;
    Pages Expected;
  } const cases[] = {
      {"OnePrizeOnOnePage", {5}, {{{0, 0, 5, false, 0}}}},
      {"ALongPrizeGoesOnOverThePages",
       {20},
       {{{0, 0, 8, false, 0}}, {{0, 8, 8, true, 0}}, {{0, 16, 4, true, 0}}}},
      {"SmallPrizesShareAPage",
       {1, 1, 1},
       {{{0, 0, 1, false, 0}, {1, 0, 1, false, 35}, {2, 0, 1, false, 70}}}},
      // After 4 rows (60 mm) the next prize would start at 65, with room for its title, its
      // header and one row: a prize of three starts on the next page...
      {"APrizeWithoutRoomForTwoRowsStartsOnTheNextPage",
       {4, 3},
       {{{0, 0, 4, false, 0}}, {{1, 0, 3, false, 0}}}},
      // ...a prize of one fits.
      {"APrizeOfOneFitsWhereOneRowDoes", {4, 1}, {{{0, 0, 4, false, 0}, {1, 0, 1, false, 65}}}},
      // A prize that starts low on a page goes on at the top of the next.
      {"APrizeStartedLowGoesOnOnTheNextPage",
       {2, 9},
       {{{0, 0, 2, false, 0}, {1, 0, 3, false, 45}}, {{1, 3, 6, true, 0}}}},
      {"APrizeWithoutWinnersHasNoTable", {0, 2}, {{{1, 0, 2, false, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LaySignOffPages(c.Rows, m), c.Expected);
  }
}

WinnerRow Won(const std::string& prize, const std::string& name, const std::string& remark) {
  return {"2026-12-15 20:01:07", prize, name, remark, "名单-13800138000.xlsx", ""};
}

// An evening of twenty 三等奖 (more than a page holds) and two 一等奖, one of them voided as
// absent and drawn again.
std::vector<WinnerRow> Evening() {
  std::vector<WinnerRow> rows;
  for (int i = 1; i <= 20; ++i)
    rows.push_back(Won("三等奖", "员工" + std::to_string(i) + "号", "技术部"));
  const WinnerRow absent = Won("一等奖", "赵六", "行政部");
  rows.push_back(absent);
  WinnerRow voided = absent;
  voided.Note = kAbsentNote;
  rows.push_back(voided);
  rows.push_back(Won("一等奖", "欧阳娜娜", "市场部"));
  rows.push_back(Won("一等奖", "林晓", "0123"));
  return rows;
}

// The PDF's text, page by page, as laid out on the page but without spaces (pdftotext
// spaces Chinese text as it likes).
std::vector<QString> PagesOf(const QByteArray& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-"), QStringLiteral("-")});
  process.write(pdf);
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QString text = QString::fromUtf8(process.readAllStandardOutput());
  text.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
  QList<QString> pages = text.split(u'\f');
  if (!pages.isEmpty() && pages.back().isEmpty()) pages.pop_back();
  return {pages.begin(), pages.end()};
}

class SignOffSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
      GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
};

TEST_F(SignOffSheetTest, EachPrizeHasItsTitledTableAndEachPageItsNumber) {
  const std::vector<QString> pages = PagesOf(SignOffSheetPdf(Evening(), "2026-12-15"));
  ASSERT_EQ(pages.size(), 2u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    const QString& page = pages[i];
    EXPECT_TRUE(page.contains(QStringLiteral("中奖签收单"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("2026-12-15")));
    EXPECT_TRUE(page.contains(QStringLiteral("第%1/2页").arg(i + 1))) << page.toStdString();
    // The table's header on every piece of a table.
    EXPECT_EQ(page.count(QStringLiteral("序号姓名备注签名")), i == 0 ? 1 : 2) << page.toStdString();
  }
  // 三等奖 fills the first page and goes on on the second, where 一等奖 follows.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("三等奖共20人")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("三等奖（续）共20人")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("一等奖共2人")));
  const QString all = pages[0] + pages[1];
  for (int i = 1; i <= 20; ++i)
    EXPECT_EQ(all.count(QStringLiteral("员工%1号技术部").arg(i)), 1) << i;
  EXPECT_TRUE(pages[1].contains(QStringLiteral("1欧阳娜娜市场部")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("2林晓0123")));
}

TEST_F(SignOffSheetTest, OnlyTheNameAndTheRemarkOfStandingWinnersAreOnIt) {
  const std::vector<QString> pages = PagesOf(SignOffSheetPdf(Evening(), "2026-12-15"));
  const QString all = pages.empty() ? QString() : pages[0] + pages[1];
  ASSERT_FALSE(all.isEmpty());
  // The voided absentee, the time and the list file (here with a phone number in its name)
  // are not on the sheet.
  for (const char* absent : {"赵六", "20:01", "13800138000", "名单", "作废", "未到场"})
    EXPECT_FALSE(all.contains(QString::fromUtf8(absent))) << absent;
}

TEST(SignOffSheet, ATargetThatCannotTakeItKeepsItsBytes) {
  const TempFolder folder("sign-off");
  const fs::path target = folder.Path() / u8"中奖签收单.pdf";
  std::ofstream(target) << "old";
  SetReadOnly(target, true);
  EXPECT_THROW(WriteSignOffSheet(target, Evening(), "2026-12-15"), ExportWriteError);
  std::ifstream old(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tovrani
