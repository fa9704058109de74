// The stage's roll of honour: after a prize's last draw and on L, every winner who still
// holds the prize, in the order drawn, a page at a time; the draw keys turn the pages and
// leave it, Esc leaves at once, and without a plan L shows the typed prize's winners or
// this showing's. Read from the evening's rows, never from the screen.
#include <filesystem>
#include <map>

#include "core/HonourRoll.h"
#include "core/PrizeRun.h"
#include "tests/TempFolder.h"
#include "tests/ui/StageFixture.h"

namespace tovrani {
namespace {

class HonourStageTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    std::vector<Entry> entries;
    const char* const departments[] = {"技术部", "市场部", "总经办"};
    for (int i = 0; i < 200; ++i)
      entries.push_back({"名字" + std::to_string(i), departments[i % 3]});
    Fill(entries);
    evening_.SetRecord(temp_.Path() / kWinnersRecordName);
  }

  // The stage as the program wires it: each stop and void goes into the evening's record.
  StageWindow& ShowWith(PrizeRun run, const QString& typedPrize = QString()) {
    StageWindow& stage = Show();
    stage.SetRun(std::move(run), typedPrize);
    stage.OnWinners = [this](const std::vector<const Entry*>& winners, const std::string& prize) {
      std::vector<WinnerRow> rows;
      for (const Entry* e : winners) rows.push_back(evening_.RowOf(*e, prize, "20:00:00"));
      evening_.AddWinners(std::move(rows));
    };
    stage.OnVoid = [this](const Entry& voided, const std::string& prize) {
      evening_.AddWinner(evening_.RowOf(voided, prize, "20:01:00", kAbsentNote));
    };
    return stage;
  }

  QStringList Shown(const StageWindow& stage) const {
    QStringList names;
    for (int i = 0; i < stage.Grid->Count(); ++i)
      names << stage.Grid->Name(i) + u'|' + stage.Grid->Remark(i);
    return names;
  }
  QStringList Standing(const std::string& prize, std::size_t from = 0) const {
    QStringList names;
    for (const WinnerRow& row : HonourWinners(evening_.Rows(), prize, from))
      names << QString::fromStdString(row.Name + "|" + row.Remark);
    return names;
  }
  void PressL() { Press(Qt::Key_L, QStringLiteral("l")); }

  TempFolder temp_{"tovrani-honour"};
};

TEST_F(HonourStageTest, AfterAPrizesLastDrawItsRollComesPageByPageThenTheNextPrize) {
  SetScreenSizeForTests(QSize(1920, 1080));
  StageWindow& stage = ShowWith(PrizeRun({{"三等奖", 130, 50, ""}, {"二等奖", 2, 2, ""}}, {}, 0));
  for (int i = 0; i < 3; ++i) DrawOne();
  ASSERT_TRUE(stage.Run().CurrentDone());
  // A winner of the last batch is voided and replaced: off the roll, the replacement on.
  Press(Qt::Key_Tab, QStringLiteral("\t"));
  const QString voided = stage.Grid->Name(0);
  Press(Qt::Key_Delete);
  Press(Qt::Key_Delete);
  Ticks(6);
  Space();
  ASSERT_FALSE(engine_.Running());
  const QStringList standing = Standing("三等奖");
  ASSERT_EQ(standing.size(), 130);

  Space();
  ASSERT_TRUE(stage.HonourShown());
  EXPECT_EQ(stage.Plaque->Title(), QStringLiteral("三等奖 · 中奖名单 · 共 130 人"));
  EXPECT_TRUE(stage.Grid->isVisible());
  EXPECT_FALSE(stage.NameLabel->isVisible());
  QStringList seen;
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(stage.HonourShown());
    EXPECT_EQ(stage.Plaque->Progress(), QStringLiteral("第 %1 / 3 页").arg(page));
    EXPECT_TRUE(stage.Grid->RemarksShown());
    seen << Shown(stage);
    Space();
  }
  EXPECT_EQ(seen, standing);
  EXPECT_FALSE(seen.join(u'\n').contains(voided + u'|'));
  // Past the last page: the next prize, as without the roll.
  EXPECT_FALSE(stage.HonourShown());
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage.NameLabel->Text(), "下一项：二等奖");
  EXPECT_EQ(stage.Plaque->Title(), "二等奖");
  // The roll came once: the next press rolls the next prize.
  Space();
  EXPECT_TRUE(engine_.Running());
}

