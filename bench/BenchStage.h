// What the stage benchmarks share: a stage window over a pool, on a screen of a chosen size,
// shown and left to settle before anything is timed, and the memory figures they print
// beside their goals. One set-up, so that every benchmark measures the same stage.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSize>
#include <optional>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

// A field of /proc/self/status in MB (Linux); -1 elsewhere.
inline double ProcStatusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray name(field);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name))
      return line.mid(name.size()).trimmed().split(' ')[0].toDouble() / 1024;
  }
  return -1;
}

// Resident memory of this process now (VmRSS), and at its highest so far (VmHWM).
inline double ResidentMb() { return ProcStatusMb("VmRSS:"); }
inline double PeakResidentMb() { return ProcStatusMb("VmHWM:"); }

// Runs the event loop at least once, and for `ms` milliseconds: the stage lays itself out,
// scales its picture and warms its glyphs.
inline void SettleFor(int ms) {
  QElapsedTimer waiting;
  waiting.start();
  do {
    QApplication::processEvents();
  } while (waiting.elapsed() < ms);
}

// The screen size the stage sees while a benchmark runs, put back when it ends.
class BenchScreen {
 public:
  explicit BenchScreen(std::optional<QSize> size) { SetScreenSizeForTests(size); }
  ~BenchScreen() { SetScreenSizeForTests(std::nullopt); }
  BenchScreen(const BenchScreen&) = delete;
  BenchScreen& operator=(const BenchScreen&) = delete;
};

// A stage over `pool` on a screen of `screen` (none: the real one), shown with show() and
// settled for `settleMs`; closed when it goes.
class BenchStage {
 public:
  BenchStage(EntryPool& pool, std::optional<QSize> screen, int settleMs)
      : screen_(screen), Engine(pool, 0), Stage(pool, Engine, Evening) {
    Stage.show();
    SettleFor(settleMs);
  }
  ~BenchStage() { Stage.close(); }
  BenchStage(const BenchStage&) = delete;
  BenchStage& operator=(const BenchStage&) = delete;

 private:
  BenchScreen screen_;

 public:
  DrawEngine Engine;
  tovrani::Evening Evening;
  StageWindow Stage;
};

}  // namespace tovrani
