// The pre-show check as the organiser meets it: its lines for what core/PreShowCheck finds
// (a table), the dialog opening by itself at 开始抽奖 when a line is red, 仍然开始 and
// 返回修改, the button 赛前检查, and a new plan that runs one prize per person.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CheckInRecord.h"
#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/PreShowCheck.h"
#include "platform/SystemInfo.h"
#include "tests/FakeDialogs.h"
#include "tests/ui/EveningFixture.h"
#include "ui/settings/PreShowCheckDialog.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// Tests the pre-show check at two levels. A table feeds plans and ready-made file states through
// CheckPlan and PreShowLines and compares the lines one by one, with no window involved. The
// window tests then press buttons in a real settings window and read the dialog through the hook
// dialogs_.WhileDialogIsUp, which has to be set before the click that opens it. There the dialog
// gives only text and colour, so this red is what tells a problem line from a plain one.
const QColor kRed(0xC0, 0x10, 0x10);

// ---------------------------------------------------------------------------------------
// The lines

struct LinesCase {
  // Becomes the last part of the test's name through the lambda that closes the table, so it must
  // be unique and hold only characters that a C++ identifier may hold.
  const char* Name;
  PrizePlan Plan;
  // Picks which of the two rule lines is expected, kOnePrize or kTakePartAgain.
  bool OnePrizePerPerson;
  // The file results are handed in as data, so the D: paths are only text and need not exist on
  // the machine that runs the test.
  FileChecks Files;
  // In the order shown: list, rule, total of the prizes, one line for each prize in plan order,
  // record file, settings file, picture. The test compares by index, so a line in another place
  // fails.
  std::vector<PreShowLine> Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinesCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.Name; }

// The second field is the remark that the rules of a prize are matched against. 技术部 fits two of
// the four. "-部 -办" fits nobody, because three remarks contain 部 and the fourth, 总经办, contains 办.
const std::vector<Entry> kFour = {
    {"张三", "技术部"}, {"李四", "技术部"}, {"王五", "市场部"}, {"赵六", "总经办"}};

// Sets the two paths and nothing else. The table therefore relies on the defaults of FileChecks to
// mean that both files can be written and that no picture was chosen.
FileChecks Writable() {
  FileChecks files;
  files.RecordFile = QStringLiteral("D:\\年会\\中奖记录.csv");
  files.SettingsFile = QStringLiteral("D:\\年会\\Kelvara.ini");
  return files;
}

// Starts from Writable(), so a case states only what differs from it. The parameter is a plain
// function pointer, which a lambda converts to only if it captures nothing.
FileChecks With(void (*change)(FileChecks&)) {
  FileChecks files = Writable();
  change(files);
  return files;
}

// The path in this text and in the next one must match those in Writable(); change them together.
const PreShowLine kRecordFine{QStringLiteral("中奖记录：可以写入 · D:\\年会\\中奖记录.csv"), false};
const PreShowLine kSettingsFine{QStringLiteral("设置文件：可以写入 · D:\\年会\\Kelvara.ini"),
                                false};
const PreShowLine kBuiltInPicture{QStringLiteral("背景图片：默认图片"), false};
const PreShowLine kOnePrize{QStringLiteral("规则：每人最多中一个奖（已勾选“已中奖者不再参与”）"),
                            false};
const PreShowLine kTakePartAgain{
    QStringLiteral("规则：已中奖者仍可抽中其他奖项（未勾选“已中奖者不再参与”）"), false};
// People in all and people still to be drawn are both 4 in each case, as the table passes an empty
// third argument to CheckPlan.
const PreShowLine kFourIn{QStringLiteral("名单：共 4 人，还可抽 4 人"), false};

class PreShowLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(PreShowLinesTest, SayWhatStandsAndWhatIsWrongInRed) {
  const LinesCase& c = GetParam();
  // The standing comes from the real CheckPlan and is not written by hand, so the table checks the
  // counting as well as the wording.
  const PlanStanding standing = CheckPlan(kFour, c.Plan, {}, c.OnePrizePerPerson);
  const std::vector<PreShowLine> lines = PreShowLines(c.Plan, standing, c.Files);
  // Has to stop the test: the loop below indexes both vectors with the same i and would run past
  // the end of the shorter one.
  ASSERT_EQ(lines.size(), c.Expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Text, c.Expected[i].Text) << i;
    EXPECT_EQ(lines[i].Problem, c.Expected[i].Problem) << i;
  }
}