TEST_F(HonourStageTest, LShowsTheRollAtAnyTimeAndEscOrLLeavesItWithTheDrawBack) {
  StageWindow& stage = ShowWith(PrizeRun({{"三等奖", 30, 10, ""}}, {}, 0));
  DrawOne();
  const QStringList batch = Shown(stage);
  ASSERT_EQ(batch.size(), 10);
  for (const int leave : {Qt::Key_Escape, Qt::Key_L}) {
    SCOPED_TRACE(leave == Qt::Key_L ? "L" : "Esc");
    PressL();
    ASSERT_TRUE(stage.HonourShown());
    EXPECT_EQ(stage.Plaque->Title(), QStringLiteral("三等奖 · 中奖名单 · 共 10 人"));
    EXPECT_EQ(stage.Plaque->Progress(), QString());
    EXPECT_EQ(Shown(stage), Standing("三等奖"));
    Press(leave, leave == Qt::Key_L ? QStringLiteral("l") : QStringLiteral("\x1b"));
    EXPECT_FALSE(stage.HonourShown());
    EXPECT_TRUE(stage.isVisible());  // Esc left the roll, not the stage
    EXPECT_EQ(Shown(stage), batch);
    EXPECT_TRUE(stage.Grid->RemarksShown());
    EXPECT_EQ(stage.Plaque->Title(), "三等奖");
  }
  // The prize is not done: the next press draws its next batch.
  Space();
  EXPECT_TRUE(engine_.Running());
  // L does nothing while names roll.
  PressL();
  EXPECT_FALSE(stage.HonourShown());
}

