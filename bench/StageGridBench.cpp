// How much a tick of a batch's roll costs on the stage's grid: 10, 25 and 50 names rolling
// at once over the picture, offscreen at 1920x1080 and 3840x2160, over 20,000 Chinese names
// of 2 to 4 common characters (fixed seed).
//
// For each size the program runs itself once more (a process per size, so that one size's
// memory does not count for the next). The stage is built as the stage window builds it:
// the picture, the winner's moment's layer, the prize's plaque and the grid over them. The
// grid first renders the glyphs of the list's names (as the stage does while it stands before
// the first press), then for each count:
//   - each tick is timed as new names and remarks set in all cells plus the repaint they ask
//     for, done at once (the window's pending update request is sent, as the event loop
//     would send it). The remarks are hidden while rolling, as on the stage; the same ticks
//     with the remarks rolling too are timed apart;
//   - the roll is then driven by a timer at 20 ticks a second in the event loop for a few
//     seconds, and the processor time of the whole process (std::clock) per second is its
//     cost, beside the same stage standing still for as long.
// Baselines in the same run: the single name's tick (a StageLabel of 173 pixels, one name and
// its repaint), and the plain way to draw the batch: QPainter::drawText of the same names in
// the same cells, repainting the grid's area on every tick.
// Then the winner's moment plays behind a single name, the stopped grid of fifty and a page
// of sixty of the roll of honour (its processor time while it plays, the median of three
// moments, beside the stage standing still), each the way the stage draws it now and the old
// way as the baseline (tiles of 16 pixels at every size, the pieces drawn straight onto the
// stage over the picture's own repaint in every repaint, the grid's lines and bands drawn
// whole through the paint's clip). Peak resident
// memory (VmHWM) of each size's process is printed at its end.
// Goals: a 50-name tick's p90 at most 4 ms at 1920x1080 and 8 ms at 3840x2160; rolling 25
// names at most 15% of one core at 1920x1080; the winner's moment behind fifty names or the
// roll of honour at most 12% of one core at 3840x2160; peak resident memory under 200 MB at
// 1920x1080 and 300 MB at 3840x2160.
// Usage: bench_stage_grid [ticks]           (both sizes, a process each)
//        bench_stage_grid W H [ticks]       (one size, in this process)
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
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
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageCelebration.h"
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageLabel.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StagePicture.h"
#include "ui/stage/StagePlaque.h"