// The cases separate two kinds of shortage. With 3 places for 技术部 and 2 people in it, the line of
// that prize is red, while the total of 4 places for 4 people stays plain. With prizes of 3 and 2
// places open to all 4 people, each prize fits by itself, but under one prize per person the sum
// of 5 is more than 4, so the total is red and the prize lines are not.
INSTANTIATE_TEST_SUITE_P(
    Lines, PreShowLinesTest,
    ::testing::Values(
        LinesCase{"AllWell",
                  {{"三等奖", 2, 1, ""}, {"特别奖", 1, 1, "技术部"}},
                  true,
                  Writable(),
                  {kFourIn,
                   kOnePrize,
                   {QStringLiteral("奖项：2 个，共 3 个名额，还剩 3 个"), false},
                   {QStringLiteral("三等奖：名额 2，所有人 4 人，还可抽 4 人"), false},
                   {QStringLiteral("特别奖：名额 1，参与范围“技术部” 2 人，还可抽 2 人"), false},
                   kRecordFine,
                   kSettingsFine,
                   kBuiltInPicture}},
        LinesCase{"ATypoInTheRule",
                  {{"特别奖", 1, 1, "研发部"}},
                  true,
                  Writable(),
                  {kFourIn,
                   kOnePrize,
                   {QStringLiteral("奖项：1 个，共 1 个名额，还剩 1 个"), false},
                   {QStringLiteral("特别奖：名额 1，参与范围“研发部” 0 人，还可抽 0 人 —— "
                                   "研发部：名单中没有人的备注含有这个词"),
                    true},
                   kRecordFine,
                   kSettingsFine,
                   kBuiltInPicture}},
        LinesCase{"FewerInTheRuleThanPlacesAndEveryoneExcluded",
                  {{"特别奖", 3, 1, "技术部"}, {"阳光奖", 1, 1, "-部 -办"}},
                  false,
                  Writable(),
                  {kFourIn,
                   kTakePartAgain,
                   {QStringLiteral("奖项：2 个，共 4 个名额，还剩 4 个"), false},
                   {QStringLiteral("特别奖：名额 3，参与范围“技术部” 2 人，还可抽 2 人 —— "
                                   "符合参与范围的 2 人少于名额 3"),
                    true},
                   {QStringLiteral("阳光奖：名额 1，参与范围“-部 -办” 0 人，还可抽 0 人 —— "
                                   "参与范围把名单上的人全部排除了"),
                    true},
                   kRecordFine,
                   kSettingsFine,
                   kBuiltInPicture}},
        LinesCase{"MorePlacesThanPeopleWithOnePrizePerPerson",
                  {{"三等奖", 3, 1, ""}, {"二等奖", 2, 1, ""}},
                  true,
                  Writable(),
                  {kFourIn,
                   kOnePrize,
                   {QStringLiteral("奖项：2 个，共 5 个名额，还剩 5 个 —— 多于还可抽的 4 人，"
                                   "最后的奖项会抽不满"),
                    true},
                   {QStringLiteral("三等奖：名额 3，所有人 4 人，还可抽 4 人"), false},
                   {QStringLiteral("二等奖：名额 2，所有人 4 人，还可抽 4 人"), false},
                   kRecordFine,
                   kSettingsFine,
                   kBuiltInPicture}},
        LinesCase{"NoPlanAndFilesThatCannotBeWrittenAndAPictureThatDoesNotLoad",
                  {},
                  false,
                  With([](FileChecks& files) {
                    // Each unwritable file turns its own line red, and that line says what would
                    // be lost as well as naming the path.
                    files.RecordWritable = false;
                    files.SettingsWritable = false;
                    files.Picture = QStringLiteral("D:\\年会\\背景.jpg");
                    // When this is set, the picture line consists of it after the heading. The
                    // path appears once, from inside the sentence, and is not added at the end as
                    // it is for a picture that loads.
                    files.PictureProblem = QStringLiteral("无法显示图片“D:\\年会\\背景.jpg”。");
                  }),
                  {kFourIn,
                   kTakePartAgain,
                   {QStringLiteral("奖项：没有奖项设置，每次抽取一人"), false},
                   {QStringLiteral("中奖记录：无法写入，中奖者将无法保存 · D:\\年会\\中奖记录.csv"),
                    true},
                   {QStringLiteral("设置文件：无法写入，所选的文件和奖项不会被记住 · "
                                   "D:\\年会\\Kelvara.ini"),
                    true},
                   {QStringLiteral("背景图片：无法显示图片“D:\\年会\\背景.jpg”。"), true}}},
        LinesCase{"APictureThatLoads",
                  {},
                  true,
                  With([](FileChecks& files) { files.Picture = QStringLiteral("D:\\背景.jpg"); }),
                  {kFourIn,
                   kOnePrize,
                   {QStringLiteral("奖项：没有奖项设置，每次抽取一人"), false},
                   kRecordFine,
                   kSettingsFine,
                   {QStringLiteral("背景图片：可以显示 · D:\\背景.jpg"), false}}}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// The windows

constexpr std::string_view kSix =
    "林晓 市场部\r\n周雨桐 技术部\r\n陈浩然 财务部\r\n王芳 技术部\r\n赵磊 销售部\r\n孙悦 "
    "法务部\r\n";

// Gives each window test an open settings window whose list is the six people of kSix, two of them
// in 技术部 and none in 研发部.
class PreShowWindowTest : public EveningFixture {
 protected:
  void SetUp() override {
    // A fatal failure in a called function ends only that function. The macro ends this one too,
    // before settings_ is used without a window behind it.
    ASSERT_NO_FATAL_FAILURE(EveningFixture::SetUp());
    Open();
    // The file is written before ListPath names it, so the window never points at a list that is
    // not there yet.
    WriteFile(folder_ + QStringLiteral("名单.txt"), kSix);
    settings_->ListPath->setText(Path(QStringLiteral("名单.txt")));
  }

  void UsePlan(PrizePlan plan) {
    // Stands in for the plan dialog and hands back a ready plan. The plan is captured by value
    // because the function stays in settings_ after UsePlan has returned.
    settings_->PlanEditor = [plan](PrizePlan& edited) {
      edited = plan;
      return true;
    };
    // Goes through the button and does not set the plan directly, so whatever the window does
    // after an edit happens here too, such as ticking SkipWinners for a first plan.
    settings_->PlanButton->click();
  }

  // The lines of the dialog that is up, each with whether it is in red.
  static std::vector<PreShowLine> LinesOf(const QDialog& dialog) {
    const auto* check = dynamic_cast<const PreShowCheckDialog*>(&dialog);
    // An ASSERT cannot be used in a function that returns a value. The failure is noted here, and
    // the check below returns an empty vector so that the null pointer is not followed.
    EXPECT_NE(check, nullptr);
    std::vector<PreShowLine> lines;
    if (!check) return lines;
    for (int i = 0; i < check->Lines->count(); ++i) {
      const QListWidgetItem* item = check->Lines->item(i);
      // The match is exact: a line in another shade of red would be read as having no problem.
      lines.push_back({item->text(), item->foreground().color() == kRed});
    }
    return lines;
  }
};

// One answer to a check that opened by itself, and whether the stage is up afterwards.
struct StartCase {
  const char* Name;
  const char* Button;  // pressed in the check; nullptr: it must not open
  bool StageShown;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.Name; }

// PreShowWindowTest is already a test fixture, so only the parameter is added. TestWithParam would
// bring in ::testing::Test a second time.
class PreShowStartTest : public PreShowWindowTest,
                         public ::testing::WithParamInterface<StartCase> {};

TEST_P(PreShowStartTest, OpensByItselfOnARedLineAndStartsOnlyOnStartAnyway) {
  const StartCase& c = GetParam();
  // None of the six remarks contains 研发部, so 特别奖 has 0 people for its 1 place. Three places in all
  // for six people are no problem, and neither is 三等奖.
  UsePlan({{"三等奖", 2, 1, ""}, {"特别奖", 1, 1, "研发部"}});
  std::vector<PreShowLine> shown;
  QStringList buttons;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) {
    // Lines and captions are copied before the button is pressed, since the dialog can be read
    // only while it is up.
    shown = LinesOf(dialog);
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
    // c.Button is the object name of the button, not its caption, so a change of wording does not
    // break the lookup.
    dialog.findChild<QPushButton*>(QString::fromLatin1(c.Button))->click();
  };
  settings_->StartButton->click();
  EXPECT_EQ(dialogs_.DialogTitles, QStringList{QStringLiteral("赛前检查")});
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("返回修改"), QStringLiteral("仍然开始")}));
  const PreShowLine typo{QStringLiteral("特别奖：名额 1，参与范围“研发部” 0 人，还可抽 0 人 —— "
                                        "研发部：名单中没有人的备注含有这个词"),
                         true};
  // Looks for the one line that matters here and leaves the rest to other tests, because some
  // lines carry the path of this run's folder.
  EXPECT_NE(std::find(shown.begin(), shown.end(), typo), shown.end());
  EXPECT_EQ(stage_->isVisible(), c.StageShown);
  stage_->hide();
}

