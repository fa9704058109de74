// Renders the stage with a winner on it to a PNG, offscreen, to look at it as the audience
// would; with --moment, that many milliseconds into the winner's moment.
// Usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE] [--moment MS]
#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace tovrani;
  QStringList args;
  qint64 moment = -1;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--moment" && i + 1 < argc) {
      moment = std::atoll(argv[++i]);
    } else {
      args.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE] [--moment MS]\n");
    return 2;
  }
  const QSize screen(args[1].toInt(), args[2].toInt());
  SetScreenSizeForTests(screen);
  EntryPool pool = BuildPool(args[0].toStdString()).Pool;
  DrawEngine engine(pool, 0);
  Evening evening;
  StageWindow stage(pool, engine, evening);
  qint64 now = 0;
  stage.SetClockForTests([&] { return now; });
  if (args.size() > 5) stage.Picture->LoadFromFile(args[5]);
  stage.show();  // a plain window: the offscreen screen is smaller than the sizes we render
  stage.DrawPressed();
  for (int i = 0, ticks = args.size() > 4 ? args[4].toInt() : 7; i < ticks; ++i) stage.RollTick();
  stage.DrawPressed();
  now += moment >= 0 ? moment : 10 * StageCelebration::kLengthMs;
  stage.AdvanceCelebration();
  QApplication::processEvents();
  return stage.grab().save(args[3]) ? 0 : 1;
}
