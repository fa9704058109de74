// Loading a phone-sized photo (6000 × 4000 JPEG) as the background of a 1920 × 1080 stage:
// our LoadPicture (Qt's scaled decode, with the checks for size, scans and damage around it)
// against Qt loading the whole picture and scaling it down, and against a plain QImageReader
// asked for the same size. Each method runs in a child process of
// its own (this program started again with --method), so that its peak memory is its own.
//
//   bench_background [runs]   (timed runs per child, default 3; each method gets five children
//                             in turn, and the times shown are medians of all their runs)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PictureLoader.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kQuality = 90;
const QSize kStage(1920, 1080);
constexpr int kRounds = 5;  // children per method

// Smooth gradients (a few slow waves across the frame) plus noise, with a fixed seed: it
// compresses about as a photo does, a few bits a pixel at quality 90.
bool WritePhotoLikeJpeg(const std::string& path) {
  constexpr double kTau = 2 * std::numbers::pi;
  std::vector<double> waveX(kWidth), waveY(kHeight), waveXY(kWidth + kHeight);
  for (int x = 0; x < kWidth; ++x) waveX[std::size_t(x)] = std::sin(x * kTau / 1700 + 0.5);
  for (int y = 0; y < kHeight; ++y) waveY[std::size_t(y)] = std::cos(y * kTau / 1300);
  for (int i = 0; i < kWidth + kHeight; ++i) waveXY[std::size_t(i)] = std::sin(i * kTau / 2100);
  std::mt19937 random(20240601);
  std::normal_distribution<double> noise(0.0, 6.0);
  const auto sample = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };

  QImage photo(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const double wx = waveX[std::size_t(x)], wy = waveY[std::size_t(y)];
      const double wxy = waveXY[std::size_t(x + y)];
      const int red = sample(128 + 60 * wx + 45 * wy + noise(random));
      const int green = sample(120 + 70 * wxy + 20 * wx + noise(random));
      const int blue = sample(110 + 50 * wy * wx + 40 * wxy + noise(random));
      row[x] = qRgb(red, green, blue);
    }
  }
  QImageWriter writer(QString::fromStdString(path), "jpeg");
  writer.setQuality(kQuality);
  return writer.write(photo);
}

// --- In the child: one method, timed -------------------------------------------------------

QImage LoadOurs(const QString& file) { return tovrani::LoadPicture(file, kStage); }

QImage LoadWholeThenScale(const QString& file) {
  QImage image;
  if (!image.load(file)) return {};
  return image.scaled(kStage, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QImage LoadQtScaled(const QString& file) {
  QImageReader reader(file);
  reader.setScaledSize(reader.size().scaled(kStage, Qt::KeepAspectRatioByExpanding));
  return reader.read();
}

struct Method {
  const char* key;
  const char* title;
  QImage (*load)(const QString&);
};

const Method kMethods[] = {
    {"idle", "idle: Qt started, nothing loaded", nullptr},
    {"a", "a  LoadPicture (Qt's reader, checked)", LoadOurs},
    {"b", "b  QImage::load, then smooth scale", LoadWholeThenScale},
    {"c", "c  plain QImageReader, scaled size", LoadQtScaled},
};

const Method* FindMethod(const std::string& key) {
  for (const Method& m : kMethods) {
    if (key == m.key) return &m;
  }
  return nullptr;
}

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Prints "width height wall cpu wall cpu …" for the parent: the output size, then the wall
// and processor milliseconds of each timed run.
int RunChild(int argc, char** argv, const Method& method, const QString& file, int runs) {
  QCoreApplication app(argc, argv);  // Qt's image plugins are found through it
  if (method.load == nullptr) {
    std::printf("0 0\n");
    return 0;
  }
  QSize size;
  std::string times;
  for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches and is not counted
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    const QImage image = method.load(file);
    const double cpu = CpuMs() - cpuStart;
    const auto stop = std::chrono::steady_clock::now();
    if (image.isNull()) {
      std::fprintf(stderr, "%s: no picture\n", method.key);
      return 1;
    }
    size = image.size();
    if (run > 0) {
      const double wall = std::chrono::duration<double, std::milli>(stop - start).count();
      times += ' ' + std::to_string(wall) + ' ' + std::to_string(cpu);
    }
  }
  std::printf("%d %d%s\n", size.width(), size.height(), times.c_str());
  return 0;
}

// --- In the parent: one child per method ---------------------------------------------------

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  std::vector<double> wallMs;
  std::vector<double> cpuMs;
  int width = 0;
  int height = 0;
  double peakMb = 0;  // the largest of the method's children

  double Wall() const { return Median(wallMs); }
  double Cpu() const { return Median(cpuMs); }
};

