// The stage window driven as the audience's operator drives it: key presses sent to the
// focused button, ticks called directly, time kept by the test's own clock, and the labels
// read back as text and as pixels.
#include "tests/ui/StageFixture.h"

namespace tovrani {
namespace {

// ---------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
  QSize Screen;
  QRect Name, Hint, Remark;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.Screen.width() << "x" << c.Screen.height();
}

class StageLayoutTest : public StageTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StageLayoutTest, LayoutForScreenPlacesTheLabels) {
  const LayoutCase& c = GetParam();
  const StageLayout layout = LayoutForScreen(c.Screen);
  EXPECT_EQ(layout.Name, c.Name);
  EXPECT_EQ(layout.Hint, c.Hint);
  EXPECT_EQ(layout.Remark, c.Remark);
}

TEST_P(StageLayoutTest, ShownStageStandsOnTheWholeScreenWithTheLabelsInPlace) {
  const LayoutCase& c = GetParam();
  SetScreenSizeForTests(c.Screen);
  StageWindow& stage = Show();
  EXPECT_EQ(stage.size(), c.Screen);
  EXPECT_EQ(stage.Picture->geometry(), QRect(QPoint(0, 0), c.Screen));
  EXPECT_EQ(stage.NameLabel->geometry(), c.Name);
  EXPECT_EQ(stage.KeyHint->geometry(), c.Hint);
  EXPECT_EQ(stage.RemarkLabel->geometry(), c.Remark);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StageLayoutTest,
    // 1024x768: the name on rows 234..415, the remark from row 434, the hint ending 31
    // columns (3% of the width, rounded up) before the right edge.
    ::testing::Values(LayoutCase{QSize(1024, 768), QRect(0, 234, 1024, 182),
                                 QRect(713, 10, 280, 31), QRect(0, 434, 1024, 81)},
                      LayoutCase{QSize(800, 600), QRect(0, 150, 800, 182), QRect(496, 10, 280, 31),
                                 QRect(0, 350, 800, 81)},
                      LayoutCase{QSize(1920, 1080), QRect(0, 390, 1920, 182),
                                 QRect(1582, 10, 280, 31), QRect(0, 590, 1920, 81)},
                      // An odd height rounds the middle down.
                      LayoutCase{QSize(1366, 767), QRect(0, 233, 1366, 182),
                                 QRect(1045, 10, 280, 31), QRect(0, 433, 1366, 81)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      return QStringLiteral("W%1H%2")
          .arg(info.param.Screen.width())
          .arg(info.param.Screen.height())
          .toStdString();
    });

TEST_F(StageTest, EveryShowLaysOutForTheScreenOfThatMoment) {
  Show();
  stage_->close();
  SetScreenSizeForTests(QSize(1920, 1080));
  StageWindow& stage = Show();
  const StageLayout wide = LayoutForScreen(QSize(1920, 1080));
  EXPECT_EQ(stage.size(), QSize(1920, 1080));
  EXPECT_EQ(stage.Picture->geometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(stage.NameLabel->geometry(), wide.Name);
  EXPECT_EQ(stage.KeyHint->geometry(), wide.Hint);
  EXPECT_EQ(stage.RemarkLabel->geometry(), wide.Remark);
}

// ---------------------------------------------------------------------------------------
// The picture

TEST(BuiltInPictureForTest, TheNearerShapeIsChosen) {
  const QString square = QStringLiteral(":/stage.jpg"), wide = QStringLiteral(":/stage-16x9.jpg");
  const struct {
    QSize Screen;
    QString Expected;
  } cases[] = {
      {QSize(1024, 768), square},  {QSize(800, 600), square},
      {QSize(1280, 1024), square}, {QSize(1440, 960), square},  // 3:2 is still nearer 4:3
      {QSize(768, 1024), square},  // a screen turned upright: 4:3 is the less stretched
      {QSize(1920, 1080), wide},   {QSize(1366, 768), wide},
      {QSize(3840, 2160), wide},   {QSize(1920, 1200), wide},  // 16:10
      {QSize(2560, 1080), wide},                               // 21:9
      {QSize(), square},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Screen.width() << "x" << c.Screen.height());
    EXPECT_EQ(BuiltInPictureFor(c.Screen), c.Expected);
  }
}

TEST_F(StageTest, TheBuiltInPictureFollowsTheScreensShapeAndAnOwnPictureStays) {
  SetScreenSizeForTests(QSize(1920, 1080));
  StageWindow& stage = Show();
  EXPECT_EQ(stage.Picture->BuiltIn(), QStringLiteral(":/stage-16x9.jpg"));
  EXPECT_EQ(stage.Picture->Picture().size(), QSize(1920, 1080));
  stage.close();

  SetScreenSizeForTests(QSize(1024, 768));
  Show();
  EXPECT_EQ(stage.Picture->BuiltIn(), QStringLiteral(":/stage.jpg"));
  EXPECT_EQ(stage.Picture->Picture().size(), QSize(1024, 768));
  const qint64 shown = stage.Picture->Picture().cacheKey();
  stage.close();
  Show();  // the same shape again: not decoded again
  EXPECT_EQ(stage.Picture->Picture().cacheKey(), shown);
  stage.close();

  QImage own(40, 10, QImage::Format_RGB32);
  own.fill(Qt::blue);
  stage.Picture->SetPicture(own);
  SetScreenSizeForTests(QSize(1920, 1080));
  Show();
  EXPECT_EQ(stage.Picture->BuiltIn(), QString());
  EXPECT_EQ(stage.Picture->Picture().cacheKey(), own.cacheKey());
  // Still stretched over the whole screen.
  const QImage shownOwn = stage.Picture->grab().toImage();
  EXPECT_EQ(shownOwn.size(), QSize(1920, 1080));
  EXPECT_EQ(shownOwn.pixel(1900, 1060), QColor(Qt::blue).rgb());
}

// ---------------------------------------------------------------------------------------
// The stage at rest

TEST_F(StageTest, StartsIdleWithTheKeyHintAndTheFocusOnTheButton) {
  Fill(EntriesOf({"张三", "李四"}));
  StageWindow& stage = Show();
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_EQ(stage.RollTimer->interval(), 50);
  EXPECT_EQ(stage.RollTimer->timerType(), Qt::PreciseTimer);
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RemarkLabel->isVisible());
  EXPECT_TRUE(stage.KeyHint->isVisible());
  EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("空格 开始/停止 · Esc 返回"));
  EXPECT_EQ(stage.DrawButton->geometry(), QRect(48, 608, 1, 1));
  EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
  EXPECT_TRUE(stage.Picture->HasPicture());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());
}

