// A sealed evening (公开验证) draws its plan in order: the stage starts on the prize whose
// turn it is and moves on as core/Notary's order has it (an earlier prize opened again by a
// void first, a prize with places but nobody left passed only then), and the settings
// window offers that prize alone.
#include <map>

#include "core/PrizeRun.h"
#include "tests/TempFolder.h"
#include "tests/ui/EveningFixture.h"
#include "tests/ui/StageFixture.h"

namespace tovrani {
namespace {

class PrizeOrderStageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::vector<Entry> entries{{"名字0", "技术部 实习"}};
    for (int i = 1; i < 12; ++i) entries.push_back({"名字" + std::to_string(i), "市场部"});
    Fill(entries);
  }

  // The stage of a sealed evening, put on `chosen` as the settings window might have.
  StageWindow& ShowSealed(const PrizePlan& plan, std::size_t chosen) {
    SealThePool(plan, temp_.Path());
    StageWindow& stage = Show();
    stage.SetRun(PrizeRun(plan, {}, chosen));
    stage.OnWinners = [this](const std::vector<const Entry*>& winners, const std::string& prize) {
      for (std::size_t i = 0; i < winners.size(); ++i) prizes_.push_back(prize);
    };
    return stage;
  }

  TempFolder temp_{"tovrani-order"};
  std::vector<std::string> prizes_;  // the prize of each winner, in order
};

TEST_F(PrizeOrderStageTest, TheStageStartsOnThePrizeWhoseTurnItIsWhateverWasChosen) {
  const PrizePlan plan = {{"三等奖", 2, 2, ""}, {"一等奖", 1, 1, "市场部"}};
  StageWindow& stage = ShowSealed(plan, 1);
  EXPECT_EQ(stage.Run().CurrentIndex(), 0u);
  EXPECT_EQ(stage.Plaque->Title(), "三等奖");
  DrawOne();
  Space();  // 三等奖's roll of honour
  ASSERT_TRUE(stage.HonourShown());
  Space();  // and the next prize
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：一等奖");
  DrawOne();
  EXPECT_EQ(prizes_, (std::vector<std::string>{"三等奖", "三等奖", "一等奖"}));
  EXPECT_EQ(notary_->NextEvent(), 3u);
  EXPECT_FALSE(notary_->DuePrize());
}

TEST_F(PrizeOrderStageTest, AnEarlierPrizeOpenedAgainByAVoidIsDrawnBeforeTheCurrentOne) {
  const PrizePlan plan = {{"三等奖", 2, 2, ""}, {"一等奖", 2, 1, ""}};
  StageWindow& stage = ShowSealed(plan, 0);
  DrawOne();
  Space();
  Space();
  DrawOne();  // the first of 一等奖
  ASSERT_EQ(prizes_.back(), "一等奖");
  // A winner of 三等奖 is voided (logged before a restart, say): its place comes first.
  notary_->Void("三等奖", notary_->Winners().front().first);
  evening_.Run().Voided(0);
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：三等奖");
  EXPECT_EQ(stage.Plaque->Title(), "三等奖");
  DrawOne();
  EXPECT_EQ(prizes_.back(), "三等奖");
  Space();  // 三等奖 is full again: on to 一等奖 (its roll came once already)
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：一等奖");
  DrawOne();
  EXPECT_EQ(prizes_, (std::vector<std::string>{"三等奖", "三等奖", "一等奖", "三等奖", "一等奖"}));
  EXPECT_EQ(notary_->NextEvent(), 5u);
}

TEST_F(PrizeOrderStageTest, APrizeWithPlacesButNobodyLeftIsPassedOnlyWhenNoneIsLeft) {
  const PrizePlan plan = {{"实习奖", 3, 1, "实习"}, {"三等奖", 2, 2, ""}};
  StageWindow& stage = ShowSealed(plan, 1);
  EXPECT_EQ(stage.Plaque->Title(), "实习奖");
  DrawOne();  // its one entrant
  ASSERT_EQ(prizes_, std::vector<std::string>{"实习奖"});
  // Two places are left and nobody to fill them: said, then passed.
  Space();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "参与范围内已无人可抽");
  EXPECT_EQ(stage.Plaque->Title(), "实习奖");
  EXPECT_EQ(notary_->DuePrize(), 1u);
  Space();  // 实习奖's roll of honour
  Space();
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：三等奖");
  DrawOne();
  EXPECT_EQ(prizes_, (std::vector<std::string>{"实习奖", "三等奖", "三等奖"}));
}

// Ten entrants, four of 技术部.
constexpr char kList[] =
    "林晓 市场部\n王芳 技术部\n张伟 财务部\n李娜 技术部\n刘洋 人力资源部\n"
    "陈静 技术部\n杨磊 市场部\n赵敏 财务部\n黄勇 技术部\n周杰 销售部\n";
constexpr char kPlan[] = "[Prizes]\r\nPrize1=三等奖|2|2\r\nPrize2=一等奖|1|1|技术部\r\n";

class PrizeOrderSettingsTest : public EveningFixture {
 protected:
  PrizeOrderSettingsTest() : EveningFixture(Sealable::kYes) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EveningFixture::SetUp());
    WriteFile(folder_ + QStringLiteral("名单.txt"), kList);
    WriteFile(SettingsFile(), "[Option]\r\nDict=" + IniText(folder_ + "名单.txt") +
                                  "\r\nVerifiable=1\r\n" + IniTextFromUtf8(kPlan).value());
  }
};

TEST_F(PrizeOrderSettingsTest, ASealedEveningOffersOnlyThePrizeWhoseTurnItIs) {
  SettingsWindow& settings = Open();
  // Before the seal the organiser chooses freely.
  EXPECT_TRUE(settings.PrizeChoice->isEnabled());
  EXPECT_TRUE(settings.PrizeChoice->toolTip().isEmpty());
  settings.PrizeChoice->setCurrentIndex(1);
  settings.StartButton->click();
  ASSERT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  ASSERT_TRUE(evening_->Sealed());
  // 一等奖 was chosen, but 三等奖 comes first.
  EXPECT_EQ(stage_->PrizeName(), "三等奖");
  for (const QChar c : QStringLiteral("4 8 15"))
    Type(stage_->DrawButton, c == u' ' ? Qt::Key_Space : Qt::Key_0 + (c.unicode() - u'0'));
  Type(stage_->DrawButton, Qt::Key_Return);
  stage_->DrawPressed();
  for (int i = 0; i < 3; ++i) stage_->RollTick();
  stage_->DrawPressed();
  ASSERT_EQ(evening_->Rows().size(), 2u);
  stage_->LeaveOnEscape(Qt::Key_Escape);

  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "as the stage closed");
    if (restarted) {
      Close();
      Open();
    }
    EXPECT_EQ(settings_->PrizeChoice->currentIndex(), 1);
    EXPECT_FALSE(settings_->PrizeChoice->isEnabled());
    EXPECT_TRUE(settings_->PrizeChoice->toolTip().contains(QStringLiteral("现在轮到“一等奖”")))
        << settings_->PrizeChoice->toolTip().toStdString();
  }
}

}  // namespace
}  // namespace tovrani