INSTANTIATE_TEST_SUITE_P(Answers, PreShowStartTest,
                         ::testing::Values(StartCase{"BackToChange", "BackButton", false},
                                           StartCase{"StartAnyway", "StartAnywayButton", true}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.Name);
                         });

// An Esc for a speech between prizes: the red line the organiser started despite stays
// shut at the next 开始抽奖, and opens again once it reads otherwise (a rule changed).
TEST_F(PreShowWindowTest, StaysShutOnARedLineAlreadyStartedDespiteAndOpensOnANewOne) {
  UsePlan({{"三等奖", 2, 1, ""}, {"特别奖", 1, 1, "研发部"}});
  // Stays installed for all the starts below. It lets the stage open whether or not the check came
  // up, so the number of dialog titles is what tells the two apart.
  dialogs_.WhileDialogIsUp = [](QDialog& dialog) {
    dialog.findChild<QPushButton*>(QStringLiteral("StartAnywayButton"))->click();
  };
  settings_->StartButton->click();
  ASSERT_TRUE(stage_->isVisible());
  stage_->close();
  settings_->StartButton->click();
  // Still the one title from the first start: the second start opened no dialog.
  EXPECT_EQ(dialogs_.DialogTitles.size(), 1);
  EXPECT_TRUE(stage_->isVisible());
  stage_->close();

  // 研发一部 matches nobody either, so the problem is of the same kind. Only the text of the line
  // differs, and that is enough for the check to open again.
  UsePlan({{"三等奖", 2, 1, ""}, {"特别奖", 1, 1, "研发一部"}});
  settings_->StartButton->click();
  EXPECT_EQ(dialogs_.DialogTitles.size(), 2);
  stage_->close();
}