// ---------------------------------------------------------------------------------------
// Keys

// The first Esc in each of these states, and the stage's clock: busy ones ask on the key
// hint's line and a second Esc soon after leaves; at rest one leaves.
TEST_F(StageTest, AnEscThatAClickerMaySendByAccidentOnlyAsksWhileTheShowIsBusy) {
  const struct {
    const char* Name;
    int Stops;       // draws stopped before
    bool Rolling;    // names roll at the Esc
    bool VoidAsked;  // the void's question was up and taken back by an Esc of its own
    qint64 After;    // ms waited before the Esc
    bool Asks;
  } cases[] = {
      {"at rest", 0, false, false, 0, false},
      {"names roll", 0, true, false, 0, true},
      {"just after a stop", 1, false, false, 0, true},
      {"just after the void's question", 1, false, true, 0, true},
      {"ten seconds after a stop", 1, false, false, 10000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Fill(EntriesOf({"张三", "李四", "王五"}));
    StageWindow& stage = Show();
    for (int i = 0; i < c.Stops; ++i) DrawOne();
    if (c.Rolling) {
      Space();
      Ticks(3);
    }
    if (c.VoidAsked) {
      Press(Qt::Key_Tab);
      Press(Qt::Key_Delete);
      ASSERT_TRUE(stage.VoidQuestion->isVisible());
      Esc();  // only takes the question back
      ASSERT_FALSE(stage.VoidQuestion->isVisible());
      ASSERT_EQ(stage.KeyHint->Text(), QStringLiteral("空格 开始/停止 · Esc 返回"));
    }
    Wait(c.After);
    Esc();
    EXPECT_EQ(stage.isVisible(), c.Asks);
    if (c.Asks) {
      EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("再按 Esc 返回设置窗口"));
      EXPECT_TRUE(stage.EscapeTimer->isActive());
      EXPECT_EQ(engine_.Running(), c.Rolling) << "asking stops nothing";
      Wait(2500);
      Esc();
      EXPECT_FALSE(stage.isVisible());
      EXPECT_FALSE(engine_.Running());
    }
    stage_.reset();
    pool_.Drawn.clear();
  }
}

TEST_F(StageTest, TheEscQuestionGoesAfterThreeSecondsAndTheNextEscAsksAgain) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  DrawOne();
  Esc();
  ASSERT_EQ(stage.KeyHint->Text(), QStringLiteral("再按 Esc 返回设置窗口"));
  Wait(3000);
  // The timer runs on the real clock: it is made to end now.
  stage.EscapeTimer->start(0);
  for (int i = 0; i < 100 && stage.EscapeTimer->isActive(); ++i) QApplication::processEvents();
  ASSERT_FALSE(stage.EscapeTimer->isActive());
  EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("空格 开始/停止 · Esc 返回"));
  Esc();
  EXPECT_TRUE(stage.isVisible());
  EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("再按 Esc 返回设置窗口"));
}

TEST_F(StageTest, F1OrHShowsTheKeyCardInTheHintsCornerAndAnyKeyHidesIt) {
  SetScreenSizeForTests(QSize(1920, 1080));
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  stage.LayOutStage();
  for (int key : {int(Qt::Key_F1), int(Qt::Key_H)}) {
    SCOPED_TRACE(key);
    Press(key);
    ASSERT_TRUE(stage.KeyCardShown());
    EXPECT_FALSE(stage.KeyHint->isVisible()) << "the card says it all, in the hint's place";
    const QRect card = stage.KeyCard->geometry();
    EXPECT_EQ(card.top(), stage.KeyHint->geometry().top());
    EXPECT_LE(card.right(), 1920 - 1920 * 3 / 100);
    EXPECT_EQ(stage.KeyCard->font().pixelSize(), stage.KeyHint->ShownPixelSize());
    for (const char* says : {"抽取", "选中中奖者", "作废重抽", "黑屏", "静音", "返回"})
      EXPECT_TRUE(stage.KeyCard->text().contains(QString::fromUtf8(says))) << says;
    EXPECT_TRUE(InkOf(Grab(stage.KeyCard)).Any());
    // F1 again, or Esc, only takes the card away.
    Press(key == Qt::Key_F1 ? Qt::Key_Escape : key);
    EXPECT_FALSE(stage.KeyCardShown());
    EXPECT_TRUE(stage.KeyHint->isVisible());
    EXPECT_TRUE(stage.isVisible());
  }
  // Any other key takes it away and does its own thing: the show is not held up.
  Press(Qt::Key_F1);
  ASSERT_TRUE(stage.KeyCardShown());
  Space();
  EXPECT_FALSE(stage.KeyCardShown());
  EXPECT_TRUE(engine_.Running());
}

TEST_F(StageTest, TheKeyHintStandsInsideTheProjectorsSafeMargin) {
  for (const QSize screen : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)}) {
    SCOPED_TRACE(screen.width());
    SetScreenSizeForTests(screen);
    StageWindow& stage = Show();
    stage.LayOutStage();
    const Ink ink = InkOf(Grab(stage.KeyHint));
    ASSERT_TRUE(ink.Any());
    EXPECT_EQ(stage.KeyHint->ShownPixelSize(), 21) << "whole, never shrunk";
    EXPECT_GT(ink.Left, 0) << "not cut";
    EXPECT_LT(ink.Right, stage.KeyHint->width() - 1) << "not cut";
    EXPECT_LE(stage.KeyHint->x() + ink.Right, screen.width() - screen.width() * 3 / 100);
    stage_.reset();
  }
}

