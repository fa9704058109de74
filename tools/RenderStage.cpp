// Renders the stage with a winner on it to a PNG, offscreen, to look at it as the audience
// would. Usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE]
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace tovrani;
  const QSize screen(std::atoi(argv[2]), std::atoi(argv[3]));
  SetScreenSizeForTests(screen);
  EntryPool pool = BuildPool(argv[1]).Pool;
  DrawEngine engine(pool);
  TForm1 stage(pool, engine);
  if (argc > 6) stage.Image1->LoadFromFile(QString::fromLocal8Bit(argv[6]));
  stage.show();  // a plain window: the offscreen screen is smaller than the sizes we render
  stage.BitBtn2Click();
  for (int i = 0, ticks = argc > 5 ? std::atoi(argv[5]) : 7; i < ticks; ++i) stage.Timer1Timer();
  stage.BitBtn2Click();
  QApplication::processEvents();
  return stage.grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}
