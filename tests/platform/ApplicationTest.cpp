// The guard that timers' handlers run through: a failure stops its timer before the report
// opens, so a fault in a handler that runs twenty times a second shows one box, not a stack.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <stdexcept>

#include "platform/Application.h"
#include "tests/FakeDialogs.h"

namespace tovrani {
namespace {

struct FailingHandler : QObject {
  int Runs = 0;
  void Run() {
    ++Runs;
    throw std::runtime_error("名单文件“x.txt”读不出来");
  }
};

TEST(ConnectGuardedTimer, AFailingHandlerStopsItsTimerBeforeTheReportOpens) {
  FakeDialogs dialogs;
  QTimer timer;
  timer.setInterval(0);
  FailingHandler handler;
  ConnectGuardedTimer(&timer, &handler, &FailingHandler::Run);
  bool activeWhileReported = true;
  dialogs.WhileBoxIsUp = [&] { activeWhileReported = timer.isActive(); };
  timer.start();
  QElapsedTimer waited;
  waited.start();
  while (dialogs.Boxes.empty() && waited.elapsed() < 5000) QCoreApplication::processEvents();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Icon, BoxIcon::Stop);
  EXPECT_TRUE(dialogs.Boxes[0].Text.contains(QStringLiteral("x.txt")));
  EXPECT_FALSE(activeWhileReported);
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(handler.Runs, 1);
}

}  // namespace
}  // namespace tovrani