TEST_F(StageTest, SpaceStartsTheRollAndSpaceStopsItOnTheEntryOnScreen) {
  Fill(EntriesOf({"张三", "李四", "王五", "赵六", "钱七"}));
  StageWindow& stage = Show();

  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.RollTimer->isActive());
  EXPECT_FALSE(stage.RemarkLabel->isVisible());
  for (int i = 0; i < 6; ++i) {
    Ticks(1);
    EXPECT_EQ(stage.NameLabel->Text(), NameAt(engine_.Position()));
    EXPECT_EQ(stage.RemarkLabel->Text(), RemarkAt(engine_.Position()));
  }
  const QString onScreen = stage.NameLabel->Text();

  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_TRUE(stage.RemarkLabel->isVisible());
  EXPECT_EQ(NameAt(engine_.Position()), onScreen);
  EXPECT_EQ(stage.NameLabel->Text(), onScreen);
  EXPECT_EQ(stage.RemarkLabel->Text(), RemarkAt(engine_.Position()));
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
  EXPECT_TRUE(stage.isVisible());

  // The next roll hides the last winner's remark again and never lands on them twice.
  const int32_t first = engine_.Position();
  Space();
  EXPECT_FALSE(stage.RemarkLabel->isVisible());
  Ticks(3);
  Space();
  EXPECT_NE(engine_.Position(), first);
  EXPECT_TRUE(pool_.Drawn[static_cast<size_t>(first)]);
  EXPECT_TRUE(pool_.Drawn[static_cast<size_t>(engine_.Position())]);
}

TEST_F(StageTest, EnterPressesTheButtonAsSpaceDoes) {
  const struct {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Fill(EntriesOf({"张三", "李四", "王五"}));
    StageWindow& stage = Show();
    Press(k.Key, QStringLiteral("\r"), k.Modifiers);
    EXPECT_TRUE(engine_.Running());
    EXPECT_TRUE(stage.RollTimer->isActive());
    Ticks(6);
    Press(k.Key, QStringLiteral("\r"), k.Modifiers);
    EXPECT_FALSE(engine_.Running());
    EXPECT_FALSE(stage.RollTimer->isActive());
    EXPECT_TRUE(stage.RemarkLabel->isVisible());
    EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
    EXPECT_TRUE(stage.isVisible());
  }
}

TEST_F(StageTest, OtherKeysChangeNothingIdleOrRolling) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  struct State {
    bool Running, TimerOn, RemarkShown, Visible;
    QString Name;
    std::vector<bool> Drawn;
    bool operator==(const State&) const = default;
  };
  auto state = [&] {
    return State{engine_.Running(), stage.RollTimer->isActive(), stage.RemarkLabel->isVisible(),
                 stage.isVisible(), stage.NameLabel->Text(),     pool_.Drawn};
  };
  const struct {
    const char* Name;
    int Key;
    QString Text;
  } keys[] = {{"A", Qt::Key_A, QStringLiteral("a")},
              {"F1", Qt::Key_F1, {}},
              {"Tab", Qt::Key_Tab, QStringLiteral("\t")},
              {"Left", Qt::Key_Left, {}},
              {"Down", Qt::Key_Down, {}},
              {"Backspace", Qt::Key_Backspace, QStringLiteral("\b")},
              {"Delete", Qt::Key_Delete, {}},
              {"Q", Qt::Key_Q, QStringLiteral("q")}};
  for (bool rolling : {false, true}) {
    if (rolling) {
      Space();
      Ticks(2);
    }
    for (const auto& k : keys) {
      SCOPED_TRACE(::testing::Message() << k.Name << (rolling ? " while rolling" : " idle"));
      const State before = state();
      Press(k.Key, k.Text);
      EXPECT_TRUE(state() == before);
      EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
    }
  }
  // Space still reaches the button after all of them.
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
}

TEST_F(StageTest, AStopBeforeTheFirstTickIsIgnoredHoweverLateItComes) {
  // A tick that never came (a busy machine): the roll has shown no one who could win.
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  Space();
  Wait(1000);
  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.RollTimer->isActive());
  EXPECT_FALSE(stage.RemarkLabel->isVisible());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());

  stage.RollTick();
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_EQ(stage.NameLabel->Text(), NameAt(engine_.Position()));
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
}

// A held key or a bouncing one: one press, and nobody is marked drawn whom the audience did
// not see win.

struct DrawKey {
  const char* Name;
  int Key;
};
const DrawKey kDrawKeys[] = {{"Space", Qt::Key_Space}, {"Return", Qt::Key_Return}};

TEST_F(StageTest, AutoRepeatedPressesAreIgnored) {
  for (const DrawKey& k : kDrawKeys) {
    for (bool rolling : {false, true}) {
      SCOPED_TRACE(::testing::Message() << k.Name << (rolling ? " while rolling" : " idle"));
      Fill(EntriesOf({"张三", "李四", "王五"}));
      StageWindow& stage = Show();
      if (rolling) {
        Space();
        Ticks(10);
      }
      QObject context;
      int clicks = 0;
      QObject::connect(stage.DrawButton, &QPushButton::clicked, &context, [&] { ++clicks; });
      Wait(kBetweenPresses);
      Send(QEvent::KeyPress, k.Key, true);
      Send(QEvent::KeyRelease, k.Key, true);
      EXPECT_EQ(clicks, 0);
      EXPECT_EQ(engine_.Running(), rolling);
      EXPECT_EQ(pool_.Drawn, NoneDrawn());
      stage.close();
    }
  }
}

TEST_F(StageTest, AKeyHeldAsPressReleasePairsClicksOnce) {
  // Some X servers send a held key as press/release pairs about 30 ms apart, without the
  // auto-repeat flag. Held for three seconds, each pair used to start or stop a roll.
  const auto hold = [this](int key, int pairs) {
    Send(QEvent::KeyPress, key);
    for (int i = 0; i < pairs; ++i) {
      Wait(30);
      if (engine_.Running()) stage_->RollTick();
      Send(QEvent::KeyRelease, key);
      Send(QEvent::KeyPress, key);
    }
    Wait(30);
    Send(QEvent::KeyRelease, key);
  };
  for (const DrawKey& k : kDrawKeys) {
    SCOPED_TRACE(k.Name);
    Fill(EntriesOf({"林晓", "周雨桐", "陈浩然", "王芳", "赵磊", "孙悦", "李娜", "吴强", "郑洁",
                    "冯涛", "何静", "Zoë Müller"}));
    StageWindow& stage = Show();
    QObject context;
    int clicks = 0;
    QObject::connect(stage.DrawButton, &QPushButton::clicked, &context, [&] { ++clicks; });

    Wait(kBetweenPresses);
    hold(k.Key, 100);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(engine_.Running());
    EXPECT_EQ(pool_.Drawn, NoneDrawn());

    Wait(kBetweenPresses);
    hold(k.Key, 100);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(engine_.Running());
    EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
    EXPECT_EQ(stage.NameLabel->Text(), NameAt(engine_.Position()));
    stage.close();
  }
}

