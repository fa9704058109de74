// How long one tick of the roll takes on the stage: a new name from the draw engine, and
// the repaint that puts it over the picture, offscreen at 1920x1080 and 3840x2160.
//
// The pool holds 2000 names of 2 to 4 common Chinese characters (fixed seed). For each size
// the stage is shown and left standing for three seconds (as before the first Space in the
// hall, while it renders the glyphs of the list's names), a roll started, and every tick timed as
// RollTick() plus the repaint it asks for, done at once: the window's pending update request is
// sent, as the event loop would send it, so what is painted is what the tick invalidated (the
// name's old and new ink, with the picture under it), no more. The baseline is the same tick drawn
// the plain way: QPainter::drawText of the same name into a widget of the label's size over the
// same picture. A tick whose character the stage had not rendered yet renders its glyph too, so
// ticks that show a character for the first time in the roll are reported apart.
// A repaint of the whole picture per tick is timed too, for scale.
//
// Then the winner's moment: the stage stops on a winner and the moment plays by its own timer
// in the event loop until it ends; the processor time the process spent meanwhile (std::clock,
// all threads), per second of the moment, is its cost. Goal: under 10% of one core at
// 1920x1080. The baseline is the same stage standing still for as long. Resident memory
// (VmRSS) is printed at the end.
// Usage: bench_stage_tick [ticks]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchStage.h"
#include "bench/ChineseNames.h"
#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

using bench::kDepartments;
using bench::kGiven;
using bench::kSurnames;
using bench::Pick;

using Clock = std::chrono::steady_clock;

constexpr size_t kNames = 2000;

// Names of 2 to 4 characters: a surname of one or two, then one or two given characters.
EntryPool MakePool() {
  RandomSource random(20261215);
  EntryPool pool;
  pool.Encoding = TextEncoding::Utf8;
  while (pool.Entries.size() < kNames) {
    std::string name = Pick(random, kSurnames);
    for (uint32_t k = 1 + random.Next(2); k > 0; --k) name += Pick(random, kGiven);
    pool.Entries.push_back({name, Pick(random, kDepartments)});
  }
  pool.Drawn.assign(pool.Entries.size(), false);
  return pool;
}

// The plain way to show a name: the text engine draws it on every paint.
class PlainNameWidget : public QWidget {
 public:
  PlainNameWidget(QWidget* parent, const QFont& font) : QWidget(parent), font_(font) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void SetText(const QString& text) {
    text_ = text;
    update();
  }
  QString Text() const { return text_; }
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++Paints;
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(QColor(0xFF, 0xFF, 0x00));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
  }

 private:
  QFont font_;
  QString text_;
};

// Counts the paints a widget really gets, so a figure is never the cost of painting nothing.
class PaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

struct Figures {
  double Median = 0, P90 = 0, Max = 0;
};

Figures FiguresOf(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  return {at(0.5), at(0.9), ms.back()};
}

