// Start-up: from the start of the process to the settings window's first paint, offscreen,
// against a plain Qt program that shows one empty QWidget, measured in the same run. The
// driver starts this program again for each run (/proc/self/exe --program or --empty, with
// its CLOCK_MONOTONIC time just before the fork); the child builds either tovrani::Program and
// runs it, or a QApplication with one empty QWidget, and reports once the window's first
// paint has been processed. The two kinds of child take turns, after one unmeasured warm-up
// pair, so that whatever else the machine does weighs on both alike.
//
//   bench_startup [runs]   (runs of each program, default 21)
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/Program.h"
#include "core/Settings.h"

namespace {

constexpr int kDefaultRuns = 21;
constexpr double kGoal = 2.0;  // the program may take at most this many times the empty one

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// --- In the child: one start-up ------------------------------------------------------------

// Milliseconds since the parent's time, at main(), once the windows are built, and once the
// first paint is done.
struct Marks {
  std::int64_t startNs = 0;
  double mainMs = 0;
  double builtMs = 0;

  double Since(std::int64_t ns) const { return double(ns - startNs) / 1e6; }
};

// Sees the window's first paint pass through and, once the event loop has finished it (the
// window and all its children painted and flushed), writes the figures and ends the process.
// _exit skips the settings window's close handler, so nothing is written to the program
// folder.
class FirstPaintWatch : public QObject {
 public:
  explicit FirstPaintWatch(const Marks& marks) : marks_(marks) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, [this] { Report(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report() const {
    const double paintedMs = marks_.Since(NowNs());
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%.3f %.3f %.3f\n", marks_.mainMs,
                                     marks_.builtMs, paintedMs);
    const bool written = length > 0 && write(STDOUT_FILENO, line, std::size_t(length)) == length;
    _exit(written ? 0 : 1);
  }

  const Marks& marks_;
  bool seen_ = false;
};

int RunProgram(int argc, char** argv, Marks& marks) {
  tovrani::Program program(argc, argv);
  marks.builtMs = marks.Since(NowNs());
  FirstPaintWatch watch(marks);
  program.Settings().installEventFilter(&watch);
  program.Run();
  return 1;  // only reached when the window closed without painting
}

int RunEmpty(int argc, char** argv, Marks& marks) {
  QApplication app(argc, argv);
  QWidget window;
  marks.builtMs = marks.Since(NowNs());
  FirstPaintWatch watch(marks);
  window.installEventFilter(&watch);
  window.show();
  app.exec();
  return 1;
}

// --- In the parent: the children in turn ---------------------------------------------------

struct Kind {
  const char* flag;
  const char* title;
};

const Kind kKinds[] = {
    {"--program", "Tovrani (tovrani::Program, Run)"},
    {"--empty", "plain Qt, one empty QWidget"},
};

struct Run {
  double mainMs = 0;
  double builtMs = 0;
  double paintedMs = 0;
};

// Reads a descriptor to its end.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, std::size_t(got));
  }
  return text;
}