// Starts this program again for one method; adds its times and peak memory to `figures`.
bool RunMethod(const Method& method, const std::string& file, int runs, Figures& figures) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const std::string runText = std::to_string(runs);
    execl("/proc/self/exe", "bench_background", "--method", method.key, file.c_str(),
          runText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, std::size_t(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  figures.peakMb = std::max(figures.peakMb, double(usage.ru_maxrss) / 1024.0);  // KiB on Linux
  std::istringstream fields(output);
  if (!(fields >> figures.width >> figures.height)) return false;
  for (double wall, cpu; fields >> wall >> cpu;) {
    figures.wallMs.push_back(wall);
    figures.cpuMs.push_back(cpu);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 5 && std::strcmp(argv[1], "--method") == 0) {
    const Method* method = FindMethod(argv[2]);
    if (method == nullptr) return 2;
    return RunChild(argc, argv, *method, QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  QTemporaryDir folder;
  const std::string file = folder.filePath(QStringLiteral("photo.jpg")).toStdString();
  if (!folder.isValid() || !WritePhotoLikeJpeg(file)) {
    std::fprintf(stderr, "cannot write the test picture in %s\n", file.c_str());
    return 1;
  }
  struct stat info {};
  stat(file.c_str(), &info);
  std::printf(
      "A %d × %d photo-like JPEG (quality %d, %.1f MB) as the background of a %d × %d stage.\n"
      "Times: medians of %d runs per method (%d children of %d runs, after a warm-up run each),\n"
      "as wall-clock time and as processor time (which other programs on the machine disturb\n"
      "less). Peak memory: the largest ru_maxrss of the method's children.\n\n",
      kWidth, kHeight, kQuality, double(info.st_size) / (1024 * 1024), kStage.width(),
      kStage.height(), kRounds * runs, kRounds, runs);
  std::printf("%-38s %12s %10s %10s %10s %11s\n", "method", "output", "wall (ms)", "cpu (ms)",
              "peak (MB)", "above idle");

  // Rounds in turn, so that whatever else the machine is doing weighs on every method alike.
  Figures results[std::size(kMethods)];
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 0; i < std::size(kMethods); ++i) {
      if (!RunMethod(kMethods[i], file, runs, results[i])) {
        std::printf("%s: failed\n", kMethods[i].title);
        return 1;
      }
    }
  }
  for (std::size_t i = 0; i < std::size(kMethods); ++i) {
    const Figures& f = results[i];
    const std::string output =
        kMethods[i].load ? std::to_string(f.width) + " x " + std::to_string(f.height) : "-";
    std::printf("%-38s %12s %10.1f %10.1f %10.1f %11.1f\n", kMethods[i].title, output.c_str(),
                f.Wall(), f.Cpu(), f.peakMb, f.peakMb - results[0].peakMb);
  }

  const Figures &idle = results[0], &a = results[1], &b = results[2], &c = results[3];
  const auto above = [&idle](const Figures& f) { return f.peakMb - idle.peakMb; };
  std::printf("\n%-8s %6s %6s %6s %12s   %s\n", "ratio", "wall", "cpu", "peak", "above idle",
              "goal");
  std::printf("%-8s %6.2f %6.2f %6.2f %12.2f   %s\n", "a / b", a.Wall() / b.Wall(),
              a.Cpu() / b.Cpu(), a.peakMb / b.peakMb, above(a) / above(b),
              "time <= 0.70, peak <= 0.35");
  std::printf("%-8s %6.2f %6.2f %6.2f %12.2f   %s\n", "a / c", a.Wall() / c.Wall(),
              a.Cpu() / c.Cpu(), a.peakMb / c.peakMb, above(a) / above(c),
              "(what the checks around the reader cost)");
  return 0;
}
