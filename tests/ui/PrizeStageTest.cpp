// The stage drawing by a plan of prizes: batches in a grid, the plaque's progress, the next
// prize announced, a winner voided and redrawn in the same cell, a clicker's keys and the
// black screen.
#include <QMouseEvent>
#include <map>

#include "core/PrizeRun.h"
#include "tests/FakeSound.h"
#include "tests/ui/StageFixture.h"

namespace tovrani {
namespace {

class PrizeStageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::vector<Entry> entries;
    const char* const departments[] = {"技术部", "市场部", "总经办"};
    for (int i = 0; i < 30; ++i)
      entries.push_back({"名字" + std::to_string(i), departments[i % 3]});
    Fill(entries);
  }

  StageWindow& ShowPlan(PrizePlan plan, std::map<std::string, std::size_t> won = {}) {
    StageWindow& stage = Show();
    stage.SetRun(PrizeRun(std::move(plan), won, 0));
    stage.OnWinners = [this, &stage](const std::vector<const Entry*>& winners,
                                     const std::string& prize) {
      batches_.push_back(winners);
      prizes_.push_back(prize);
      // Written down before the stage shows them: no remark and no moment yet.
      remarksAtStop_.push_back(stage.Grid->RemarksShown() || stage.RemarkLabel->isVisible());
      EXPECT_FALSE(stage.CelebrationTimer->isActive());
    };
    stage.OnVoid = [this](const Entry& voided, const std::string& prize) {
      voided_.push_back(&voided);
      voidPrizes_.push_back(prize);
    };
    return stage;
  }

  QStringList CellNames(const StageWindow& stage) const {
    QStringList names;
    for (int i = 0; i < stage.Grid->Count(); ++i) names << stage.Grid->Name(i);
    return names;
  }
  QStringList NamesOf(const std::vector<const Entry*>& entries) const {
    QStringList names;
    for (const Entry* e : entries) names << QString::fromStdString(e->Name);
    return names;
  }
  std::size_t DrawnCount() const {
    return static_cast<std::size_t>(std::count(pool_.Drawn.begin(), pool_.Drawn.end(), true));
  }

  std::vector<std::vector<const Entry*>> batches_;
  std::vector<const Entry*> voided_;
  std::vector<std::string> prizes_;      // the prize of each stop
  std::vector<std::string> voidPrizes_;  // the prize of each void
  std::vector<bool> remarksAtStop_;
};

TEST_F(PrizeStageTest, APlanIsDrawnInBatchesAndThenAnnouncesTheNextPrize) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}, {"二等奖", 2, 2, ""}});
  EXPECT_EQ(stage.Plaque->Title(), "三等奖");
  EXPECT_EQ(stage.Plaque->Progress(), "共 10 名");

  const struct {
    std::size_t Names;
    const char* Progress;  // after the stop
  } batches[] = {{4, "第 1 批 · 4 / 10"}, {4, "第 2 批 · 8 / 10"}, {2, "三等奖 已全部抽出"}};
  for (const auto& batch : batches) {
    SCOPED_TRACE(batch.Progress);
    Space();
    ASSERT_TRUE(engine_.Running());
    EXPECT_TRUE(stage.Grid->isVisible());
    EXPECT_FALSE(stage.NameLabel->isVisible());
    EXPECT_EQ(static_cast<std::size_t>(stage.Grid->Count()), batch.Names);
    Ticks(6);
    const QStringList onScreen = CellNames(stage);
    Space();
    ASSERT_FALSE(batches_.empty());
    // Exactly the names on the screen at the stop win, and all of them.
    EXPECT_EQ(NamesOf(batches_.back()), onScreen);
    EXPECT_EQ(onScreen.size(), static_cast<qsizetype>(batch.Names));
    EXPECT_FALSE(remarksAtStop_.back());
    EXPECT_TRUE(stage.Grid->RemarksShown());
    EXPECT_EQ(stage.Plaque->Progress(), batch.Progress);
  }
  EXPECT_EQ(DrawnCount(), 10u);

  // The next press shows the prize's roll of honour, the one after the next prize without
  // rolling, and the one after that rolls it.
  Space();
  EXPECT_TRUE(stage.HonourShown());
  EXPECT_TRUE(stage.Plaque->Title().startsWith(QStringLiteral("三等奖 · 中奖名单")));
  Space();
  EXPECT_FALSE(stage.HonourShown());
  EXPECT_FALSE(engine_.Running());
  EXPECT_TRUE(stage.NameLabel->isVisible());
  EXPECT_FALSE(stage.Grid->isVisible());
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：二等奖");
  EXPECT_EQ(stage.RemarkLabel->Text(), "还有 2 名 · 每次抽取 2 名");
  EXPECT_EQ(stage.Plaque->Title(), "二等奖");
  EXPECT_EQ(stage.PrizeName(), "二等奖");
  DrawOne();
  ASSERT_EQ(batches_.size(), 4u);
  EXPECT_EQ(batches_.back().size(), 2u);
  EXPECT_EQ(stage.Plaque->Progress(), "二等奖 已全部抽出 · 全部奖项已抽完");
  Space();
  EXPECT_TRUE(stage.HonourShown());
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "全部奖项已抽完");
  EXPECT_EQ(DrawnCount(), 12u);
}