TEST_F(StageTest, APressSoonAfterTheKeysReleaseIsARepeat) {
  // After a stop: a press this long after its key's release starts the next roll, or not.
  const struct {
    qint64 AfterRelease;
    bool Starts;
  } cases[] = {{30, false}, {99, false}, {100, true}, {150, true}};
  for (const DrawKey& k : kDrawKeys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << k.Name << " " << c.AfterRelease << " ms");
      Fill(EntriesOf({"张三", "李四", "王五"}));
      StageWindow& stage = Show();
      Wait(kBetweenPresses);
      Tap(k.Key);
      Ticks(10);
      Tap(k.Key);
      ASSERT_FALSE(engine_.Running());
      const std::vector<bool> drawn = DrawnOnly(engine_.Position());
      Wait(c.AfterRelease);
      Tap(k.Key);
      EXPECT_EQ(engine_.Running(), c.Starts);
      EXPECT_EQ(stage.RollTimer->isActive(), c.Starts);
      EXPECT_EQ(pool_.Drawn, drawn);
      stage.close();
    }
  }
}

TEST_F(StageTest, AStopBeforeTheAudienceCouldSeeTheRollIsIgnored) {
  // Time from the start of the roll to the press that would stop it.
  const struct {
    qint64 IntoRoll;
    bool Stops;
  } cases[] = {{120, false}, {200, false}, {299, false}, {300, true}, {1000, true}};
  for (const DrawKey& k : kDrawKeys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << k.Name << " " << c.IntoRoll << " ms");
      Fill(EntriesOf({"张三", "李四", "王五", "赵六"}));
      StageWindow& stage = Show();
      Wait(kBetweenPresses);
      Tap(k.Key);
      ASSERT_TRUE(engine_.Running());
      Ticks(2);
      Wait(c.IntoRoll - 100);
      Tap(k.Key);
      if (c.Stops) {
        EXPECT_FALSE(engine_.Running());
        EXPECT_FALSE(stage.RollTimer->isActive());
        EXPECT_TRUE(stage.RemarkLabel->isVisible());
        EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
        EXPECT_EQ(stage.NameLabel->Text(), NameAt(engine_.Position()));
      } else {
        EXPECT_TRUE(engine_.Running());
        EXPECT_TRUE(stage.RollTimer->isActive());
        EXPECT_FALSE(stage.RemarkLabel->isVisible());
        EXPECT_EQ(pool_.Drawn, NoneDrawn());
        // The press was only ignored: a later one stops the roll as usual.
        Ticks(6);
        Tap(k.Key);
        EXPECT_FALSE(engine_.Running());
        EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
      }
      stage.close();
    }
  }
}

TEST_F(StageTest, EscDuringARollClosesTheStageWithoutAWinner) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  Space();
  Ticks(4);
  Esc();
  EXPECT_TRUE(stage.isVisible()) << "while names roll the first Esc only asks";
  EXPECT_TRUE(engine_.Running());
  Esc();
  EXPECT_FALSE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());
}

TEST_F(StageTest, ShowingAgainStartsIdleAndKeepsEarlierWinners) {
  Fill(EntriesOf({"张三", "李四", "王五", "赵六"}));
  StageWindow& stage = Show();
  Space();
  Ticks(3);
  Space();
  const std::vector<bool> afterFirstWinner = pool_.Drawn;
  ASSERT_EQ(afterFirstWinner, DrawnOnly(engine_.Position()));
  Space();
  Ticks(3);
  Esc();  // asks
  Esc();
  ASSERT_FALSE(stage.isVisible());
  EXPECT_EQ(pool_.Drawn, afterFirstWinner);

  Show();
  EXPECT_TRUE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
  // Idle, so the first Space starts a roll rather than stopping an old one.
  Space();
  EXPECT_TRUE(engine_.Running());
  EXPECT_TRUE(stage.RollTimer->isActive());
  EXPECT_EQ(pool_.Drawn, afterFirstWinner);
}

TEST_F(StageTest, WindowManagerCloseWhileRollingEndsTheRollWithoutAWinner) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  Space();
  Ticks(3);
  EXPECT_TRUE(stage.close());
  EXPECT_FALSE(stage.isVisible());
  EXPECT_FALSE(engine_.Running());
  EXPECT_FALSE(stage.RollTimer->isActive());
  EXPECT_EQ(pool_.Drawn, NoneDrawn());

  Show();
  Space();
  EXPECT_TRUE(engine_.Running());
}

// ---------------------------------------------------------------------------------------
// The window

