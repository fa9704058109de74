// The stage's sound as the operator's keys drive it: a stand-in records when the roll starts
// and stops and when the hit plays; the real sound, on a machine without a sound card or with
// sounds that fail to load, changes nothing else on the stage.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/QtStageSound.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "tests/FakeSound.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// A stage of its own, with its own list and engine and the test's clock.
struct Show {
  explicit Show(StageSound* sound) {
    for (const char* name : {"张三", "李四", "王五", "赵六", "钱七"})
      pool.Entries.push_back({name, std::string(name) + "的备注"});
    pool.Drawn.assign(pool.Entries.size(), false);
    stage = std::make_unique<StageWindow>(pool, engine, evening);
    stage->SetClockForTests([this] { return now; });
    stage->SetSound(sound);
    stage->ShowStage();
    QApplication::processEvents();
  }
  // A person's key, a moment after the last one.
  void Key(int key, bool autoRepeat = false) {
    now += 200;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(stage->DrawButton, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(stage->DrawButton, &release);
  }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) {
      stage->RollTick();
      now += 50;
    }
  }
  void DrawOne() {
    Key(Qt::Key_Space);
    Ticks(6);
    Key(Qt::Key_Space);
  }

  qint64 now = 0;
  EntryPool pool;
  DrawEngine engine{pool, 0};
  Evening evening;
  std::unique_ptr<StageWindow> stage;
};

class StageSoundTest : public ::testing::Test {
 protected:
  void SetUp() override { SetScreenSizeForTests(QSize(1024, 768)); }
  void TearDown() override {
    SetScreenSizeForTests(std::nullopt);
    EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  }

  FakeDialogs dialogs_;
  FakeSound sound_;
};

TEST_F(StageSoundTest, TheRollSoundsFromTheFirstPressAndEachStopPlaysTheHitOnce) {
  Show show(&sound_);
  EXPECT_EQ(sound_.Calls, QStringList({"Prepare"}));
  show.Key(Qt::Key_Space);
  EXPECT_EQ(sound_.Calls, QStringList({"Prepare", "StartRoll"}));
  show.Ticks(6);
  show.Key(Qt::Key_Space);
  EXPECT_EQ(sound_.Calls, QStringList({"Prepare", "StartRoll", "StopRoll", "PlayHit"}));
  // The next round, with Enter this time.
  show.Key(Qt::Key_Return);
  show.Ticks(6);
  show.Key(Qt::Key_Return);
  EXPECT_EQ(sound_.Count("StartRoll"), 2);
  EXPECT_EQ(sound_.Count("StopRoll"), 2);
  EXPECT_EQ(sound_.Count("PlayHit"), 2);
  EXPECT_EQ(sound_.Calls.back(), "PlayHit");
}

TEST_F(StageSoundTest, TheHitSoundsAtTheStopBeforeTheWinnerIsWrittenDown) {
  Show show(&sound_);
  int winnersAtHit = -1;
  int winners = 0;
  show.stage->OnWinners = [&](const std::vector<const Entry*>&, const std::string&) { ++winners; };
  sound_.WhenHitPlays = [&] { winnersAtHit = winners; };
  show.DrawOne();
  EXPECT_EQ(winnersAtHit, 0);
  EXPECT_EQ(winners, 1);
}

TEST_F(StageSoundTest, APressThatDoesNotStopTheRollPlaysNoHit) {
  Show show(&sound_);
  show.Key(Qt::Key_Space);
  // A stop before the audience saw a single name counts for nothing: the roll sounds on.
  show.Key(Qt::Key_Space);
  EXPECT_TRUE(show.engine.Running());
  EXPECT_EQ(sound_.Count("PlayHit"), 0);
  EXPECT_EQ(sound_.Count("StopRoll"), 0);
  // Held Space: the repeats neither stop the roll nor sound.
  show.Ticks(6);
  show.Key(Qt::Key_Space, true);
  EXPECT_EQ(sound_.Count("PlayHit"), 0);
}