TEST_F(PrizeStageTest, APrizeOfOneNameAPressLooksAsWithoutAPlan) {
  StageWindow& stage = ShowPlan({{"特等奖", 1, 1, ""}});
  Space();
  Ticks(3);
  EXPECT_TRUE(stage.NameLabel->isVisible());
  EXPECT_FALSE(stage.Grid->isVisible());
  const QString onScreen = stage.NameLabel->Text();
  Space();
  ASSERT_EQ(batches_.size(), 1u);
  EXPECT_EQ(NamesOf(batches_[0]), QStringList{onScreen});
  EXPECT_TRUE(stage.RemarkLabel->isVisible());
}

TEST_F(PrizeStageTest, ThePlanGoesOnFromTheCountsItIsGiven) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}}, {{"三等奖", 8}});
  EXPECT_EQ(stage.Plaque->Progress(), "第 2 批 · 8 / 10");
  Space();
  EXPECT_EQ(stage.Grid->Count(), 2);
  EXPECT_EQ(stage.Plaque->Progress(), "第 3 批 · 8 / 10");
}

TEST_F(PrizeStageTest, AnAbsentWinnerIsVoidedAndRedrawnInTheSameCell) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  ASSERT_EQ(batches_.size(), 1u);
  const QStringList before = CellNames(stage);

  // Tab moves through the draw's names; the frame stands around the selected one.
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), 0);
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), 1);
  EXPECT_EQ(stage.Grid->Selected(), 1);  // the grid's frame stands around the cell
  Press(Qt::Key_Backtab, {}, Qt::ShiftModifier);
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), 1);

  // The first Delete only asks; any other key takes the question back.
  Press(Qt::Key_Delete);
  ASSERT_TRUE(stage.VoidQuestion->isVisible());
  EXPECT_EQ(stage.VoidQuestion->text(),
            QStringLiteral("再按 Delete 确认：%1 未到场，重抽一位").arg(before[1]));
  Press(Qt::Key_A, QStringLiteral("a"));
  EXPECT_FALSE(stage.VoidQuestion->isVisible());
  EXPECT_TRUE(voided_.empty());

  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  ASSERT_EQ(voided_.size(), 1u);
  EXPECT_EQ(QString::fromStdString(voided_[0]->Name), before[1]);
  EXPECT_FALSE(stage.VoidQuestion->isVisible());
  ASSERT_TRUE(engine_.Running());
  Ticks(6);
  QStringList rolling = CellNames(stage);
  EXPECT_EQ(rolling[0], before[0]);
  EXPECT_EQ(rolling[2], before[2]);
  EXPECT_EQ(rolling[3], before[3]);
  EXPECT_FALSE(before.contains(rolling[1])) << "a winner of the batch, or the voided one";
  Space();
  ASSERT_EQ(batches_.size(), 2u);
  EXPECT_EQ(NamesOf(batches_[1]), QStringList{rolling[1]});
  EXPECT_EQ(CellNames(stage), rolling);
  // The voided entrant stays out; the prize counts four.
  EXPECT_EQ(DrawnCount(), 5u);
  EXPECT_EQ(stage.Run().Drawn(0), 4u);
  EXPECT_EQ(stage.Plaque->Progress(), "第 1 批 · 4 / 10");
}