// On the roll that comes up after a prize's last draw, a winner found not in the room is
// selected (Tab, Shift+Tab) and voided (Delete twice), whichever draw they came from: the
// replacement rolls in their cell of the last draw, or alone in the name's place, and the
// roll comes up again with the replacement on it.
TEST_F(HonourStageTest, AWinnerOfThePrizeJustDrawnIsVoidedFromItsRoll) {
  SetScreenSizeForTests(QSize(1920, 1080));
  const struct {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int Presses;
    int Cell;        // selected on the roll's page
    bool FromBatch;  // a winner of the last draw: replaced in its cell of the grid
  } cases[] = {
      {"Tab three times: a winner of the first draw", Qt::Key_Tab, {}, 3, 2, false},
      {"Shift+Tab: the last draw's last winner", Qt::Key_Backtab, Qt::ShiftModifier, 1, 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::filesystem::path folder = temp_.Path() / std::to_string(c.Cell);
    std::filesystem::create_directories(folder);
    evening_.SetRecord(folder / kWinnersRecordName);
    evening_.ReadRecord();
    evening_.Last().Clear();
    pool_.Drawn.assign(pool_.Entries.size(), false);
    StageWindow& stage = ShowWith(PrizeRun({{"三等奖", 10, 5, ""}, {"二等奖", 2, 2, ""}}, {}, 0));
    DrawOne();
    DrawOne();
    Space();
    ASSERT_TRUE(stage.HonourShown());
    const QStringList before = Shown(stage);
    ASSERT_EQ(before.size(), 10);
    for (int i = 0; i < c.Presses; ++i) Press(c.Key, {}, c.Modifiers);
    EXPECT_EQ(stage.Honour().Selected(), c.Cell);
    EXPECT_EQ(stage.Grid->Selected(), c.Cell);
    const QString voided = before[c.Cell].section(u'|', 0, 0);
    Press(Qt::Key_Delete);
    ASSERT_TRUE(stage.VoidQuestion->isVisible());
    EXPECT_EQ(stage.VoidQuestion->text(),
              QStringLiteral("再按 Delete 确认：%1 未到场，重抽一位").arg(voided));
    Press(Qt::Key_Delete);
    EXPECT_FALSE(stage.HonourShown());
    ASSERT_TRUE(engine_.Running());
    Ticks(6);
    Space();
    ASSERT_FALSE(engine_.Running());
    if (c.FromBatch) {
      EXPECT_EQ(stage.Grid->Count(), 5);
      EXPECT_TRUE(stage.Grid->isVisible());
      EXPECT_NE(stage.Grid->Name(4), voided);
    } else {
      EXPECT_TRUE(stage.NameLabel->isVisible());
      EXPECT_NE(stage.NameLabel->Text(), voided);
    }
    const QStringList standing = Standing("三等奖");
    ASSERT_EQ(standing.size(), 10);
    EXPECT_FALSE(standing.join(u'\n').contains(voided + u'|'));
    const std::vector<WinnerRow> rows = evening_.Rows();
    ASSERT_EQ(rows.size(), 12u);  // ten winners, the void, the replacement
    EXPECT_EQ(rows[10].Note, kAbsentNote);
    EXPECT_EQ(QString::fromStdString(rows[10].Name), voided);
    // The roll again, with the replacement, then the next prize.
    Space();
    ASSERT_TRUE(stage.HonourShown());
    EXPECT_EQ(Shown(stage), standing);
    Space();
    EXPECT_EQ(stage.NameLabel->Text(), "下一项：二等奖");
    // An earlier prize's roll is shown only: nobody on it is selected or voided.
    PressL();
    ASSERT_TRUE(stage.HonourShown());
    ASSERT_EQ(stage.Honour().Prize(), "三等奖");
    Press(Qt::Key_Tab, QStringLiteral("\t"));
    Press(Qt::Key_Delete);
    EXPECT_EQ(stage.Honour().Selected(), -1);
    EXPECT_EQ(stage.Grid->Selected(), -1);
    EXPECT_FALSE(stage.VoidQuestion->isVisible());
    stage_.reset();
  }
}

TEST_F(HonourStageTest, WithoutAPlanLShowsTheTypedPrizeOrThisShowingsWinners) {
  // An earlier showing's winners, in the record.
  ASSERT_TRUE(evening_.AddWinners({{"19:00:00", "幸运奖", "早到的人", "市场部", "名单.txt"},
                                   {"19:00:00", "", "上一场的人", "技术部", "名单.txt"}}));
  const struct {
    const char* Case;
    QString Typed;
    QString Title;
    int Shown;  // names on the roll
  } cases[] = {
      {"typed prize: the whole evening", QStringLiteral("幸运奖"),
       QStringLiteral("幸运奖 · 中奖名单 · 共 3 人"), 3},
      {"no prize: this showing only", QString(), QStringLiteral("中奖名单 · 共 2 人"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    StageWindow& stage = ShowWith(PrizeRun(), c.Typed);
    stage.ShowStage();
    DrawOne();
    DrawOne();
    PressL();
    ASSERT_TRUE(stage.HonourShown());
    EXPECT_EQ(stage.Plaque->Title(), c.Title);
    EXPECT_EQ(stage.Grid->Count(), c.Shown);
    EXPECT_TRUE(stage.Plaque->isVisible());
    Esc();
    EXPECT_FALSE(stage.HonourShown());
    stage.close();
  }
}

// For a picture with a title of its own, the organiser hides the plaque: it stays off the
// stage through the draws and the roll, and comes back when shown again.
TEST_F(HonourStageTest, AHiddenPlaqueStaysOffTheStage) {
  StageWindow& stage = ShowWith(PrizeRun({{"三等奖", 4, 2, ""}}, {}, 0));
  stage.SetPlaqueHidden(true);
  EXPECT_FALSE(stage.Plaque->isVisible());
  DrawOne();
  EXPECT_FALSE(stage.Plaque->isVisible());
  PressL();
  ASSERT_TRUE(stage.HonourShown());
  EXPECT_FALSE(stage.Plaque->isVisible());
  Esc();
  stage.SetPlaqueHidden(false);
  EXPECT_TRUE(stage.Plaque->isVisible());
  EXPECT_EQ(stage.Plaque->Title(), "三等奖");
}

TEST_F(HonourStageTest, TheKeyCardListsL) {
  StageWindow& stage = Show();
  Press(Qt::Key_F1);
  ASSERT_TRUE(stage.KeyCardShown());
  EXPECT_TRUE(stage.KeyCard->text().contains(QStringLiteral("<td>L</td>")));
}

// Sixty winners a page at 1080p, their names readable from the back of the hall: at least 40
// pixels of ink for the characters; the rows over the artwork have a band behind them.
TEST(HonourLayoutTest, SixtyNamesAPageStandTallEnoughWithBandsOverTheArtwork) {
  const struct {
    QSize Screen;
    int PerPage;  // at least
    int Ink;      // pixels of a name's ink at the least
  } cases[] = {{{1920, 1080}, 60, 40}, {{3840, 2160}, 60, 80}, {{1024, 768}, 30, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Screen.width()) + "x" + std::to_string(c.Screen.height()));
    SetScreenSizeForTests(c.Screen);
    const QRect calm = CalmAreaFor(c.Screen);
    const int perPage = HonourPageSizeFor(c.Screen, calm);
    EXPECT_GE(perPage, c.PerPage);
    QWidget stage;
    stage.resize(c.Screen);
    StageGrid grid(&stage);
    grid.setGeometry(QRect(QPoint(0, 0), c.Screen));
    grid.SetBackdrop(calm, nullptr);
    grid.SetCount(perPage, StageGrid::Kind::kHonour);
    ASSERT_EQ(grid.Count(), perPage);
    for (int i = 0; i < perPage; ++i)
      grid.SetCell(i, QStringLiteral("林晓明"), QStringLiteral("市场部"));
    for (int i = 0; i < perPage; ++i) {
      EXPECT_GE(grid.NameInk(i).height(), c.Ink) << i;
      // Each name and remark is in the calm area or on a band.
      for (const QRect& ink : {grid.NameInk(i), grid.RemarkInk(i)}) {
        bool onBand = false;
        for (const QRect& band : grid.Bands()) onBand = onBand || band.contains(ink);
        EXPECT_TRUE(calm.contains(ink) || onBand) << i;
      }
    }
    SetScreenSizeForTests(std::nullopt);
  }
}

}  // namespace
}  // namespace tovrani