TEST_F(PreShowWindowTest, StaysShutAtStartWhenNothingIsRed) {
  // 技术部 has 周雨桐 and 王芳, two people for one place, so no line of the plan is red.
  UsePlan({{"三等奖", 2, 1, ""}, {"特别奖", 1, 1, "技术部"}});
  settings_->StartButton->click();
  EXPECT_TRUE(dialogs_.DialogTitles.isEmpty());
  EXPECT_TRUE(stage_->isVisible());
  stage_->hide();
}

TEST_F(PreShowWindowTest, TheButtonShowsTheListAsItIsNowWithCloseOnly) {
  UsePlan({{"特别奖", 3, 1, "技术部"}});
  settings_->OwnPicture->setChecked(true);
  // No file of this name is made. The line is expected to say so and to announce the default
  // picture, which is other wording than for a picture that exists but does not load.
  settings_->PicturePath->setText(QDir::toNativeSeparators(folder_ + QStringLiteral("没有.jpg")));
  std::vector<PreShowLine> shown;
  QStringList buttons;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) {
    shown = LinesOf(dialog);
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) buttons << button->text();
  };
  settings_->CheckButton->click();
  EXPECT_EQ(settings_->CheckButton->text(), QStringLiteral("赛前检查"));
  EXPECT_EQ(dialogs_.DialogTitles, QStringList{QStringLiteral("赛前检查")});
  EXPECT_EQ(buttons, QStringList{QStringLiteral("关闭")});
  // The dialog shows paths with the separators of the system, so the expected texts are built with
  // the same conversion.
  const QString record = QDir::toNativeSeparators(folder_ + QStringLiteral("中奖记录.csv"));
  const QString picture = QDir::toNativeSeparators(folder_ + QStringLiteral("没有.jpg"));
  // The whole list is compared, order included. The rule line is the one for a single prize per
  // person although this test ticks nothing itself: UsePlan did it by making a first plan.
  const std::vector<PreShowLine> expected = {
      {QStringLiteral("名单：共 6 人，还可抽 6 人"), false},
      {QStringLiteral("规则：每人最多中一个奖（已勾选“已中奖者不再参与”）"), false},
      {QStringLiteral("奖项：1 个，共 3 个名额，还剩 3 个"), false},
      {QStringLiteral("特别奖：名额 3，参与范围“技术部” 2 人，还可抽 2 人 —— "
                      "符合参与范围的 2 人少于名额 3"),
       true},
      {QStringLiteral("中奖记录：可以写入 · ") + record, false},
      {QStringLiteral("设置文件：可以写入 · ") +
           QDir::toNativeSeparators(folder_ + QStringLiteral("Kelvara.ini")),
       false},
      {QStringLiteral("背景图片：文件不存在，将显示默认图片 · ") + picture, true}};
  EXPECT_EQ(shown, expected);
  // The button only reports. Even with two red lines it leads neither to the stage nor to an offer
  // to start.
  EXPECT_FALSE(stage_->isVisible());
}