TEST_F(PrizeStageTest, ASingleWinnerIsVoidedAndRedrawnInTheNamesPlace) {
  StageWindow& stage = ShowPlan({{"特等奖", 1, 1, ""}});
  DrawOne();
  const QString absent = stage.NameLabel->Text();
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), 0);
  ASSERT_TRUE(stage.SelectionFrame->isVisible());
  // Around the name's ink, not the label's whole width.
  EXPECT_TRUE(stage.SelectionFrame->geometry().contains(
      stage.NameLabel->InkedArea().translated(stage.NameLabel->pos())));
  EXPECT_LT(stage.SelectionFrame->width(), stage.width());
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  ASSERT_EQ(voided_.size(), 1u);
  EXPECT_EQ(QString::fromStdString(voided_[0]->Name), absent);
  EXPECT_FALSE(stage.SelectionFrame->isVisible());
  // The prize is open again for one: the plaque no longer says it is all drawn.
  EXPECT_EQ(stage.Plaque->Progress(), "第 1 批 · 0 / 1");
  Ticks(6);
  EXPECT_NE(stage.NameLabel->Text(), absent);
  Space();
  ASSERT_EQ(batches_.size(), 2u);
  EXPECT_EQ(NamesOf(batches_[1]), QStringList{stage.NameLabel->Text()});
  EXPECT_EQ(stage.Plaque->Progress(), "特等奖 已全部抽出 · 全部奖项已抽完");
  EXPECT_EQ(DrawnCount(), 2u);
}

// No one left to replace a voided winner: the cell is empty on the screen as in the
// evening, Tab passes over it and frames exactly the winner a Delete then voids.
TEST_F(PrizeStageTest, AVoidWithNoOneLeftEmptiesTheCellAndTabFramesWhatDeleteVoids) {
  Fill(EntriesOf({"甲", "乙", "丙", "丁"}));
  StageWindow& stage = ShowPlan({{"三等奖", 4, 4, ""}});
  DrawOne();
  Press(Qt::Key_Tab);
  Press(Qt::Key_Tab);
  const QStringList before = CellNames(stage);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.VoidQuestion->text(), "已无人可重抽");
  EXPECT_EQ(stage.Grid->Name(1), QString());
  EXPECT_EQ(evening_.Last().At(1).Entry, -1);
  EXPECT_EQ(stage.Plaque->Progress(), "第 1 批 · 3 / 4");
  for (const int expected : {0, 2, 3, 0, 2}) {
    Press(Qt::Key_Tab);
    EXPECT_EQ(stage.SelectedWinner(), expected);
    EXPECT_EQ(stage.Grid->Selected(), expected);
  }
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  ASSERT_EQ(voided_.size(), 2u);
  EXPECT_EQ(QString::fromStdString(voided_[1]->Name), before[2]);
  EXPECT_EQ(CellNames(stage), (QStringList{before[0], QString(), QString(), before[3]}));
}

// Esc during a replacement's roll: the stage closes, and nothing of the draw is left to
// select or void.
TEST_F(PrizeStageTest, EscDuringAReplacementLeavesNothingToVoid) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  Press(Qt::Key_Tab);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  ASSERT_TRUE(engine_.Running());
  Esc();  // asks
  Esc();
  EXPECT_TRUE(evening_.Last().Empty());
  EXPECT_EQ(batches_.size(), 1u);
  Show();
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), -1);
}

