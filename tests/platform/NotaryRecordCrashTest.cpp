// The record and the sealed log after a stop of the program at every point where they can
// part: after a log line, after each write to the record, and while rows wait in memory
// because the record could not take them. The restart puts the record back in step
// (core/NotaryRecord) and the hall's checker, tools/verify-draw.py, must pass it. Here and not
// in core's tests because the checker needs the real SHA-256 of Qt's hashes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Notary.h"
#include "core/NotaryRecord.h"
#include "core/PathText.h"
#include "core/WinnersRecord.h"
#include "platform/Digests.h"
#include "tests/TempFolder.h"

namespace tovrani {
namespace {

namespace fs = std::filesystem;

const std::vector<RecordEntrant> kEntrants = {
    {"张伟", "技术部"}, {"王芳", "市场部"},      {"李娜", "技术部"}, {"刘刚强", "行政部"},
    {"陈静", "财务部"}, {"杨洋", "技术部 实习"}, {"赵磊", "市场部"}, {"黄敏", "人事部"}};
const char kTime[] = "2026-12-15 20:00:00";
const char kList[] = "名单.txt";

// An evening's prizes: the first drawn three, one of them voided and drawn again, then the
// last drawn one.
struct Prizes {
  const char* Name;
  PrizePlan Plan;
  std::string First, Rule, Last;
};
const Prizes kEvenings[] = {
    {"by the plan, in its order",
     {{"三等奖", 3, 3, "－技术部"}, {"一等奖", 1, 1, ""}},
     "三等奖",
     "－技术部",
     "一等奖"},
    // Typed by the organiser, without a plan; the log writes it "特 别奖".
    {"typed, with a bar", {}, "特|别奖", "", "一等奖"},
};

EntryPool Pool() {
  EntryPool pool;
  for (const auto& [name, remark] : kEntrants) pool.Entries.push_back({name, remark});
  pool.Drawn.assign(pool.Entries.size(), false);
  pool.Encoding = TextEncoding::Utf8;
  return pool;
}

std::string Seed() { return std::string(32, '\x5a'); }

WinnerRow RowOf(std::int32_t line, const std::string& prize, const std::string& note = {}) {
  const auto& [name, remark] = kEntrants[static_cast<std::size_t>(line)];
  return {kTime, prize, name, remark, kList, note};
}

// The evening as the program writes it, one write at a time: each stop's log line and then
// its rows, each void's log line and then its row. It ends after `writes` writes; from the
// record write numbered `waitFrom` on (1-based among the record's), the record takes nothing
// and the rows wait in memory, lost with the program.
class CrashedEvening {
 public:
  CrashedEvening(const fs::path& folder, const Prizes& prizes, std::size_t writes,
                 std::size_t waitFrom)
      : folder_(folder), writes_(writes), waitFrom_(waitFrom), notary_(QtDigests()) {
    notary_.SetFolders(NotaryFolder(), Seeds());
    notary_.SealEvening(SnapshotText(Pool(), [](std::string_view b) { return std::string(b); }),
                        PlanText(prizes.Plan), Seed(), kTime);
    notary_.SetNumbers("4 8 15 16 23 42");
    const std::vector<std::int32_t> first = Draw(prizes.First, prizes.Rule, 3);
    if (!first.empty() && Log([&] { notary_.Void(prizes.First, first[0]); }))
      Record({RowOf(first[0], prizes.First, kAbsentNote)});
    Draw(prizes.First, prizes.Rule, 1);
    Draw(prizes.Last, "", 1);
  }

  fs::path NotaryFolder() const { return folder_ / PathFromUtf8(kNotaryFolderName); }
  fs::path Seeds() const { return folder_ / "seeds"; }
  fs::path RecordFile() const { return folder_ / fs::path(kWinnersRecordName); }
  std::size_t Writes() const { return done_; }
  // The log's lines as the notary that wrote them knows them.
  const std::vector<LoggedStep>& Steps() const { return notary_.Steps(); }