TEST_F(PreShowWindowTest, TheButtonSaysWhenTheListCannotBeRead) {
  settings_->ListPath->setText(QDir::toNativeSeparators(folder_ + QStringLiteral("不在.txt")));
  std::vector<PreShowLine> shown;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) { shown = LinesOf(dialog); };
  settings_->CheckButton->click();
  // Must stop the test when nothing was read, as shown[0] is used below.
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown[0].Problem);
  // Only the heading and the file name are fixed here, which leaves the wording of the reason free
  // to change.
  EXPECT_TRUE(shown[0].Text.startsWith(QStringLiteral("名单："))) << shown[0].Text.toStdString();
  EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("不在.txt"))) << shown[0].Text.toStdString();
}

// A record in the way (here a folder of its name, as a hand or another program may leave)
// is red before the show, not after the first winner.
TEST_F(PreShowWindowTest, ARecordThatCannotBeWrittenIsRed) {
  // A folder cannot be opened as a file, so this blocks writing without any change of access
  // rights.
  ASSERT_TRUE(QDir().mkdir(folder_ + QStringLiteral("中奖记录.csv")));
  std::vector<PreShowLine> shown;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) { shown = LinesOf(dialog); };
  settings_->CheckButton->click();
  const PreShowLine record{QStringLiteral("中奖记录：无法写入，中奖者将无法保存 · ") +
                               QDir::toNativeSeparators(folder_ + QStringLiteral("中奖记录.csv")),
                           true};
  EXPECT_NE(std::find(shown.begin(), shown.end(), record), shown.end());
}

// With 仅已签到者参与抽奖 and no check-in yet this run, the check counts those checked in
// from the record on the disk, as the draw's book counts them, and leaves check-in as it
// found it: no book opened, nothing written.
TEST_F(PreShowWindowTest, CountsTheCheckedInFromTheRecordWithoutOpeningCheckIn) {
  // SetUp has already opened a window. It is closed first so that the settings written below are
  // there when Open() reads them.
  Close();
  WriteFile(SettingsFile(), "[Option]\r\nDict=" + IniText(Path(QStringLiteral("名单.txt"))) +
                                "\r\nCheckInOnly=1\r\n");
  const QString recordFile =
      Path(QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName)));
  // Traced by name: 王芳, 赵磊 and 孙悦 check in, which makes 3. 赵磊 is then withdrawn by staff, which
  // leaves 2. 张伟 is not on the list and adds nothing, so the expected count is 2 and not 3.
  const std::string record =
      "\xEF\xBB\xBF时间,名字,备注,方式,手机标识\r\n"
      "2026-12-15 19:00:00,王芳,技术部,扫码,h1\r\n"
      "2026-12-15 19:01:00,赵磊,销售部,工作人员,\r\n"
      "2026-12-15 19:02:00,孙悦,法务部,工作人员,\r\n"
      "2026-12-15 19:03:00,赵磊,销售部,工作人员撤销,\r\n"
      "2026-12-15 19:04:00,张伟,销售部,扫码,h2\r\n";  // not on this list
  WriteFile(recordFile, record);
  SettingsWindow& settings = Open();
  // Makes sure the setting was taken from the file. Otherwise a missing line below would point to
  // the wrong cause.
  ASSERT_TRUE(settings.CheckInChosen().Only);
  // Taken before the click and compared after it, so a change that check-in made and undid in
  // between should show as well.
  const std::uint64_t changes = settings.CheckIns->Changes();
  std::vector<PreShowLine> shown;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) { shown = LinesOf(dialog); };
  const PreShowLine twoIn{QStringLiteral("仅已签到者参与抽奖：已签到 2 人"), false};

  settings.CheckButton->click();
  EXPECT_NE(std::find(shown.begin(), shown.end(), twoIn), shown.end());
  EXPECT_EQ(settings.CheckIns->Book(), nullptr);
  EXPECT_FALSE(settings.CheckIns->Serving());
  EXPECT_EQ(settings.CheckIns->Changes(), changes);
  // Compares the whole text, so an appended row or a rewritten header would be noticed.
  EXPECT_EQ(ReadFile(recordFile), record);

  // The book the draw opens on the list says the same.
  settings.CheckIns->OpenBook(settings.ListPath->Path(),
                              {{"林晓", "市场部"},
                               {"周雨桐", "技术部"},
                               {"陈浩然", "财务部"},
                               {"王芳", "技术部"},
                               {"赵磊", "销售部"},
                               {"孙悦", "法务部"}},
                              settings.CheckInRecord());
  ASSERT_EQ(settings.CheckIns->Book()->CheckedInCount(), 2u);
  // Empties the lines of the first dialog. If the second click opened nothing, the old line would
  // otherwise still be found.
  shown.clear();
  settings.CheckButton->click();
  EXPECT_NE(std::find(shown.begin(), shown.end(), twoIn), shown.end());
}

