// How long building a pool from a large list takes, against only reading the file.
//
// Makes a 1,000,000-line list (names of 2 to 4 CJK characters, remarks of 2 to 8 mixed
// characters, 1% repeats, shuffled, fixed seed), then times (a) reading the file into
// memory and (b) BuildPool on it, and prints both medians, b/a and the peak resident
// memory. Usage: bench_build_pool [lines [keep-list-at-path]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/Utf8.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovrani::AppendUtf8;

std::string MakeList(size_t lines) {
  std::mt19937 random(20261215);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const std::u32string mixed = U"ABCDEFGHKMNPRSTXYZ0123456789部组科室中心经理主管助理工程师";
  std::vector<std::string> records;
  records.reserve(lines);
  const size_t unique = lines - lines / 100;
  for (size_t i = 0; i < unique; ++i) {
    std::string r;
    for (int k = pick(2, 4); k > 0; --k) AppendUtf8(r, static_cast<char32_t>(pick(0x4E00, 0x9FA5)));
    r += ' ';
    for (int k = pick(2, 8); k > 0; --k) AppendUtf8(r, mixed[pick(0, int(mixed.size()) - 1)]);
    records.push_back(std::move(r));
  }
  for (size_t i = unique; i < lines; ++i) records.push_back(records[pick(0, int(unique) - 1)]);
  std::shuffle(records.begin(), records.end(), random);
  std::string text;
  for (auto& r : records) text += r + "\n";
  return text;
}

// Each run happens in a fresh child process, as a build does in the program: the memory
// it fills is new to the process, so both figures include what touching it costs.
template <typename F>
double MedianMs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    if (const pid_t child = fork(); child == 0) {
      const auto start = Clock::now();
      f();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      (void)!write(pipeFds[1], &ms, sizeof ms);
      _exit(0);
    } else {
      double ms = -1;
      (void)!read(pipeFds[0], &ms, sizeof ms);
      waitpid(child, nullptr, 0);
      times.push_back(ms);
    }
    close(pipeFds[0]);
    close(pipeFds[1]);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
  // A second argument keeps the generated list at that path for other experiments.
  const bool keep = argc > 2;
  const std::filesystem::path file =
      keep ? std::filesystem::path(argv[2])
           : std::filesystem::temp_directory_path() / "tovrani-bench-list.txt";
  // The list is made in a child process, so its making does not count in our peak memory.
  if (const pid_t child = fork(); child == 0) {
    const std::string text = MakeList(lines);
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
  }
  std::printf("list: %zu lines, %.1f MB\n", lines, std::filesystem::file_size(file) / 1e6);

  // Peak memory of the build alone: measured before the timing loops touch anything.
  size_t entries = 0, duplicates = 0;
  {
    const tovrani::PoolBuild build = tovrani::BuildPool(file);
    entries = build.Pool.Entries.size();
    duplicates = build.Duplicates.size();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = usage.ru_maxrss / 1024.0;

  const int runs = 15;
  // Each child keeps what it made until it exits, so only the making is timed, not the
  // freeing (the program keeps its pool too).
  const double readMs = MedianMs(
      runs, [&] { new std::string(tovrani::ReadWholeFile(file, tovrani::kMostListBytes)); });
  const double buildMs = MedianMs(runs, [&] { new tovrani::PoolBuild(tovrani::BuildPool(file)); });

  std::printf("entries: %zu, repeats: %zu\n", entries, duplicates);
  std::printf("(a) read the file:   median %.2f ms over %d fresh processes\n", readMs, runs);
  std::printf("(b) BuildPool:       median %.2f ms over %d fresh processes\n", buildMs, runs);
  std::printf("b/a: %.2f (goal: at most 5)\n", buildMs / readMs);
  std::printf("peak resident memory after one build: %.1f MB (goal: under 150 MB)\n", peakMb);
  if (!keep) std::filesystem::remove(file);
  return 0;
}
