// Renders the stage's grid of a batch of winners under the prize's plaque, over a picture,
// to a PNG, offscreen, to look at it as the audience would.
// Usage: render-grid WIDTH HEIGHT COUNT OUT.png [PICTURE] [--selected I] [--rolling]
//        [--note TEXT]
#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <cstdio>

#include "platform/SystemInfo.h"
#include "ui/stage/StageCelebration.h"
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StagePicture.h"
#include "ui/stage/StagePlaque.h"

// Builds the stage from stacked widgets on an offscreen platform, fills it with sample winners and
// saves one grab of it as an image. Options may stand anywhere among the arguments; what is left
// over is read by position as width, height, count, output file and optional picture. The exit
// code is 2 for too few arguments, 1 when the image can't be saved and 0 otherwise.
int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform plugin as it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  using namespace tovrani;
  QStringList args;
  int selected = -1;
  bool rolling = false;
  QString note;
  // Below zero means the celebration is never started; 0 is already a valid moment.
  qint64 moment = -1;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--selected" && i + 1 < argc) {
      selected = std::atoi(argv[++i]);
    } else if (arg == "--rolling") {
      rolling = true;
    } else if (arg == "--note" && i + 1 < argc) {
      note = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--moment" && i + 1 < argc) {
      moment = std::atoll(argv[++i]);
    } else {
      args.push_back(QString::fromLocal8Bit(argv[i]));
    }
  }
  if (args.size() < 4) {
    std::fprintf(stderr,
                 "usage: render-grid WIDTH HEIGHT COUNT OUT.png [PICTURE] [--selected I] "
                 "[--rolling] [--note TEXT] [--moment MS]\n");
    return 2;
  }
  const QSize screen(args[0].toInt(), args[1].toInt());
  const int count = args[2].toInt();
  SetScreenSizeForTests(screen);
  QWidget stage;
  stage.resize(screen);
  // Children of one parent stack in the order they are created, so picture, celebration, plaque
  // and grid lie from back to front. The parent also deletes them.
  auto* picture = new StagePicture(&stage);
  picture->setGeometry(QRect(QPoint(0, 0), screen));
  if (args.size() > 4) {
    picture->LoadFromFile(args[4], screen);
  } else {
    picture->SetBuiltInPicture(BuiltInPictureFor(screen), screen);
  }
  auto* celebration = new StageCelebration(&stage);
  celebration->SetPicture(picture);
  celebration->setGeometry(QRect(QPoint(0, 0), screen));
  auto* plaque = new StagePlaque(&stage);
  plaque->setGeometry(PlaqueBandFor(screen));
  plaque->SetTitle(QStringLiteral("三等奖"));
  // Capped at the total: a count of 10 shows 20 / 30, a count of 20 shows 30 / 30.
  plaque->SetProgress(QStringLiteral("第 2 批 · %1 / 30").arg(std::min(30, 2 * count)));
  plaque->SetNote(note);
  auto* grid = new StageGrid(&stage);
  grid->setGeometry(QRect(QPoint(0, 0), screen));
  stage.show();
  QApplication::processEvents();
  grid->SetCount(count);
  const char* const names[] = {"林晓明", "王芳",     "欧阳子涵", "张伟",   "陈思远",
                               "李娜",   "司马嘉怡", "赵磊",     "周雨轩", "吴静",
                               "郑浩然", "孙丽",     "马超",     "朱婷婷", "胡建华",
                               "郭佳琪", "何涛",     "高睿",     "罗天翔", "梁晨"};
  const char* const remarks[] = {"研发部",   "市场部", "财务部", "人事部", "销售一部",
                                 "客服中心", "行政部", "质量部", "采购部", "销售二部"};
  grid->SetRemarksShown(!rolling);
  for (int i = 0; i < count; ++i) {
    // Names repeat after 20 cells and remarks after 10, so cell 25 takes entry 5 of both.
    QString name = QString::fromUtf8(names[i % 20]);
    if (i == 5) name = QStringLiteral("爱新觉罗·溥仪玛丽亚");  // a long one: it shrinks
    grid->SetCell(i, name, QString::fromUtf8(remarks[i % 10]));
  }
  grid->SetSelected(selected);
  if (moment >= 0) {
    celebration->Start(0);
    celebration->Advance(moment);
  }
  // Handles the events queued by the changes above before the grab.
  QApplication::processEvents();
  return stage.grab().save(args[3]) ? 0 : 1;
}