// A record that cannot be read is red, and check-in stays closed.
TEST_F(PreShowWindowTest, ACheckInRecordThatCannotBeReadIsRedAndOpensNothing) {
  Close();
  WriteFile(SettingsFile(), "[Option]\r\nDict=" + IniText(Path(QStringLiteral("名单.txt"))) +
                                "\r\nCheckInOnly=1\r\n");
  // A folder in place of the record makes reading fail. An absent record would be another case,
  // hence the ASSERT.
  ASSERT_TRUE(
      QDir().mkdir(Path(QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName)))));
  SettingsWindow& settings = Open();
  std::vector<PreShowLine> shown;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) { shown = LinesOf(dialog); };
  settings.CheckButton->click();
  const auto line = std::find_if(shown.begin(), shown.end(), [](const PreShowLine& l) {
    return l.Text.startsWith(QStringLiteral("仅已签到者参与抽奖：签到记录无法读取 · "));
  });
  // The iterator is dereferenced next, so the test must end here if the line was not found.
  ASSERT_NE(line, shown.end());
  EXPECT_TRUE(line->Problem);
  EXPECT_EQ(settings.CheckIns->Book(), nullptr);
}

// A plan made in 奖项设置… runs one prize per person; the organiser may untick it, and a
// change to the plan after that leaves the choice alone.
TEST_F(PreShowWindowTest, ANewPlanTicksOnePrizePerPersonOnce) {
  // The starting point of the test: if the box were ticked already, the tick after the first plan
  // would prove nothing.
  ASSERT_FALSE(settings_->SkipWinners->isChecked());
  EXPECT_EQ(settings_->SkipWinners->toolTip(),
            QStringLiteral("不勾选时，已中奖的人还能抽中其他奖项（同一个奖项仍不会重复中奖）。"));
  UsePlan({{"三等奖", 2, 1, ""}});
  EXPECT_TRUE(settings_->SkipWinners->isChecked());
  settings_->SkipWinners->setChecked(false);
  // This plan replaces one that exists, so the box keeps the organiser's choice, unlike at the
  // first plan above.
  UsePlan({{"三等奖", 2, 1, ""}, {"二等奖", 1, 1, ""}});
  EXPECT_FALSE(settings_->SkipWinners->isChecked());
  std::vector<PreShowLine> shown;
  dialogs_.WhileDialogIsUp = [&](QDialog& dialog) { shown = LinesOf(dialog); };
  settings_->CheckButton->click();
  // The rule is the second line of the check, so at least two lines must be there before shown[1]
  // is read.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[1].Text,
            QStringLiteral("规则：已中奖者仍可抽中其他奖项（未勾选“已中奖者不再参与”）"));
}

}  // namespace
}  // namespace tovrani
