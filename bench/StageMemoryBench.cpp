// How much memory the whole program holds with the stage up over a very large list, and
// how long a tick takes there: 20,000 entrants whose names of 2 to 4 characters use the
// 3,500 commonest Chinese characters (GB2312 level 1, rows B0-D7, in order), so nearly every
// character of everyday names turns up and the glyph cache must let some go.
//
// For each size the program runs itself once more (a process per size, so one size's
// freed memory does not count for the next): the stage is shown, left standing for three
// seconds while it warms its glyphs, and 200 ticks are rolled, each RollTick() plus the
// repaint it asks for, done at once (the window's pending update request is sent). Resident memory
// (VmRSS, the whole process) is read with the stage up and after the ticks; the baseline is the
// same process before the stage was made. Goals: under 200 MB at 1920x1080 and under 300 MB at
// 3840x2160, and a tick's p90 at most 0.5 ms at both. Usage: bench_stage_memory            (both
// sizes)
//        bench_stage_memory W H        (one size, in this process)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

constexpr std::size_t kEntrants = 20000;
constexpr int kCharacters = 3500;
constexpr int kTicks = 200;

// Resident memory of this process in MB, from /proc (Linux); -1 elsewhere.
double ResidentMb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
  }
  return -1;
}

// The commonest characters, in the order of GB2312's first level (by pronunciation).
std::vector<std::string> CommonCharacters() {
  QStringDecoder gbk("GBK");
  std::vector<std::string> characters;
  for (int high = 0xB0; high <= 0xD7 && characters.size() < kCharacters; ++high) {
    for (int low = 0xA1; low <= 0xFE && characters.size() < kCharacters; ++low) {
      if (high == 0xD7 && low > 0xF9) break;  // the level ends at D7F9
      const char bytes[] = {static_cast<char>(high), static_cast<char>(low)};
      const QString character = gbk.decode(QByteArrayView(bytes, 2));
      if (character.size() == 1 && character[0].unicode() >= 0x4E00)
        characters.push_back(character.toStdString());
    }
  }
  return characters;
}

EntryPool MakePool() {
  const std::vector<std::string> characters = CommonCharacters();
  RandomSource random(20261216);
  EntryPool pool;
  pool.Encoding = TextEncoding::Utf8;
  // Every character at least once, then at random.
  std::size_t next = 0;
  while (pool.Entries.size() < kEntrants) {
    std::string name;
    for (uint32_t k = 2 + random.Next(3); k > 0; --k)
      name += next < characters.size() ? characters[next++]
                                       : characters[random.Next(characters.size())];
    pool.Entries.push_back({name, characters[random.Next(characters.size())] + "部"});
  }
  pool.Drawn.assign(pool.Entries.size(), false);
  return pool;
}

int MeasureAt(QSize screen) {
  const double before = ResidentMb();
  SetScreenSizeForTests(screen);
  EntryPool pool = MakePool();
  DrawEngine engine(pool);
  Evening evening;
  StageWindow stage(pool, engine, evening);
  stage.show();
  QElapsedTimer waiting;
  waiting.start();
  while (waiting.elapsed() < 3000) QApplication::processEvents();
  const double shown = ResidentMb();

  stage.DrawPressed();
  std::vector<double> ms;
  for (int i = 0; i < kTicks; ++i) {
    const auto start = std::chrono::steady_clock::now();
    stage.RollTick();
    QCoreApplication::sendPostedEvents(&stage, QEvent::UpdateRequest);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  const double rolled = ResidentMb();
  std::sort(ms.begin(), ms.end());
  const double p50 = ms[ms.size() / 2], p90 = ms[ms.size() * 9 / 10], max = ms.back();
  const double goal = screen.width() > 1920 ? 300 : 200;
  std::printf(
      "%dx%d: %zu entrants over %d characters\n"
      "  resident memory: %.0f MB before the stage, %.0f MB with it up, %.0f MB after %d ticks"
      " (goal: under %.0f MB): %s\n"
      "  glyphs kept: name %.1f MB, remark %.1f MB (each at most %.0f MB)\n"
      "  tick: median %.3f ms, p90 %.3f ms, max %.3f ms (goal: p90 at most 0.5 ms): %s\n",
      screen.width(), screen.height(), pool.Entries.size(), kCharacters, before, shown, rolled,
      kTicks, goal, std::max(shown, rolled) < goal ? "met" : "NOT met",
      stage.NameLabel->GlyphBytes() / 1048576.0, stage.RemarkLabel->GlyphBytes() / 1048576.0,
      StageLabel::kGlyphCacheBytes / 1048576.0, p50, p90, max, p90 <= 0.5 ? "met" : "NOT met");
  stage.close();
  SetScreenSizeForTests(std::nullopt);
  return 0;
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2) return tovrani::MeasureAt(QSize(std::atoi(argv[1]), std::atoi(argv[2])));
  for (const char* size : {"1920 1080", "3840 2160"}) {
    const QStringList wh = QString::fromLatin1(size).split(u' ');
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(QCoreApplication::applicationFilePath(), wh);
    run.waitForFinished(-1);
  }
  return 0;
}