TEST_F(StageTest, ThePointerIsHiddenUntilTheMouseMovesAndHiddenAgainAtRest) {
  Fill(EntriesOf({"张三", "李四"}));
  StageWindow& stage = Show();
  EXPECT_EQ(stage.cursor().shape(), Qt::BlankCursor);
  auto move = [&](QPoint to) {
    QMouseEvent event(QEvent::MouseMove, QPointF(to), QPointF(to), QPointF(to), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(stage.Picture, &event);  // the picture covers the whole stage
  };
  // A move reported where the pointer already rests, as when the stage appears under it.
  move(QCursor::pos());
  EXPECT_EQ(stage.cursor().shape(), Qt::BlankCursor);

  move(QCursor::pos() + QPoint(40, 30));
  EXPECT_EQ(stage.cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(stage.PointerTimer->isActive());
  // The pointer rests: still shown just before two seconds, gone at two.
  Wait(1999);
  stage.HidePointer();  // as its timer looks
  EXPECT_EQ(stage.cursor().shape(), Qt::ArrowCursor);
  Wait(1);
  stage.HidePointer();
  EXPECT_EQ(stage.cursor().shape(), Qt::BlankCursor);
  EXPECT_FALSE(stage.PointerTimer->isActive());

  // Shown again by the next move; a new showing hides it at once.
  move(QCursor::pos() + QPoint(60, 30));
  EXPECT_EQ(stage.cursor().shape(), Qt::ArrowCursor);
  Esc();
  Show();
  EXPECT_EQ(stage.cursor().shape(), Qt::BlankCursor);
  EXPECT_FALSE(stage.PointerTimer->isActive());
}

TEST_F(StageTest, TheStageStaysInFrontAndTakesTheKeyboardBackWhenActivatedAgain) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  EXPECT_TRUE(stage.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(stage.windowFlags().testFlag(Qt::FramelessWindowHint));
  stage.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(stage.isActiveWindow());

  // The stage lost its focused control while another window had the keyboard.
  stage.DrawButton->clearFocus();
  ASSERT_EQ(stage.focusWidget(), nullptr);
  QLineEdit other;
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_TRUE(stage.isActiveWindow());
  EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
  Space();
  EXPECT_TRUE(engine_.Running());
}

// A message window that opens during a roll stays behind the stage, where nobody sees it:
// the next Space must stop the roll, and never press that window's default button unseen.
TEST_F(StageTest, AWindowOpenedDuringARollTakesNoKeyMeantForTheStage) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  stage.activateWindow();
  QApplication::processEvents();
  Space();
  Ticks(10);
  ASSERT_TRUE(engine_.Running());

  QDialog message;
  auto* ok = new QPushButton(QStringLiteral("确定"), &message);
  ok->setDefault(true);
  int okClicks = 0;
  QObject::connect(ok, &QPushButton::clicked, &message, [&] { ++okClicks; });
  message.show();
  message.activateWindow();
  QApplication::processEvents();
  QApplication::processEvents();

  EXPECT_TRUE(stage.isActiveWindow());
  ASSERT_EQ(QApplication::focusWidget(), stage.DrawButton);
  Wait(kShortestRollMs);
  PressKey(QApplication::focusWidget(), Qt::Key_Space, QStringLiteral(" "));
  EXPECT_FALSE(engine_.Running()) << "the roll stopped on a winner";
  EXPECT_EQ(okClicks, 0);
}

// A box of our own over the stage (the stage's own failure, which the operator answers) keeps
// the keyboard: the stage never takes it from a modal window of the program.
TEST_F(StageTest, AModalBoxOfTheProgramKeepsTheKeyboard) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  stage.activateWindow();
  QApplication::processEvents();
  QDialog box;
  box.setModal(true);
  box.show();
  box.activateWindow();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(box.isActiveWindow());
  EXPECT_FALSE(stage.isActiveWindow());
}

// ---------------------------------------------------------------------------------------
// The winner's moment

TEST_F(StageTest, AWinnerIsCelebratedForAMomentThatEndsOnItsOwn) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  Space();
  Ticks(6);
  EXPECT_FALSE(stage.Celebration->Playing());
  Space();
  ASSERT_FALSE(engine_.Running());
  EXPECT_TRUE(stage.Celebration->Playing());
  // The winner on the stage without the moment's layer.
  stage.Celebration->hide();
  const QImage still = stage.grab().toImage();
  stage.Celebration->show();
  EXPECT_TRUE(stage.CelebrationTimer->isActive());

  for (qint64 at = 100; at < 1500; at += 200) {
    SCOPED_TRACE(::testing::Message() << at << " ms into the moment");
    Wait(200);
    stage.AdvanceCelebration();
    ASSERT_TRUE(stage.Celebration->Playing());
    EXPECT_NE(stage.grab().toImage(), still);
  }
  Wait(200);
  stage.AdvanceCelebration();
  EXPECT_FALSE(stage.Celebration->Playing());
  EXPECT_FALSE(stage.CelebrationTimer->isActive());
  // The stage stands still again, as before the moment, the winner on it.
  EXPECT_EQ(stage.grab().toImage(), still);
  EXPECT_EQ(pool_.Drawn, DrawnOnly(engine_.Position()));
}

// The moment as the audience sees it, on the real clock: it moves on at least twenty times a
// second (a little slack for a busy test machine), and is over once its time has passed.
TEST_F(StageTest, TheMomentMovesSmoothlyForItsWholeLength) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  stage.SetClockForTests(nullptr);
  struct FrameCounter : QObject {
    int Frames = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++Frames;
      return false;
    }
  } counter;
  stage.Celebration->installEventFilter(&counter);
  stage.DrawPressed();
  stage.RollTick();
  stage.DrawPressed();
  ASSERT_TRUE(stage.Celebration->Playing());
  QEventLoop loop;
  QTimer::singleShot(StageCelebration::kLengthMs + 300, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(stage.Celebration->Playing());
  EXPECT_GE(counter.Frames, 20 * StageCelebration::kLengthMs / 1000 * 4 / 5);
}

TEST_F(StageTest, TheMomentPassesBehindTheNameAndNeverCoversIt) {
  Fill(EntriesOf({"龍鑫鬱"}));
  StageWindow& stage = Show();
  DrawOne();
  ASSERT_TRUE(stage.Celebration->Playing());
  const QImage name = Grab(stage.NameLabel);
  const QPoint nameAt = stage.NameLabel->pos();
  int solid = 0, touched = 0;
  for (qint64 at = 0; at < 1500; at += 100) {
    stage.AdvanceCelebration();
    const QImage shown = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage still = stage.Picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < name.height(); ++y) {
      for (int x = 0; x < name.width(); ++x) {
        const QPoint p = nameAt + QPoint(x, y);
        if (qAlpha(name.pixel(x, y)) == 255) {
          ++solid;
          ASSERT_EQ(shown.pixel(p), qRgb(0xFF, 0xFF, 0x00)) << at << " ms, at " << x << "," << y;
        } else if (qAlpha(name.pixel(x, y)) == 0 && shown.pixel(p) != still.pixel(p)) {
          ++touched;  // the moment passed through the name's rows, between its strokes
        }
      }
    }
    Wait(100);
  }
  EXPECT_GT(solid, 0);
  EXPECT_GT(touched, 0);
}

TEST_F(StageTest, TheNextRollOrEscEndsTheMomentAtOnce) {
  const struct {
    const char* Name;
    int Key;
    QString Text;
    bool Rolls;
  } keys[] = {{"Space", Qt::Key_Space, QStringLiteral(" "), true},
              {"Esc", Qt::Key_Escape, QStringLiteral("\x1b"), false}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Fill(EntriesOf({"张三", "李四", "王五"}));
    StageWindow& stage = Show();
    DrawOne();
    Wait(300);
    stage.AdvanceCelebration();
    ASSERT_TRUE(stage.Celebration->Playing());
    // So soon after a stop an Esc only asks; the second leaves.
    if (k.Key == Qt::Key_Escape) Press(k.Key, k.Text);
    Press(k.Key, k.Text);
    EXPECT_FALSE(stage.Celebration->Playing());
    EXPECT_FALSE(stage.CelebrationTimer->isActive());
    EXPECT_EQ(engine_.Running(), k.Rolls);
    EXPECT_EQ(stage.isVisible(), k.Rolls);
    stage.close();
  }
}