// Times `tick` `count` times; returns the milliseconds of each.
std::vector<double> Time(int count, const std::function<void()>& tick) {
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    tick();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

void PrintRow(const char* screen, const char* what, const Figures& f) {
  std::printf("  %-10s %-44s %8.3f %8.3f %8.3f\n", screen, what, f.Median, f.P90, f.Max);
}

struct SizeResult {
  Figures Tick, PlainTick;
};

// Splits the timed ticks by whether their name brought a character not shown before.
struct Split {
  std::vector<double> Known, New;
};

// How long the shown stage waits before the roll starts, in milliseconds.
constexpr qint64 kWaitBeforeRollMs = 3000;

SizeResult MeasureAt(QSize screen, int ticks) {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", screen.width(), screen.height());
  SetScreenSizeForTests(screen);
  const StageLayout layout = LayoutForScreen(screen);

  EntryPool pool = MakePool();
  DrawEngine engine(pool, 0);
  Evening evening;
  StageWindow stage(pool, engine, evening);
  stage.show();
  QApplication::processEvents();
  PaintCounter labelPaints, picturePaints;
  stage.NameLabel->installEventFilter(&labelPaints);
  stage.Picture->installEventFilter(&picturePaints);

  // The same picture, already scaled, under a name drawn by drawText; the same pool and
  // engine, so the same names in the same order.
  EntryPool plainPool = MakePool();
  DrawEngine plainEngine(plainPool, 0);
  QWidget plain;
  plain.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  plain.resize(screen);
  auto* plainPicture = new StagePicture(&plain);
  plainPicture->setGeometry(QRect(QPoint(0, 0), screen));
  plainPicture->SetPicture(stage.Picture->Picture());
  auto* plainName = new PlainNameWidget(&plain, FontOf(QStringLiteral("华文行楷"), 173));
  plainName->setGeometry(layout.Name);
  plain.show();
  plainPicture->PrepareScaled();
  QApplication::processEvents();

  // As in the hall, the stage stands a moment before the first Space; meanwhile it renders
  // the glyphs of the list's names a little at a time.
  QElapsedTimer waiting;
  waiting.start();
  while (waiting.elapsed() < kWaitBeforeRollMs) QApplication::processEvents();

  stage.DrawPressed();
  plainEngine.ToggleDraw();
  auto plainNext = [&] {
    const Entry* entry = plainEngine.Tick();
    plainName->SetText(DecodeText(entry->Name, plainPool.Encoding));
  };

  // Runs `tick` `ticks` times and splits the times by `shown()`'s new characters.
  auto timeSplit = [&](const std::function<void()>& tick, const std::function<QString()>& shown) {
    Split split;
    QSet<QChar> seen;
    for (int i = 0; i < ticks; ++i) {
      const auto start = Clock::now();
      tick();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      bool fresh = false;
      for (QChar c : shown()) {
        if (seen.contains(c)) continue;
        seen.insert(c);
        fresh = true;
      }
      (fresh ? split.New : split.Known).push_back(ms);
    }
    return split;
  };

  labelPaints.Paints = picturePaints.Paints = 0;
  const Split stageTicks = timeSplit(
      [&] {
        stage.RollTick();
        QCoreApplication::sendPostedEvents(&stage, QEvent::UpdateRequest);
      },
      [&] { return stage.NameLabel->Text(); });
  const int labelPainted = labelPaints.Paints, picturePainted = picturePaints.Paints;
  plainName->Paints = 0;
  const Split plainTicks = timeSplit(
      [&] {
        plainNext();
        QCoreApplication::sendPostedEvents(&plain, QEvent::UpdateRequest);
      },
      [&] { return plainName->Text(); });
  const int plainPainted = plainName->Paints;

  // The stage window itself has nothing to paint, and its own repaint() reaches no child
  // here; the picture's repaint brings the labels standing on it along.
  const Figures wholeStage = FiguresOf(Time(ticks, [&] {
    stage.RollTick();
    stage.Picture->repaint();
  }));
  const Figures wholePlain = FiguresOf(Time(ticks, [&] {
    plainNext();
    plainPicture->repaint();
  }));

  const Figures tick = FiguresOf(stageTicks.Known);
  const Figures plainTick = FiguresOf(plainTicks.Known);
  auto label = [](const char* what, size_t count) {
    char text[64];
    std::snprintf(text, sizeof text, "%s (%zu ticks)", what, count);
    return std::string(text);
  };
  const size_t known = stageTicks.Known.size(), fresh = stageTicks.New.size();
  PrintRow(size, label("stage, drawn characters", known).c_str(), tick);
  PrintRow(size, label("stage, a new character", fresh).c_str(), FiguresOf(stageTicks.New));
  PrintRow(size, label("plain, drawn characters", known).c_str(), plainTick);
  PrintRow(size, label("plain, a new character", fresh).c_str(), FiguresOf(plainTicks.New));
  PrintRow(size, "stage, whole picture repainted", wholeStage);
  PrintRow(size, "plain, whole picture repainted", wholePlain);
  std::printf("  %-10s painted: name label %d, picture under it %d, plain name %d, of %d ticks\n",
              size, labelPainted, picturePainted, plainPainted, ticks);

  // The scaled picture is private to the stage, so whether a tick rescales it can only be
  // told by time: one rescale at this size, against the ticks above.
  stage.Picture->SetPicture(stage.Picture->Picture());
  const auto start = Clock::now();
  stage.Picture->PrepareScaled();
  const double rescaleMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::printf("  %-10s one rescale of the picture takes %.1f ms, %.0fx a tick's median\n", size,
              rescaleMs, tick.Median > 0 ? rescaleMs / tick.Median : 0.0);

  stage.close();
  plain.close();
  return {tick, plainTick};
}

// Processor time of the whole process in milliseconds, while the event loop runs for
// `ms` milliseconds or until `done` says so.
double ProcessorMsWhile(int ms, const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(10);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  const std::clock_t start = std::clock();
  loop.exec();
  return 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// The winner's moment at this size; returns its share of one core, in percent.
double MeasureMomentAt(QSize screen) {
  char size[32];
  std::snprintf(size, sizeof size, "%dx%d", screen.width(), screen.height());
  EntryPool pool = MakePool();
  BenchStage bench(pool, screen, 1000);
  StageWindow& stage = bench.Stage;
  PaintCounter framePaints;
  stage.Celebration->installEventFilter(&framePaints);

  stage.DrawPressed();
  for (int i = 0; i < 10; ++i) stage.RollTick();
  QApplication::processEvents();
  const double lengthMs = StageCelebration::kLengthMs;
  const double still = ProcessorMsWhile(static_cast<int>(lengthMs), [] { return false; });

  QElapsedTimer played;
  stage.DrawPressed();  // the stop: the moment starts
  played.start();
  const double moment = ProcessorMsWhile(static_cast<int>(lengthMs) + 500,
                                         [&] { return !stage.Celebration->Playing(); });
  const double seconds = static_cast<double>(played.elapsed()) / 1000.0;
  const double share = 100.0 * moment / 1000.0 / seconds;
  std::printf(
      "  %-10s winner's moment: %.2f s, %d frames painted, %.0f ms of processor time: %.1f%% of "
      "one core (standing still: %.1f%%)\n",
      size, seconds, framePaints.Paints, moment, share, 100.0 * still / lengthMs);
  return share;
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace tovrani;
  const int ticks = std::max(argc > 1 ? std::atoi(argv[1]) : 800, 10);

  std::printf("Stage tick, offscreen, %zu names, %d ticks per size; milliseconds\n", kNames, ticks);
  std::printf("  %-10s %-44s %8s %8s %8s\n", "screen", "timed: tick = next name + repaint",
              "median", "p90", "max");
  bool met = true;
  std::vector<std::string> summary;
  for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
    const SizeResult r = MeasureAt(screen, ticks);
    char line[200];
    std::snprintf(line, sizeof line,
                  "  %dx%d: tick median %.3f ms, p90 %.3f ms; drawText baseline %.3f / %.3f ms; "
                  "baseline/stage %.1fx",
                  screen.width(), screen.height(), r.Tick.Median, r.Tick.P90, r.PlainTick.Median,
                  r.PlainTick.P90, r.Tick.Median > 0 ? r.PlainTick.Median / r.Tick.Median : 0.0);
    summary.push_back(line);
    met = met && r.Tick.P90 <= 0.5;
  }
  std::printf("The winner's moment (goal: under 10%% of one core at 1920x1080):\n");
  const double momentShare = MeasureMomentAt(QSize(1920, 1080));
  MeasureMomentAt(QSize(3840, 2160));
  SetScreenSizeForTests(std::nullopt);
  std::printf("Ticks whose characters the stage has drawn before:\n");
  for (const std::string& line : summary) std::printf("%s\n", line.c_str());
  std::printf("Goal, such a tick's p90 at most 0.5 ms at both sizes: %s\n",
              met ? "met" : "NOT met");
  std::printf("Goal, the winner's moment under 10%% of one core at 1920x1080: %.1f%%, %s\n",
              momentShare, momentShare < 10 ? "met" : "NOT met");
  std::printf("Resident memory at the end: %.0f MB\n", ResidentMb());
  return 0;
}