// The black screen hides the stage from the audience: nothing is selected, asked or
// rolled behind it.
TEST_F(PrizeStageTest, TabDeleteAndClicksDoNothingBehindTheBlackScreen) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  Press(Qt::Key_B, QStringLiteral("b"));
  ASSERT_TRUE(stage.BlackedOut());
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.SelectedWinner(), -1);
  const QPoint inThird = stage.Grid->CellRect(2).center() + stage.Grid->pos();
  QMouseEvent click(QEvent::MouseButtonPress, inThird, stage.mapToGlobal(inThird), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&stage, &click);
  EXPECT_EQ(stage.SelectedWinner(), -1);
  Press(Qt::Key_B, QStringLiteral("b"));
  Press(Qt::Key_Tab);
  ASSERT_EQ(stage.SelectedWinner(), 0);
  Press(Qt::Key_B, QStringLiteral("b"));
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  EXPECT_FALSE(stage.VoidQuestion->isVisible());
  EXPECT_TRUE(voided_.empty());
  EXPECT_FALSE(engine_.Running());
}

// While a replacement rolls, the plaque counts the batch it completes and its cell keeps
// the remark back until the stop.
TEST_F(PrizeStageTest, AReplacementCompletesItsBatchAndHidesItsRemarkWhileItRolls) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  DrawOne();
  ASSERT_EQ(stage.Plaque->Progress(), "第 2 批 · 8 / 10");
  Press(Qt::Key_Tab);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  ASSERT_TRUE(engine_.Running());
  EXPECT_EQ(stage.Plaque->Progress(), "第 2 批 · 7 / 10");
  Ticks(3);
  EXPECT_FALSE(stage.Grid->Name(0).isEmpty());
  EXPECT_EQ(stage.Grid->Remark(0), QString());
  EXPECT_FALSE(stage.Grid->Remark(1).isEmpty());
  Space();
  EXPECT_FALSE(stage.Grid->Remark(0).isEmpty());
  EXPECT_EQ(stage.Plaque->Progress(), "第 2 批 · 8 / 10");
  EXPECT_EQ(prizes_.back(), "三等奖");
  EXPECT_EQ(voidPrizes_, std::vector<std::string>{"三等奖"});
}

// A prize that nobody it lets in is left for is done for the flow: said once, then the
// next prize, and at the end that all are drawn.
TEST_F(PrizeStageTest, APrizeWithNobodyEligibleLeftGivesWayToTheNext) {
  StageWindow& stage = ShowPlan({{"特别奖", 2, 1, "外宾"}, {"三等奖", 1, 1, ""}});
  const QString keys = stage.KeyHint->Text();
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "参与范围内已无人可抽");
  // The rule is for the operator, small on the key hint's line; the hall's letters keep to
  // what concerns the hall.
  EXPECT_EQ(stage.RemarkLabel->Text(), QString());
  EXPECT_TRUE(stage.KeyHint->Text().contains(QStringLiteral("外宾")))
      << stage.KeyHint->Text().toStdString();
  Space();
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：三等奖");
  EXPECT_EQ(stage.KeyHint->Text(), keys);
  DrawOne();
  ASSERT_EQ(batches_.size(), 1u);
  Space();  // 三等奖's roll of honour
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "全部奖项已抽完");
  EXPECT_EQ(stage.RemarkLabel->Text(), QString());
  EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("按 Esc 返回设置窗口"));
}

TEST_F(PrizeStageTest, TheVoidsQuestionGoesUnansweredAfterItsTime) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  Press(Qt::Key_Tab);
  EXPECT_EQ(stage.VoidTimer->interval(), 5000);
  stage.VoidTimer->setInterval(1);
  Press(Qt::Key_Delete);
  ASSERT_TRUE(stage.VoidTimer->isActive());
  QEventLoop loop;
  QTimer::singleShot(50, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(stage.VoidQuestion->isVisible());
  Press(Qt::Key_Delete);  // asks again, voids nothing
  EXPECT_TRUE(voided_.empty());
  EXPECT_TRUE(stage.VoidQuestion->isVisible());
}