TEST_F(StageSoundTest, MSilencesEverythingAndBackWithAMarkWhileMuted) {
  Show show(&sound_);
  EXPECT_FALSE(show.stage->MuteMark->isVisible());
  show.Key(Qt::Key_Space);
  show.Ticks(3);
  show.Key(Qt::Key_M);
  EXPECT_TRUE(sound_.Muted());
  EXPECT_TRUE(show.stage->MuteMark->isVisible());
  EXPECT_EQ(show.stage->MuteMark->Text(), QStringLiteral("已静音"));
  // The roll goes on, silent; a held M does not toggle again and again.
  EXPECT_TRUE(show.engine.Running());
  show.Key(Qt::Key_M, true);
  EXPECT_TRUE(sound_.Muted());
  EXPECT_EQ(show.stage->focusWidget(), show.stage->DrawButton);
  show.Key(Qt::Key_M);
  EXPECT_FALSE(sound_.Muted());
  EXPECT_FALSE(show.stage->MuteMark->isVisible());
  EXPECT_EQ(sound_.Calls.filter(QStringLiteral("ute")), QStringList({"Mute", "Unmute"}));
  // Space still stops the roll, with its hit.
  show.Key(Qt::Key_Space);
  EXPECT_FALSE(show.engine.Running());
  EXPECT_EQ(sound_.Count("PlayHit"), 1);
}

TEST_F(StageSoundTest, AStageShownMutedShowsTheMarkAtOnce) {
  sound_.SetMuted(true);
  Show show(&sound_);
  EXPECT_TRUE(show.stage->MuteMark->isVisible());
}

TEST_F(StageSoundTest, LeavingTheStageStopsTheRollAndTheMusicWithoutAHit) {
  for (int key : {int(Qt::Key_Escape), 0}) {
    SCOPED_TRACE(key == 0 ? "closed by the window system" : "Esc");
    FakeSound sound;
    Show show(&sound);
    show.Key(Qt::Key_Space);
    show.Ticks(4);
    if (key != 0) {
      show.Key(key);  // while names roll, the first Esc only asks
      show.Key(key);
    } else
      show.stage->close();
    EXPECT_FALSE(show.stage->isVisible());
    EXPECT_EQ(sound.Count("PlayHit"), 0);
    EXPECT_EQ(sound.Count("StopMusic"), 1);
    EXPECT_EQ(sound.Calls.indexOf("StopRoll"), sound.Calls.indexOf("StartRoll") + 1);
  }
}

// Everything the audience and the operator see of one evening, step by step.
QStringList Evening(StageSound* sound) {
  Show show(sound);
  QStringList seen;
  auto note = [&](const char* step) {
    seen << QStringLiteral("%1 running=%2 timer=%3/%4 name=%5 remark=%6 mute=%7")
                .arg(QString::fromUtf8(step))
                .arg(show.engine.Running())
                .arg(show.stage->RollTimer->isActive())
                .arg(show.stage->RollTimer->interval())
                .arg(show.stage->NameLabel->Text())
                .arg(show.stage->RemarkLabel->isVisible())
                .arg(show.stage->MuteMark->isVisible());
  };
  for (int round = 0; round < 3; ++round) {
    show.Key(Qt::Key_Space);
    note("started");
    show.Ticks(7 + round);
    note("rolled");
    if (round == 1) show.Key(Qt::Key_M);
    show.Key(Qt::Key_Space);
    note("stopped");
  }
  show.Key(Qt::Key_M);
  show.Key(Qt::Key_Escape);
  note("asked");
  show.Key(Qt::Key_Escape);
  note("closed");
  return seen;
}

TEST_F(StageSoundTest, AFailingOrMissingSoundDeviceChangesNothingElseOnTheStage) {
  SilentSound silence;
  const QStringList expected = Evening(&silence);
  // This machine's own output, whatever it has (the tests run without a sound card), and
  // sounds that cannot be loaded at all.
  QtStageSound real;
  EXPECT_EQ(Evening(&real), expected);
  QtStageSound broken(QStringLiteral("qrc:/no-such-roll.wav"),
                      QStringLiteral("file:///no/such/hit.wav"));
  EXPECT_EQ(Evening(&broken), expected);
  QApplication::processEvents();
}

}  // namespace
}  // namespace tovrani