TEST_F(StageTest, TheSameDrawIsCelebratedTheSameWay) {
  Fill(EntriesOf({"张三"}));
  std::vector<QImage> moments;
  for (int run = 0; run < 2; ++run) {
    stage_.reset();
    now_ = 0;
    StageWindow& stage = Show();
    stage.NameLabel->SetText(QString());  // the stop shows the same name either way
    stage.DrawPressed();
    stage.RollTick();
    stage.DrawPressed();
    ASSERT_TRUE(stage.Celebration->Playing());
    Wait(600);
    stage.AdvanceCelebration();
    moments.push_back(stage.Celebration->grab().toImage());
    pool_.Drawn.assign(1, false);
  }
  EXPECT_EQ(moments[0], moments[1]);
  EXPECT_TRUE(InkOf(moments[0].convertToFormat(QImage::Format_ARGB32_Premultiplied)).Any());
}

// ---------------------------------------------------------------------------------------
// What the labels say

TEST_F(StageTest, AnEmptyListIsAnnouncedAndNothingRolls) {
  StageWindow& stage = Show();
  ExpectNoticeOnEveryDrawKey(stage, QStringLiteral("名单是空的"),
                             QStringLiteral("请先在设置窗口导入抽奖名单"), {});
}

TEST_F(StageTest, WhenEveryoneHasWonItIsAnnouncedAndNobodyWinsTwice) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  for (int roll = 0; roll < 3; ++roll) {
    DrawOne();
    ASSERT_FALSE(engine_.Running());
  }
  ASSERT_EQ(pool_.Drawn, std::vector<bool>(3, true));
  // The hall hears that all are drawn; how to go on is the operator's, on the hint's line.
  ExpectNoticeOnEveryDrawKey(stage, QStringLiteral("名单已全部抽完"), QString(),
                             std::vector<bool>(3, true));
  EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("按 Esc 返回设置窗口"));
}

TEST_F(StageTest, ANoticeIsGoneAtTheNextShowing) {
  const struct {
    const char* Name;
    std::vector<Entry> Entries;
    std::vector<bool> Drawn;
  } lists[] = {{"empty list", {}, {}},
               {"everyone drawn", EntriesOf({"张三", "李四"}), {true, true}}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    Fill(list.Entries);
    pool_.Drawn = list.Drawn;
    StageWindow& stage = Show();
    Space();
    ASSERT_FALSE(stage.NameLabel->Text().isEmpty());
    ASSERT_TRUE(stage.RemarkLabel->isVisible());
    Esc();
    ASSERT_FALSE(stage.isVisible());

    Show();
    EXPECT_EQ(stage.NameLabel->Text(), QString());
    EXPECT_EQ(stage.RemarkLabel->Text(), QString());
    EXPECT_FALSE(stage.RemarkLabel->isVisible());
    EXPECT_FALSE(InkOf(Grab(stage.NameLabel)).Any());
    stage.close();
  }
}

// The stage may come up again over a new list: nothing of the last draw stays on the
// screen or may be selected and voided there.
TEST_F(StageTest, ClosingTheStageClearsTheLastDraw) {
  Fill(EntriesOf({"张三", "李四", "王五"}));
  StageWindow& stage = Show();
  DrawOne();
  Press(Qt::Key_Tab);
  ASSERT_EQ(stage.SelectedWinner(), 0);
  Esc();  // asks, just after the stop
  Esc();
  EXPECT_TRUE(evening_.Last().Empty());
  Show();
  EXPECT_EQ(stage.NameLabel->Text(), QString());
  EXPECT_FALSE(stage.RemarkLabel->isVisible());
  EXPECT_FALSE(stage.SelectionFrame->isVisible());
  Press(Qt::Key_Tab);
  Press(Qt::Key_Delete);
  EXPECT_EQ(stage.SelectedWinner(), -1);
  EXPECT_FALSE(stage.VoidQuestion->isVisible());
  // The first Space starts the next roll.
  Space();
  EXPECT_TRUE(engine_.Running());
}

TEST_F(StageTest, NamesAndRemarksAreDecodedByTheListEncoding) {
  const struct {
    const char* Name;
    TextEncoding Encoding;
    std::string NameBytes, RemarkBytes;
  } lists[] = {
      {"GBK", TextEncoding::Gbk, "\xD5\xC5\xC8\xFD", "\xD2\xBB\xB5\xC8\xBD\xB1"},
      {"UTF-8", TextEncoding::Utf8, "\xE5\xBC\xA0\xE4\xB8\x89",
       "\xE4\xB8\x80\xE7\xAD\x89\xE5\xA5\x96"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    Fill({{list.NameBytes, list.RemarkBytes}}, list.Encoding);
    StageWindow& stage = Show();
    DrawOne();
    EXPECT_EQ(stage.NameLabel->Text(), QStringLiteral("张三"));
    EXPECT_EQ(stage.RemarkLabel->Text(), QStringLiteral("一等奖"));
    EXPECT_TRUE(stage.RemarkLabel->isVisible());
    stage_->close();
  }
}

TEST_F(StageTest, MarkupAndAmpersandsAreShownAsTyped) {
  // Typed: what the list says. Interpreted: what a rich-text or mnemonic label would show.
  const struct {
    QString Typed, Interpreted;
  } names[] = {
      {QStringLiteral("<b>Tom</b>"), QStringLiteral("Tom")},
      {QStringLiteral("R&D"), QStringLiteral("RD")},
      {QStringLiteral("<i>李</i>"), QStringLiteral("李")},
      {QStringLiteral("A&&B"), QStringLiteral("A&B")},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.Typed.toStdString());
    Fill({{n.Typed.toStdString(), n.Typed.toStdString()}});
    StageWindow& stage = Show();
    DrawOne();
    EXPECT_EQ(stage.NameLabel->Text(), n.Typed);
    EXPECT_EQ(stage.RemarkLabel->Text(), n.Typed);

    const Ink shown = InkOf(Grab(stage.NameLabel));
    const Ink typed = ReferenceInk(n.Typed);
    const Ink interpreted = ReferenceInk(n.Interpreted);
    ASSERT_LT(interpreted.Width() + 40, typed.Width());
    EXPECT_NEAR(shown.Width(), typed.Width(), 4);
    stage_->close();
  }
}