// "再按 Delete 确认" waits for Delete alone: every other key takes it back and does nothing
// more, above all no draw key starts the next roll.
TEST_F(PrizeStageTest, WhileTheVoidIsAskedAnyOtherKeyOnlyTakesItBack) {
  const struct {
    const char* Name;
    int Key;
    QString Text;
    Qt::KeyboardModifiers Modifiers;
  } keys[] = {
      {"Space", Qt::Key_Space, QStringLiteral(" "), {}},
      {"Return", Qt::Key_Return, QStringLiteral("\r"), {}},
      {"a clicker's next", Qt::Key_PageDown, QString(), {}},
      {"→", Qt::Key_Right, QString(), {}},
      {"Tab", Qt::Key_Tab, QStringLiteral("\t"), {}},
      {"Shift+Tab", Qt::Key_Backtab, QString(), Qt::ShiftModifier},
      {"Esc", Qt::Key_Escape, QStringLiteral("\x1b"), {}},
      {"B", Qt::Key_B, QStringLiteral("b"), {}},
      {"M", Qt::Key_M, QStringLiteral("m"), {}},
      {"L", Qt::Key_L, QStringLiteral("l"), {}},
      {"F1", Qt::Key_F1, QString(), {}},
      {"Q", Qt::Key_Q, QStringLiteral("q"), {}},
      {"a letter", Qt::Key_A, QStringLiteral("a"), {}},
  };

  StageWindow& stage = ShowPlan({{"三等奖", 20, 4, ""}});
  DrawOne();
  const QStringList shown = CellNames(stage);
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Name);
    Press(Qt::Key_Tab);
    const int selected = stage.SelectedWinner();
    Press(Qt::Key_Delete);
    ASSERT_TRUE(stage.VoidQuestion->isVisible());
    Press(k.Key, k.Text, k.Modifiers);
    EXPECT_FALSE(stage.VoidQuestion->isVisible());
    EXPECT_FALSE(engine_.Running());
    EXPECT_TRUE(stage.isVisible());
    EXPECT_FALSE(stage.BlackedOut());
    EXPECT_FALSE(stage.HonourShown());
    EXPECT_FALSE(stage.KeyCardShown());
    EXPECT_FALSE(stage.Sound().Muted());
    EXPECT_EQ(stage.KeyHint->Text(), QStringLiteral("空格 开始/停止 · Esc 返回"));
    EXPECT_EQ(stage.SelectedWinner(), selected);
    EXPECT_EQ(CellNames(stage), shown);
    EXPECT_EQ(batches_.size(), 1u);
    EXPECT_TRUE(voided_.empty());
    // The next Delete asks again rather than voiding.
    Press(Qt::Key_Delete);
    EXPECT_TRUE(stage.VoidQuestion->isVisible());
    EXPECT_TRUE(voided_.empty());
    Press(Qt::Key_A, QStringLiteral("a"));
    Wait(10000);  // past the stop's stray-Esc time
  }
}

TEST_F(PrizeStageTest, AClickOnAWinnersNameSelectsIt) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  DrawOne();
  const QPoint inThird = stage.Grid->CellRect(2).center() + stage.Grid->pos();
  QMouseEvent click(QEvent::MouseButtonPress, inThird, stage.mapToGlobal(inThird), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&stage, &click);
  EXPECT_EQ(stage.SelectedWinner(), 2);
  EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
  Space();  // the next draw: no selection while rolling
  EXPECT_EQ(stage.SelectedWinner(), -1);
  EXPECT_EQ(stage.Grid->Selected(), -1);
}