namespace tovrani {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kNames = 20000;
constexpr int kRollSeconds = 3;

using bench::kDepartments;
using bench::kGiven;
using bench::kSurnames;
using bench::Pick;

struct Name {
  QString Text, Remark;
};

std::vector<Name> MakeNames() {
  RandomSource random(20261217);
  std::vector<Name> names;
  names.reserve(kNames);
  while (names.size() < kNames) {
    std::string name = Pick(random, kSurnames);
    for (uint32_t k = 1 + random.Next(2); k > 0; --k) name += Pick(random, kGiven);
    names.push_back({QString::fromStdString(name), QString::fromUtf8(Pick(random, kDepartments))});
  }
  return names;
}

// The plain way to show a batch: the text engine draws every name on every paint.
class PlainGrid : public QWidget {
 public:
  explicit PlainGrid(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  void SetLayout(const GridLayout& layout) {
    layout_ = layout;
    names_.assign(static_cast<std::size_t>(layout.Cells.size()), {});
    nameFont_ = FontOf(QStringLiteral("华文行楷"), layout.NamePixelSize);
  }
  void SetCell(int i, const QString& name) {
    names_[static_cast<std::size_t>(i)] = name;
    update(layout_.Cells[i].Name);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(nameFont_);
    painter.setPen(StageGrid::kNameColour);
    for (qsizetype i = 0; i < layout_.Cells.size(); ++i)
      painter.drawText(layout_.Cells[i].Name, Qt::AlignCenter | Qt::TextSingleLine,
                       names_[static_cast<std::size_t>(i)]);
  }

 private:
  GridLayout layout_;
  QFont nameFont_;
  std::vector<QString> names_;
};

struct Figures {
  double Median = 0, P90 = 0, Max = 0;
};

Figures FiguresOf(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) {
    return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  return {at(0.5), at(0.9), ms.back()};
}

std::vector<double> Time(int count, const std::function<void()>& tick) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    tick();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return ms;
}

// Share of one core, in percent, that the process spends while the event loop runs for
// `seconds`, `tick` called by a timer at 20 ticks a second (none: standing still).
double CoreShareWhile(int seconds, const std::function<void()>& tick) {
  QEventLoop loop;
  QTimer roll;
  roll.setInterval(50);
  roll.setTimerType(Qt::PreciseTimer);
  if (tick) QObject::connect(&roll, &QTimer::timeout, &loop, tick);
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  QElapsedTimer wall;
  wall.start();
  const std::clock_t start = std::clock();
  if (tick) roll.start();
  loop.exec();
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  return 100.0 * cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
}

void PrintRow(const char* what, const Figures& f) {
  std::printf("    %-52s %8.3f %8.3f %8.3f\n", what, f.Median, f.P90, f.Max);
}

int MeasureAt(QSize screen, int ticks) {
  SetScreenSizeForTests(screen);
  const std::vector<Name> names = MakeNames();
  RandomSource random(7);
  auto next = [&]() -> const Name& { return names[random.Next(kNames)]; };

  // The stage's layers, as the stage window stacks them.
  QWidget stage;
  stage.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  stage.resize(screen);
  auto* picture = new StagePicture(&stage);
  picture->setGeometry(QRect(QPoint(0, 0), screen));
  picture->SetBuiltInPicture(BuiltInPictureFor(screen), screen);
  auto* celebration = new StageCelebration(&stage);
  celebration->SetPicture(picture);
  celebration->setGeometry(QRect(QPoint(0, 0), screen));
  auto* plaque = new StagePlaque(&stage);
  plaque->setGeometry(PlaqueBandFor(screen));
  plaque->SetTitle(QStringLiteral("三等奖"));
  plaque->SetProgress(QStringLiteral("第 2 批 · 20 / 30"));
  auto* grid = new StageGrid(&stage);
  grid->setGeometry(QRect(QPoint(0, 0), screen));
  auto* single =
      new StageLabel(&stage, FontOf(QStringLiteral("华文行楷"), 173), QColor(255, 255, 0));
  single->setGeometry(LayoutForScreen(screen).Name);
  single->hide();
  auto* plain = new PlainGrid(&stage);
  plain->setGeometry(QRect(QPoint(0, 0), screen));
  plain->hide();
  stage.show();
  picture->PrepareScaled();
  QApplication::processEvents();
  auto repaint = [&] { QCoreApplication::sendPostedEvents(&stage, QEvent::UpdateRequest); };

  std::printf("%dx%d, %zu names, %d ticks per row; milliseconds\n", screen.width(), screen.height(),
              kNames, ticks);
  std::printf("    %-52s %8s %8s %8s\n", "timed: tick = names set + repaint", "median", "p90",
              "max");

  // The single name's tick first, as the baseline.
  grid->hide();
  single->show();
  QApplication::processEvents();
  for (int i = 0; i < 200; ++i) single->Prepare(next().Text);
  const Figures singleTick = FiguresOf(Time(ticks, [&] {
    single->SetText(next().Text);
    repaint();
  }));
  PrintRow("single name (StageLabel, 173 px)", singleTick);
  single->hide();
  grid->show();
  QApplication::processEvents();

  bool met = true;
  for (const int count : {10, 25, 50}) {
    grid->SetCount(count);
    grid->SetRemarksShown(false);
    // As the stage does before the first press: the names' glyphs, a little at a time.
    QElapsedTimer warming;
    warming.start();
    for (std::size_t i = 0; i < kNames && warming.elapsed() < 3000; ++i)
      grid->Prepare(names[i].Text, names[i].Remark);
    QApplication::processEvents();
    auto tick = [&] {
      for (int i = 0; i < count; ++i) {
        const Name& name = next();
        grid->SetCell(i, name.Text, name.Remark);
      }
    };
    std::vector<double> composing, painting, processor;
    const Figures rolling = FiguresOf(Time(ticks, [&] {
      const std::clock_t cpu = std::clock();
      const auto start = Clock::now();
      tick();
      const auto set = Clock::now();
      repaint();
      processor.push_back(1000.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
      composing.push_back(std::chrono::duration<double, std::milli>(set - start).count());
      painting.push_back(std::chrono::duration<double, std::milli>(Clock::now() - set).count());
    }));
    grid->SetRemarksShown(true);
    const Figures withRemarks = FiguresOf(Time(ticks, [&] {
      tick();
      repaint();
    }));
    grid->SetRemarksShown(false);

    grid->hide();
    plain->SetLayout(grid->Layout());
    plain->show();
    QApplication::processEvents();
    const Figures plainTick = FiguresOf(Time(ticks, [&] {
      for (int i = 0; i < count; ++i) plain->SetCell(i, next().Text);
      repaint();
    }));
    plain->hide();
    grid->show();
    QApplication::processEvents();

    const double still = CoreShareWhile(kRollSeconds, nullptr);
    const double rollingShare = CoreShareWhile(kRollSeconds, tick);

    char what[96];
    std::snprintf(what, sizeof what, "%d names, remarks hidden (the stage's roll)", count);
    PrintRow(what, rolling);
    PrintRow("  of which the names laid out and composed", FiguresOf(composing));
    PrintRow("  of which the repaint", FiguresOf(painting));
    PrintRow("  processor time of the tick (all threads)", FiguresOf(processor));
    std::snprintf(what, sizeof what, "%d names with their remarks", count);
    PrintRow(what, withRemarks);
    std::snprintf(what, sizeof what, "%d names, plain drawText (baseline)", count);
    PrintRow(what, plainTick);
    std::printf(
        "    %d names at %d px: rolling at 20 ticks a second takes %.1f%% of one core "
        "(standing still %.1f%%); p90 %.1fx the single name's, drawText/grid median %.1fx\n",
        count, grid->Layout().NamePixelSize, rollingShare, still,
        singleTick.P90 > 0 ? rolling.P90 / singleTick.P90 : 0.0,
        rolling.Median > 0 ? plainTick.Median / rolling.Median : 0.0);
    const bool big = screen.width() > 1920;
    if (count == 50) {
      const double goal = big ? 8 : 4;
      std::printf("    goal, 50 names' tick p90 at most %.0f ms: %.3f ms, %s\n", goal, rolling.P90,
                  rolling.P90 <= goal ? "met" : "NOT met");
      met = met && rolling.P90 <= goal;
    }
    if (count == 25 && !big) {
      std::printf("    goal, rolling 25 names at most 15%% of one core: %.1f%%, %s\n", rollingShare,
                  rollingShare <= 15 ? "met" : "NOT met");
      met = met && rollingShare <= 15;
    }
  }
  // The winner's moment behind a single name, the stopped grid of fifty with its remarks and
  // a page of the roll of honour: the moment's layer repaints where its pieces fly, and the
  // names over it with them. Each beside the old way, in this run.
  {
    auto momentShare = [&](bool old) {
      celebration->SetFixedTileForBaseline(old ? 16 : 0);
      grid->SetWholeLinesForBaseline(old);
      QApplication::processEvents();
      // The median of three moments: one alone moved by a third with what else the machine
      // did at the time.
      std::vector<double> shares;
      for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        celebration->Start(0);
        const double share = CoreShareWhile(2, [&] { celebration->Advance(clock.elapsed()); });
        // The moment plays for part of the two seconds: its share while it plays.
        shares.push_back(share * 2 / (StageCelebration::kLengthMs / 1000.0));
      }
      std::sort(shares.begin(), shares.end());
      return shares[1];
    };
    auto row = [&](const char* what, bool goal) {
      const double before = momentShare(true), after = momentShare(false);
      std::printf(
          "    the winner's moment behind %-28s %5.1f%% of one core (old way %5.1f%%, %.1fx)\n",
          what, after, before, after > 0 ? before / after : 0.0);
      if (goal && screen.width() > 1920) {
        std::printf("    goal, at most 12%% of one core: %.1f%%, %s\n", after,
                    after <= 12 ? "met" : "NOT met");
        met = met && after <= 12;
      }
    };
    grid->hide();
    single->SetText(QStringLiteral("林晓明"));
    single->show();
    row("a single name:", false);
    single->hide();
    grid->show();
    grid->SetRemarksShown(true);
    row("50 names with remarks:", true);
    grid->SetCount(kHonourMostCells, StageGrid::Kind::kHonour);
    for (int i = 0; i < kHonourMostCells; ++i) grid->SetCell(i, names[i].Text, names[i].Remark);
    row("the roll of honour (60):", true);
    std::printf("    standing still: %.1f%% of one core\n", CoreShareWhile(2, nullptr));
  }
  const double peak = PeakResidentMb();
  const double goal = screen.width() > 1920 ? 300 : 200;
  std::printf(
      "    glyphs kept: %.1f MB; peak resident memory (VmHWM): %.0f MB, goal under %.0f MB: %s\n",
      grid->Glyphs().Bytes() / 1048576.0, peak, goal, peak < goal ? "met" : "NOT met");
  std::printf("    %dx%d: all goals %s\n\n", screen.width(), screen.height(),
              met && peak < goal ? "met" : "NOT met");
  SetScreenSizeForTests(std::nullopt);
  return 0;
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2)
    return tovrani::MeasureAt(QSize(std::atoi(argv[1]), std::atoi(argv[2])),
                              std::max(argc > 3 ? std::atoi(argv[3]) : 400, 10));
  const QString ticks = QString::number(std::max(argc > 1 ? std::atoi(argv[1]) : 400, 10));
  for (const char* size : {"1920 1080", "3840 2160"}) {
    QStringList args = QString::fromLatin1(size).split(u' ');
    args << ticks;
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(), args);
    run.waitForFinished(-1);
  }
  return 0;
}