// ---------------------------------------------------------------------------------------
// Names wider than the screen

TEST(FittedPixelSizeTest, ShrinksJustEnoughToFitWithAMarginButNotBelowTheReadableFloor) {
  const struct {
    int Designed;
    qreal Width;
    int Room;
    int Expected;
  } cases[] = {
      {173, 0, 1024, 173},      // nothing to show
      {173, 500, 1024, 173},    // fits: as designed
      {173, 1024, 1024, 173},   // fits exactly
      {173, 1025, 1024, 159},   // one pixel too wide: down to 92% of the room
      {173, 2048, 1024, 79},    // twice the room
      {173, 2300, 1024, 70},    // just above the floor of 40%
      {173, 2400, 1024, 70},    // would be 67: the floor
      {173, 100000, 1024, 70},  // far too wide: the floor, and cut
      {173, 3500, 3840, 173},   // the same name fits a 4K screen
      {64, 3000, 1920, 37},     // the remark's own size
      {64, 9000, 1920, 26},     // and its floor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Designed << " px, " << c.Width << " wide on " << c.Room);
    EXPECT_EQ(FittedPixelSize(c.Designed, c.Width, c.Room), c.Expected);
  }
}

TEST_F(StageTest, ANameWiderThanTheScreenIsDrawnSmallerWholeCentredAndOnTheSameBaseline) {
  // Capitals stand on the baseline; about 1500 pixels at the designed size.
  const std::string name = "HAPPY NEW YEAR TEAM";
  const QString remark = QStringLiteral("市场部 销售部 研发部 财务部 人事部 客服部 行政部 采购部");
  Fill({{name, remark.toStdString()}});
  SetScreenSizeForTests(QSize(3840, 2160));
  StageWindow& wide = Show();
  DrawOne();
  ASSERT_EQ(wide.NameLabel->ShownPixelSize(), 173);
  const Ink whole = InkOf(Grab(wide.NameLabel));
  wide.close();

  // Closing cleared the screen: the same winner is drawn again on a smaller one.
  SetScreenSizeForTests(QSize(1024, 768));
  StageWindow& stage = Show();
  pool_.Drawn.assign(1, false);
  DrawOne();
  for (StageLabel* label : {stage.NameLabel, stage.RemarkLabel}) {
    SCOPED_TRACE(label == stage.NameLabel ? "name" : "remark");
    const int designed = label == stage.NameLabel ? 173 : 64;
    EXPECT_LT(label->ShownPixelSize(), designed);
    EXPECT_GE(label->ShownPixelSize(), designed * 2 / 5);
    const Ink ink = InkOf(Grab(label));
    ASSERT_TRUE(ink.Any());
    // Whole, with a margin at both sides, and centred.
    EXPECT_GT(ink.Left, 1024 / 50);
    EXPECT_LT(ink.Right, 1024 - 1024 / 50);
    EXPECT_GT(ink.Width(), 1024 * 3 / 4);
    EXPECT_NEAR(ink.Left + ink.Right, 1023, 30);
  }
  const Ink fitted = InkOf(Grab(stage.NameLabel));
  EXPECT_NEAR(fitted.Bottom, whole.Bottom, 3);  // brush capitals dip a little below it
  EXPECT_GT(fitted.Top, whole.Top + 20);
  // The key hint keeps its size: it is never shrunk, only cut.
  EXPECT_EQ(stage.KeyHint->ShownPixelSize(), 21);
}

TEST_F(StageTest, ANameTooWideEvenAtTheReadableFloorIsDrawnThereCentredAndCutAtBothSides) {
  // Twenty brush characters are about 3500 pixels: whole on a 3840 screen; on a 1024 one,
  // 40% of that still does not fit.
  const std::string name = "欧阳司马上官诸葛东方皇甫尉迟公孙慕容长孙";
  Fill({{name, "特别奖"}});
  SetScreenSizeForTests(QSize(3840, 2160));
  StageWindow& wide = Show();
  DrawOne();
  ASSERT_EQ(wide.NameLabel->Text(), QString::fromStdString(name));
  EXPECT_EQ(wide.NameLabel->ShownPixelSize(), 173);
  const QImage whole = Grab(wide.NameLabel);
  const Ink ink = InkOf(whole);
  ASSERT_TRUE(ink.Any());
  EXPECT_GT(ink.Left, 0);
  EXPECT_LT(ink.Right, whole.width() - 1);
  EXPECT_NEAR(ink.Left + ink.Right, whole.width() - 1, 40);
  wide.close();

  SetScreenSizeForTests(QSize(1024, 768));
  StageWindow& narrow = Show();
  pool_.Drawn.assign(1, false);
  DrawOne();
  EXPECT_EQ(narrow.NameLabel->ShownPixelSize(), 70);
  const QImage cut = Grab(narrow.NameLabel);
  const Ink cutInk = InkOf(cut);
  ASSERT_TRUE(cutInk.Any());
  // Ink within half a character of either side: cut there, not shrunk further.
  EXPECT_LT(cutInk.Left, 35);
  EXPECT_GT(cutInk.Right, cut.width() - 35);
  // Smaller: the ink is shorter than at the designed size by about as much.
  EXPECT_NEAR(cutInk.Bottom - cutInk.Top, (ink.Bottom - ink.Top) * 70 / 173, 8);
}

TEST_F(StageTest, AShortNameIsCentred) {
  const std::string names[] = {"王", "张三丰", "Peggy Lee"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Fill({{name, ""}});
    StageWindow& stage = Show();
    Space();
    stage.RollTick();
    const Ink ink = InkOf(Grab(stage.NameLabel));
    ASSERT_TRUE(ink.Any());
    EXPECT_NEAR(ink.Left + ink.Right, stage.NameLabel->width() - 1, 30);
    stage.close();
  }
}

