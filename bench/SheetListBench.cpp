// How reading a list as an .xlsx workbook or a .csv file compares with reading the same list
// as a TAB text file.
//
// Makes 100,000 rows (a Chinese name of 2 or 3 characters, one of 40 departments, an
// 11-digit phone number, fixed seed) under a header row 姓名 / 部门 / 手机, and writes them
// as a TAB text file, as a UTF-8 .csv with Excel's byte-order mark, and as an .xlsx
// workbook as Excel lays it out (names and departments as shared strings, phones as
// numbers). Then, each in a fresh child process, times BuildPool on (a) the text file, (b)
// the .csv and (c) the workbook, each with its header recognised, the phone column left
// out and repeats found, and prints each median time and the children's peak resident
// memory beside the text file's, with the ratios.
// Usage: bench_sheet_list [rows [keep-lists-in-folder]]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/CsvRows.h"
#include "core/EntryPool.h"
#include "core/FileReader.h"
#include "core/ListHeader.h"
#include "core/XlsxReader.h"
#include "tests/WorkbookMaker.h"

namespace {

using Clock = std::chrono::steady_clock;

void AppendUtf8(std::string& out, char32_t c) {
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

struct Person {
  std::string Name;
  std::size_t Department;
  std::string Phone;
};

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void MakeLists(std::size_t rows, const std::filesystem::path& folder) {
  std::mt19937 random(20261216);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  std::vector<std::string> departments;
  const char32_t kinds[] = {U'部', U'组', U'室', U'科'};
  for (int i = 0; i < 40; ++i) {
    std::string d;
    for (int k = 0; k < 2; ++k) AppendUtf8(d, static_cast<char32_t>(pick(0x4E00, 0x9FA5)));
    AppendUtf8(d, kinds[i % 4]);
    departments.push_back(d);
  }
  std::vector<Person> people;
  for (std::size_t i = 0; i < rows; ++i) {
    Person p;
    for (int k = pick(2, 3); k > 0; --k)
      AppendUtf8(p.Name, static_cast<char32_t>(pick(0x4E00, 0x9FA5)));
    p.Department = static_cast<std::size_t>(pick(0, 39));
    p.Phone = "13" + std::to_string(pick(100000000, 999999999));
    people.push_back(std::move(p));
  }

  std::string text = "姓名\t部门\t手机\n", csv = "\xEF\xBB\xBF姓名,部门,手机\r\n";
  for (const Person& p : people) {
    text += p.Name + '\t' + departments[p.Department] + '\t' + p.Phone + '\n';
    csv += p.Name + ',' + departments[p.Department] + ',' + p.Phone + "\r\n";
  }
  WriteFile(folder / "list.txt", text);
  WriteFile(folder / "list.csv", csv);

  // Shared strings in order of first use, as Excel writes them.
  std::vector<std::string> strings = {"<t>姓名</t>", "<t>部门</t>", "<t>手机</t>"};
  std::vector<std::size_t> departmentIndex(departments.size(), 0);
  std::string sheet =
      "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Person& p = people[i];
    const std::string r = std::to_string(i + 2);
    const std::size_t name = strings.size();
    strings.push_back("<t>" + p.Name + "</t>");
    if (departmentIndex[p.Department] == 0) {
      departmentIndex[p.Department] = strings.size();
      strings.push_back("<t>" + departments[p.Department] + "</t>");
    }
    sheet += "<row r=\"" + r + "\" spans=\"1:3\"><c r=\"A" + r + "\" t=\"s\"><v>" +
             std::to_string(name) + "</v></c><c r=\"B" + r + "\" t=\"s\"><v>" +
             std::to_string(departmentIndex[p.Department]) + "</v></c><c r=\"C" + r +
             "\" s=\"1\"><v>" + p.Phone + "</v></c></row>";
  }
  WriteFile(folder / "list.xlsx", tovrani::MakeWorkbook(sheet, strings));
}

struct Figures {
  double Ms = 0;
  double PeakMb = 0;
  std::size_t Entries = 0;
};

// Each run in a fresh child, which keeps what it made until it exits (the program keeps
// its pool too); the child's peak resident memory comes from wait4.
Figures Measure(int runs, const std::function<std::size_t()>& work) {
  std::vector<double> times;
  Figures figures;
  for (int i = 0; i < runs; ++i) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
      const auto start = Clock::now();
      const std::size_t entries = work();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      const double message[2] = {ms, double(entries)};
      (void)!write(pipeFds[1], message, sizeof message);
      _exit(0);
    }
    double message[2] = {-1, 0};
    (void)!read(pipeFds[0], message, sizeof message);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(pipeFds[0]);
    close(pipeFds[1]);
    times.push_back(message[0]);
    figures.Entries = std::size_t(message[1]);
    figures.PeakMb = std::max(figures.PeakMb, usage.ru_maxrss / 1024.0);
  }
  std::sort(times.begin(), times.end());
  figures.Ms = times[times.size() / 2];
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100'000;
  // A second argument keeps the lists in that folder for other experiments.
  const bool keep = argc > 2;
  const std::filesystem::path folder =
      keep ? std::filesystem::path(argv[2])
           : std::filesystem::temp_directory_path() /
                 ("tovrani-sheet-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The lists are made in a child, so that their making is in no measurement.
  if (const pid_t child = fork(); child == 0) {
    MakeLists(rows, folder);
    _exit(0);
  } else {
    waitpid(child, nullptr, 0);
  }
  for (const char* name : {"list.txt", "list.csv", "list.xlsx"})
    std::printf("%-10s %6.2f MB\n", name, std::filesystem::file_size(folder / name) / 1e6);

  const int runs = 11;
  const Figures idle = Measure(runs, [] { return std::size_t{0}; });
  const Figures text = Measure(runs, [&] {
    return (new tovrani::PoolBuild(tovrani::BuildPool(folder / "list.txt")))->Pool.Entries.size();
  });
  const Figures csv = Measure(runs, [&] {
    return (new tovrani::PoolBuild(tovrani::BuildPool(folder / "list.csv")))->Pool.Entries.size();
  });
  const Figures xlsx = Measure(runs, [&] {
    return (new tovrani::PoolBuild(tovrani::BuildPool(folder / "list.xlsx")))->Pool.Entries.size();
  });
  if (!keep) std::filesystem::remove_all(folder);

  std::printf(
      "%zu rows; median of %d fresh processes; peak = the largest ru_maxrss of them "
      "(an idle child: %.1f MB)\n",
      rows, runs, idle.PeakMb);
  std::printf("%-34s %9s %7s %9s %7s %8s\n", "", "time", "ratio", "peak", "ratio", "entries");
  const auto line = [&](const char* what, const Figures& f) {
    std::printf("%-34s %6.1f ms %6.2fx %6.1f MB %6.2fx %8zu\n", what, f.Ms, f.Ms / text.Ms,
                f.PeakMb, f.PeakMb / text.PeakMb, f.Entries);
  };
  line("(a) TAB text file, BuildPool", text);
  line("(b) .csv, BuildPool", csv);
  line("(c) .xlsx, BuildPool", xlsx);
  std::printf("goal for (c): time within 4x and peak memory within 3x of (a)\n");
  return 0;
}