TEST_F(PrizeStageTest, AClickersKeysDrawAndItsOtherKeysDoNothing) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 1, ""}});
  Press(Qt::Key_PageDown);
  EXPECT_TRUE(engine_.Running());
  Ticks(6);
  Press(Qt::Key_Right);
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(batches_.size(), 1u);
  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
  } others[] = {{Qt::Key_PageUp, {}}, {Qt::Key_Left, {}}, {Qt::Key_Up, {}},
                {Qt::Key_Down, {}},   {Qt::Key_F5, {}},   {Qt::Key_F5, Qt::ShiftModifier}};
  for (const auto& other : others) {
    SCOPED_TRACE(other.Key);
    Press(other.Key, {}, other.Modifiers);
    EXPECT_TRUE(stage.isVisible());
    EXPECT_FALSE(engine_.Running());
    EXPECT_EQ(stage.focusWidget(), stage.DrawButton);
  }
  EXPECT_EQ(batches_.size(), 1u);
}

TEST_F(PrizeStageTest, BlankingTheStageStopsTheDrawKeysUntilItComesBack) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 1, ""}});
  for (const auto& [key, text] : {std::pair{Qt::Key_B, QStringLiteral("b")},
                                  std::pair{Qt::Key_Period, QStringLiteral(".")}}) {
    SCOPED_TRACE(text.toStdString());
    Press(key, text);
    ASSERT_TRUE(stage.BlackedOut());
    EXPECT_EQ(stage.Blackout->geometry(), stage.rect());
    Space();
    Press(Qt::Key_PageDown);
    EXPECT_FALSE(engine_.Running());
    Press(key, text);
    EXPECT_FALSE(stage.BlackedOut());
  }
  Space();
  EXPECT_TRUE(engine_.Running());
  Press(Qt::Key_B, QStringLiteral("b"));
  Esc();  // Esc still leaves, black or not: asked twice while the names roll
  Esc();
  EXPECT_FALSE(stage.isVisible());
  EXPECT_TRUE(batches_.empty());
}

TEST_F(PrizeStageTest, APrizeForSomeEntrantsDrawsOnlyThem) {
  StageWindow& stage = ShowPlan({{"特别奖", 12, 5, "技术部 市场部"}, {"幸运奖", 9, 3, "-总经办"}});
  EXPECT_EQ(stage.Plaque->Note(), "参与范围：技术部、市场部");
  int rolls = 0;
  while (!stage.Run().CurrentDone() && rolls++ < 10) {
    Space();
    Ticks(4);
    Space();
    for (const Entry* e : batches_.back()) EXPECT_NE(e->Remark, "总经办") << e->Name;
  }
  EXPECT_EQ(stage.Run().Drawn(0), 12u);
  Space();  // 特别奖's roll of honour
  Space();  // 下一项：幸运奖
  EXPECT_EQ(stage.Plaque->Note(), "参与范围：除 总经办 外");
  // Twenty entrants may win either prize; twelve have: eight are left for nine places.
  DrawOne();
  DrawOne();
  DrawOne();
  EXPECT_EQ(batches_.back().size(), 2u);
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "参与范围内已无人可抽");
  for (std::size_t i = 0; i < pool_.Entries.size(); ++i)
    EXPECT_TRUE(pool_.Entries[i].Remark != "总经办" || !pool_.Drawn[i]) << i;
}

// A batch has one drum roll and one hit, as one name has, and a replacement its own.
TEST_F(PrizeStageTest, ABatchStopPlaysOneHitAndAReplacementItsOwn) {
  StageWindow& stage = ShowPlan({{"三等奖", 10, 4, ""}});
  FakeSound sound;
  stage.SetSound(&sound);
  DrawOne();
  EXPECT_EQ(sound.Count(QStringLiteral("StartRoll")), 1);
  EXPECT_EQ(sound.Count(QStringLiteral("PlayHit")), 1);
  Press(Qt::Key_Tab);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  EXPECT_EQ(sound.Count(QStringLiteral("StartRoll")), 2);
  Ticks(6);
  Space();
  EXPECT_EQ(sound.Count(QStringLiteral("PlayHit")), 2);
  stage.SetSound(nullptr);
}

}  // namespace
}  // namespace tovrani