// A whole file without line breaks is one name; the stage decodes and lays out only as much
// of it as a screen could show, instead of freezing for minutes on all of it.
TEST_F(StageTest, AHugeNameIsShownFromItsFirstCharactersOnly) {
  const struct {
    const char* Name;
    TextEncoding Encoding;
    std::string Character;  // 张 in the list's encoding
  } lists[] = {{"UTF-8", TextEncoding::Utf8, "\xE5\xBC\xA0"},
               {"GBK", TextEncoding::Gbk, "\xD5\xC5"}};
  constexpr std::size_t kHuge = 20 * 1024 * 1024;
  for (const auto& list : lists) {
    SCOPED_TRACE(list.Name);
    std::string name;
    name.reserve(kHuge + 3);
    while (name.size() < kHuge) name += list.Character;
    Fill({{name, name}}, list.Encoding);
    StageWindow& stage = Show();  // the glyph warm-up reads the name too
    stage.RollTick();
    const QImage image = Grab(stage.NameLabel);
    const QString shown = stage.NameLabel->Text();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.size(), 4096);
    EXPECT_EQ(shown, QString(shown.size(), QChar(0x5F20)));  // whole characters only
    EXPECT_LE(stage.RemarkLabel->Text().size(), 4096);
    // Still far wider than the screen: ink within one character of either side.
    const Ink ink = InkOf(image);
    ASSERT_TRUE(ink.Any());
    EXPECT_LT(ink.Left, 173);
    EXPECT_GT(ink.Right, image.width() - 173);
    stage.close();
  }
}

// A long roll brings new characters on almost every tick, and the stage keeps every glyph
// it has drawn; each name must still be drawn whole on the tick it first appears.
TEST_F(StageTest, EveryNameOfALongRollIsDrawnWhole) {
  // A large company's list: three characters a name, over a thousand different ones.
  std::vector<Entry> entries;
  for (char32_t i = 0; i < 600; ++i) {
    QString name;
    for (char32_t k = 0; k < 3; ++k) {
      const char32_t character = 0x4E00 + (i * 3 + k) * 11 % 0x4000;
      name += QString::fromUcs4(&character, 1);
    }
    entries.push_back({name.toStdString(), "备注"});
  }
  Fill(std::move(entries));
  StageWindow& stage = Show();
  Space();
  for (int tick = 0; tick < 200; ++tick) {
    stage.RollTick();
    const QString name = stage.NameLabel->Text();
    const QImage firstDrawing = Grab(stage.NameLabel);
    // Laid out again from glyphs that are all known by now.
    stage.NameLabel->SetText(QString());
    stage.NameLabel->SetText(name);
    ASSERT_EQ(firstDrawing, Grab(stage.NameLabel)) << "tick " << tick << ": " << name.toStdString();
  }
}

// Names of every character there is: the rendered glyphs stay within their bytes, the least
// recently shown go first, and a name whose glyphs went is drawn again exactly as before.
TEST_F(StageTest, TheGlyphsKeptStayWithinTheirBytesAndAGlyphLetGoIsDrawnTheSameAgain) {
  Fill(EntriesOf({"张三"}));
  StageWindow& stage = Show();
  StageLabel& label = *stage.NameLabel;
  auto nameOf = [](char32_t first) {
    QString name;
    for (char32_t k = 0; k < 3; ++k) {
      const char32_t character = 0x4E00 + first + k;
      name += QString::fromUcs4(&character, 1);
    }
    return name;
  };
  label.SetText(nameOf(0));
  const QImage first = Grab(&label);
  ASSERT_TRUE(InkOf(first).Any());
  qsizetype most = 0;
  for (char32_t i = 3; i < 3 * 1600; i += 3) {
    label.SetText(nameOf(i));
    most = std::max(most, label.GlyphBytes());
    ASSERT_LE(label.GlyphBytes(), label.GlyphBytesKept()) << "name " << i / 3;
  }
  // Nearly five thousand characters did not fit, so the first ones were let go.
  EXPECT_GT(most, label.GlyphBytesKept() * 9 / 10);
  label.SetText(nameOf(0));
  EXPECT_EQ(Grab(&label), first);
}

TEST_F(StageTest, TheWarmUpLeavesARoomInTheGlyphCacheForTheRoll) {
  // 2000 names of characters all their own: more glyphs than the cache keeps.
  std::vector<Entry> entries;
  for (char32_t i = 0; i < 2000; ++i) {
    QString name;
    for (char32_t k = 0; k < 3; ++k) {
      const char32_t character = 0x4E00 + i * 3 + k;
      name += QString::fromUcs4(&character, 1);
    }
    entries.push_back({name.toStdString(), ""});
  }
  Fill(std::move(entries));
  StageWindow& stage = Show();
  // The warm-up works between events, a few milliseconds at a time.
  qsizetype before = -1;
  for (int i = 0; i < 2000 && stage.NameLabel->GlyphBytes() != before; ++i) {
    before = stage.NameLabel->GlyphBytes();
    for (int k = 0; k < 10; ++k) QApplication::processEvents();
  }
  const qsizetype warmed = stage.NameLabel->GlyphBytes();
  EXPECT_GE(warmed, stage.NameLabel->GlyphBytesKept() * 7 / 8);
  EXPECT_LT(warmed, stage.NameLabel->GlyphBytesKept() * 9 / 10);
}

// The big faces are placed by their glyphs: descenders and tall characters stay whole.
TEST_F(StageTest, NamesAreNeverCutAtTheTopOrTheBottom) {
  const std::string names[] = {"gjpy", "Peggy Yip", "龍體鬱", "齉鑫", "郭靖gjpy", "Typography 龍"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Fill({{name, name}});
    StageWindow& stage = Show();
    DrawOne();
    ASSERT_EQ(stage.NameLabel->Text(), QString::fromStdString(name));
    for (StageLabel* label : {stage.NameLabel, stage.RemarkLabel}) {
      const QImage image = Grab(label);
      SCOPED_TRACE(label == stage.NameLabel ? "name" : "remark");
      ASSERT_EQ(image.height(), label == stage.NameLabel ? kNameHeight : kRemarkHeight);
      const Ink ink = InkOf(image);
      ASSERT_TRUE(ink.Any());
      EXPECT_GT(SolidYellowPixels(image), 0);
      EXPECT_FALSE(RowHasInk(image, 0)) << "ink rows " << ink.Top << ".." << ink.Bottom;
      EXPECT_FALSE(RowHasInk(image, image.height() - 1))
          << "ink rows " << ink.Top << ".." << ink.Bottom;
    }
    stage.close();
  }
}

}  // namespace
}  // namespace tovrani
