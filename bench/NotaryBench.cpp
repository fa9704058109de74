// What the sealed draw costs on a large evening, against the unsealed draw's own arithmetic.
//
// Makes 100,000 entrants (Chinese names, departments for remarks), seals them with a plan of
// one prize for 研发部 without interns, and times, each as the median over 40 batches of 50:
//   (a) baselines of the unsealed draw: who may win the prize (Evening::EligibleFor, the
//       same scan of every remark), and 50 picks by its random source from the candidates;
//   (b) the candidates of the prize's rule (the scan of every remark);
//   (c) the sealed picks (HMAC blocks, rejection, removal) from those candidates;
//   (d) a whole Notary::Draw: (b), (c) and the log line put on the disk with fsync.
// Then prints the memory the notary keeps beside the pool's own. Goal: (b) + (c) under 20 ms
// a batch; the notary's memory no more than the pool's.
// Usage: bench_notary [entrants]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchStage.h"
#include "bench/ChineseNames.h"
#include "core/Evening.h"
#include "core/Notary.h"
#include "platform/Digests.h"
#include "platform/SystemRandom.h"

namespace {

using namespace tovrani;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBatch = 50;
constexpr int kBatches = 40;
const char kRule[] = "研发部 -实习";

EntryPool MakePool(std::size_t entrants) {
  RandomSource random(20261215);
  EntryPool pool;
  pool.Encoding = TextEncoding::Utf8;
  pool.Entries.reserve(entrants);
  for (std::size_t i = 0; i < entrants; ++i) {
    std::string name = bench::Pick(random, bench::kSurnames);
    for (uint32_t k = 1 + random.Next(2); k > 0; --k) name += bench::Pick(random, bench::kGiven);
    std::string remark = bench::Pick(random, bench::kDepartments);
    if (random.Next(20) == 0) remark += " 实习";
    pool.Entries.push_back({std::move(name), std::move(remark)});
  }
  pool.Drawn.assign(entrants, false);
  return pool;
}

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string SameText(std::string_view text) { return std::string(text); }

}  // namespace

int main(int argc, char** argv) {
  const std::size_t entrants = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100'000;
  const std::filesystem::path temp = std::filesystem::temp_directory_path() /
                                     ("tovrani-bench-notary-" + std::to_string(::getpid()));
  std::filesystem::remove_all(temp);

  const double start = ResidentMb();
  EntryPool pool = MakePool(entrants);
  const double poolMb = ResidentMb() - start;

  const Digests digests = QtDigests();
  Notary notary(digests);
  notary.SetFolders(temp / "notary", temp / "seeds");
  const double beforeNotary = ResidentMb();
  notary.SealEvening(SnapshotText(pool, SameText),
                     PlanText({{"一等奖", static_cast<int>(kBatch) * kBatches, 50, kRule}}),
                     SystemRandomBytes(32), "2026-12-15 19:30:00");
  notary.SetNumbers("4 8 15 16 23 42");
  const double notaryMb = ResidentMb() - beforeNotary;

  const std::vector<std::int32_t> candidates = notary.Candidates(kRule);
  std::vector<double> eligible, baseline, scan, picks, draws;
  Evening evening;
  const Prize prize{"一等奖", 1000, 50, kRule};
  RandomSource random(20261215);
  const Digest key = DrawKey(digests, std::string(32, '\0'), notary.TheSeal(), notary.Numbers());
  for (int i = 0; i < kBatches; ++i) {
    auto t = Clock::now();
    evening.EligibleFor(pool, prize, SameText);
    eligible.push_back(Ms(t));
    t = Clock::now();
    {
      std::vector<std::int32_t> left = candidates, picked;
      for (std::size_t k = 0; k < kBatch; ++k) {
        const uint32_t at = random.Next(static_cast<uint32_t>(left.size()));
        picked.push_back(left[at]);
        left.erase(left.begin() + at);
      }
    }
    baseline.push_back(Ms(t));
    t = Clock::now();
    const std::vector<std::int32_t> scanned = notary.Candidates(kRule);
    scan.push_back(Ms(t));
    t = Clock::now();
    PickForEvent(digests, key, static_cast<std::size_t>(i) + 1, scanned, kBatch);
    picks.push_back(Ms(t));
  }
  for (int i = 0; i < kBatches; ++i) {
    const auto t = Clock::now();
    notary.Draw("一等奖", kRule, kBatch);
    draws.push_back(Ms(t));
  }
  const double peakMb = PeakResidentMb();

  const double e = Median(eligible), a = Median(baseline), b = Median(scan), c = Median(picks),
               d = Median(draws);
  std::printf("%zu entrants, %zu candidates of \"%s\", batches of %zu, medians of %d\n", entrants,
              candidates.size(), kRule, kBatch, kBatches);
  std::printf("(a) baseline, unsealed who may win: %7.3f ms\n", e);
  std::printf("    baseline, unsealed picks:      %7.3f ms\n", a);
  std::printf("(b) candidates of the rule:        %7.3f ms  (b/a %.2f)\n", b, b / e);
  std::printf("(c) sealed picks (HMAC, removal):  %7.3f ms  (against unsealed picks %.1f)\n", c,
              c / a);
  std::printf("(b)+(c) an event's arithmetic:     %7.3f ms  (goal: under 20 ms): %s\n", b + c,
              b + c < 20 ? "met" : "MISSED");
  std::printf("(d) Notary::Draw with the log fsync: %5.3f ms\n", d);
  std::printf(
      "resident memory: pool %.1f MB, notary %.1f MB (goal: no more than the pool): %s;"
      " peak %.1f MB\n",
      poolMb, notaryMb, notaryMb <= poolMb ? "met" : "MISSED", peakMb);
  std::filesystem::remove_all(temp);
  return 0;
}