// Starts one child and returns its figures. What it says on stderr (Qt's warnings, the same
// in every run) goes into `messages` once per distinct line instead of onto the terminal.
std::optional<Run> StartChild(const Kind& kind, std::set<std::string>& messages) {
  std::FILE* errors = std::tmpfile();
  if (errors == nullptr) return std::nullopt;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    std::fclose(errors);
    return std::nullopt;
  }
  const std::string start = std::to_string(NowNs());
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::fclose(errors);
    return std::nullopt;
  }
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(fileno(errors), STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/proc/self/exe", "bench_startup", kind.flag, start.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  const std::string output = ReadAll(pipeEnds[0]);
  close(pipeEnds[0]);
  int status = 0;
  const bool waited = waitpid(pid, &status, 0) == pid;
  lseek(fileno(errors), 0, SEEK_SET);
  std::istringstream errorLines(ReadAll(fileno(errors)));
  std::fclose(errors);
  for (std::string line; std::getline(errorLines, line);) messages.insert(kind.flag + (' ' + line));
  if (!waited) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  Run run;
  std::istringstream fields(output);
  if (!(fields >> run.mainMs >> run.builtMs >> run.paintedMs)) return std::nullopt;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// What the settings file beside the program looks like, to show that the runs leave it alone:
// what to print, and its modification time to compare.
struct FileState {
  std::string Text;
  std::filesystem::file_time_type Written{};

  bool operator==(const FileState&) const = default;
};

FileState SettingsFileState(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return {"absent"};
  const auto size = std::filesystem::file_size(file, error);
  return {"present, " + std::to_string(size) + " bytes",
          std::filesystem::last_write_time(file, error)};
}

int Drive(int runs) {
  std::error_code error;
  const std::filesystem::path settingsFile =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path() /
      tovrani::kSettingsFileName;
  const FileState settingsBefore = SettingsFileState(settingsFile);

  std::printf(
      "Start-up, offscreen: from the process's start (the parent's clock just before fork and "
      "exec)\nto the end of the window's first paint (painted and flushed, back in the event "
      "loop).\n"
      "Tovrani's start-up: QApplication with title and icon; the settings window built, with its "
      "two\npictures, reading %s beside the program (%s) and switching the skin on\n(palette and "
      "style sheet); the stage window created hidden (its fonts chosen, its key hint\nlaid out; "
      "its built-in picture is decoded only when first shown); then the settings\nwindow shown "
      "and centred.\n"
      "Baseline: QApplication and one empty QWidget shown.\n"
      "Both run this same executable: \"to main\" is exec and loading the shared libraries, "
      "\"built\" is\nonce the application and its windows exist, before the first show.\n"
      "%d runs of each, taking turns, after one unmeasured warm-up pair.\n\n",
      tovrani::kSettingsFileName, settingsBefore.Text.c_str(), runs);

  std::vector<Run> results[std::size(kKinds)];
  std::set<std::string> messages;
  for (int round = -1; round < runs; ++round) {
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      const std::optional<Run> run = StartChild(kKinds[k], messages);
      if (!run) {
        std::printf("%s: the child failed\n", kKinds[k].title);
        for (const std::string& message : messages) std::printf("  %s\n", message.c_str());
        return 1;
      }
      if (round >= 0) results[k].push_back(*run);
    }
  }

  std::printf("%-34s %9s %9s %13s %13s\n", "", "to main", "built", "first paint", "first paint");
  std::printf("%-34s %9s %9s %13s %13s\n", "(ms since the process's start)", "median", "median",
              "median", "min");
  double medians[std::size(kKinds)];
  double minima[std::size(kKinds)];
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    std::vector<double> mainMs, builtMs, paintedMs;
    for (const Run& run : results[k]) {
      mainMs.push_back(run.mainMs);
      builtMs.push_back(run.builtMs);
      paintedMs.push_back(run.paintedMs);
    }
    medians[k] = Median(paintedMs);
    minima[k] = Min(paintedMs);
    std::printf("%-34s %9.1f %9.1f %13.1f %13.1f\n", kKinds[k].title, Median(mainMs),
                Median(builtMs), medians[k], minima[k]);
  }
  const double ratio = medians[0] / medians[1];
  std::printf("\nTovrani / empty widget, medians  %.2f   (goal <= %.2f: %s)\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "NOT met");
  std::printf("Tovrani / empty widget, minima   %.2f\n", minima[0] / minima[1]);

  const FileState settingsAfter = SettingsFileState(settingsFile);
  std::printf("\n%s beside the program after the runs: %s (%s)\n", tovrani::kSettingsFileName,
              settingsAfter.Text.c_str(),
              settingsAfter == settingsBefore ? "unchanged" : "CHANGED");
  if (!messages.empty()) {
    std::printf("\nThe children's messages on stderr, each distinct line once:\n");
    for (const std::string& message : messages) std::printf("  %s\n", message.c_str());
  }
  return settingsAfter == settingsBefore ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t mainNs = NowNs();
  if (argc == 3 &&
      (std::strcmp(argv[1], "--program") == 0 || std::strcmp(argv[1], "--empty") == 0)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Marks marks;
    marks.startNs = std::strtoll(argv[2], nullptr, 10);
    marks.mainMs = marks.Since(mainNs);
    int childArgc = 1;  // Qt sees only the program's name, as the program itself would
    return std::strcmp(argv[1], "--program") == 0 ? RunProgram(childArgc, argv, marks)
                                                  : RunEmpty(childArgc, argv, marks);
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  return Drive(runs);
}
