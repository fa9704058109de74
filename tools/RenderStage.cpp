// Renders the stage with a winner on it to a PNG, offscreen, to look at it as the audience
// would; with --moment, that many milliseconds into the winner's moment. With --batch N, a
// plan of one prize of N winners (up to 50 a draw) drawn to its end; with --honour then, the
// prize's roll of honour that follows (the winners go into a record in a folder of its own).
// Usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE] [--moment MS] [--batch N]
//        [--honour]
#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
  int batch = 0;
  bool honour = false;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--moment" && i + 1 < argc) {
      moment = std::atoll(argv[++i]);
    } else if (QByteArray(argv[i]) == "--batch" && i + 1 < argc) {
      batch = std::atoi(argv[++i]);
    } else if (QByteArray(argv[i]) == "--honour") {
      honour = true;
    } else {
      args.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: render-stage LIST WIDTH HEIGHT OUT.png [TICKS] [PICTURE] [--moment MS] "
                 "[--batch N] [--honour]\n");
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
  QTemporaryDir record;
  evening.SetRecord(std::filesystem::path(record.path().toStdString()) / kWinnersRecordName);
  evening.SetDrawList(args[0].toStdString(),
                      [](std::string_view bytes) { return std::string(bytes); });
  stage.OnWinners = [&](const std::vector<const Entry*>& winners, const std::string& prize) {
    std::vector<WinnerRow> rows;
    for (const Entry* e : winners) rows.push_back(evening.RowOf(*e, prize, "20:00:00"));
    evening.AddWinners(std::move(rows));
  };
  stage.show();  // a plain window: the offscreen screen is smaller than the sizes we render
  QApplication::processEvents();
  if (batch > 0) stage.SetRun(PrizeRun({{"三等奖", batch, std::min(batch, 50), ""}}, {}, 0));
  const int ticks = args.size() > 4 ? args[4].toInt() : 7;
  do {
    stage.DrawPressed();
    for (int i = 0; i < ticks; ++i) stage.RollTick();
    now += 1000;
    stage.DrawPressed();
  } while (batch > 0 && !stage.Run().CurrentDone());
  if (honour) stage.DrawPressed();
  now += moment >= 0 ? moment : 10 * StageCelebration::kLengthMs;
  stage.AdvanceCelebration();
  QApplication::processEvents();
  return stage.grab().save(args[3]) ? 0 : 1;
}