 private:
  std::vector<std::int32_t> Draw(const std::string& prize, std::string_view rule, std::size_t n) {
    std::vector<std::int32_t> picks;
    if (!Log([&] { picks = notary_.Draw(prize, rule, n); })) return {};
    std::vector<WinnerRow> rows;
    for (std::int32_t line : picks) rows.push_back(RowOf(line, prize));
    Record(rows);
    return picks;
  }
  template <typename Write>
  bool Log(Write write) {
    if (done_ >= writes_) return false;
    write();
    ++done_;
    return true;
  }
  void Record(const std::vector<WinnerRow>& rows) {
    if (done_ >= writes_) return;
    ++done_;
    if (++recordWrites_ < waitFrom_) AppendWinners(RecordFile(), rows);
  }

  fs::path folder_;
  std::size_t writes_, waitFrom_;
  Notary notary_;
  std::size_t done_ = 0, recordWrites_ = 0;
};

// The restart: the seal read again, the record put back in step; and then the show ends and
// the seed is revealed, so the hall can check the evening.
void Restart(const CrashedEvening& crashed) {
  Notary notary(QtDigests());
  notary.SetFolders(crashed.NotaryFolder(), crashed.Seeds());
  notary.Read();
  EXPECT_EQ(notary.Steps(), crashed.Steps()) << "read back as they were drawn";
  RecordCatchUp catchUp = RowsMissingFromRecord(notary.Steps(), kEntrants,
                                                ReadWinners(crashed.RecordFile()), kTime, kList);
  if (!catchUp.Rows.empty()) AppendWinners(crashed.RecordFile(), catchUp.Rows);
  // In step now: a second restart adds nothing.
  EXPECT_TRUE(RowsMissingFromRecord(notary.Steps(), kEntrants, ReadWinners(crashed.RecordFile()),
                                    kTime, kList)
                  .Rows.empty());
  notary.Reveal();
}

std::pair<int, std::string> Verify(const CrashedEvening& crashed) {
  QStringList arguments{QStringLiteral(TOVRANI_TEST_DATA "/../../tools/verify-draw.py"),
                        QString::fromStdU16String(crashed.NotaryFolder().u16string())};
  // Before the first winner there is no record to check.
  if (fs::exists(crashed.RecordFile()))
    arguments << QString::fromStdU16String(crashed.RecordFile().u16string());
  QProcess verifier;
  verifier.start(QStringLiteral("python3"), arguments);
  if (!verifier.waitForFinished(60000)) return {-1, "did not finish"};
  return {verifier.exitCode(),
          (verifier.readAllStandardOutput() + verifier.readAllStandardError()).toStdString()};
}

TEST(NotaryRecordCrashTest, AfterEveryStopTheRecordPassesTheChecker) {
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  // Writes: the first prize (log, rows), its void (log, row), the first prize drawn again,
  // the last prize: eight in all, the record's being the even ones.
  constexpr std::size_t kAllWrites = 8;
  struct Case {
    std::size_t writes, waitFrom;
  };
  std::vector<Case> cases;
  for (std::size_t writes = 0; writes <= kAllWrites; ++writes) cases.push_back({writes, 99});
  // Rows waiting from each of the record's writes on, when the program stops.
  for (std::size_t waitFrom = 1; waitFrom <= kAllWrites / 2; ++waitFrom) {
    cases.push_back({kAllWrites, waitFrom});
    if (waitFrom < kAllWrites / 2)
      cases.push_back({2 * waitFrom + 1, waitFrom});  // and the next log line written
  }
  for (const Prizes& prizes : kEvenings)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(prizes.Name) + ": stopped after write " + std::to_string(c.writes) +
                   ", waiting from record write " + std::to_string(c.waitFrom));
      TempFolder temp("notary-record");
      const CrashedEvening crashed(temp.Path(), prizes, c.writes, c.waitFrom);
      ASSERT_EQ(crashed.Writes(), c.writes);
      Restart(crashed);
      const auto [code, said] = Verify(crashed);
      EXPECT_EQ(code, 0) << said;
    }
}

}  // namespace
}  // namespace tovrani
