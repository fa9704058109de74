// The 奖项设置 dialog driven as the organiser drives it: rows added, removed and moved, a
// plan refused with its reason on the dialog's own line (no box waits for anyone), and a
// plan that goes into the settings file and comes back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "core/PrizePlan.h"
#include "core/Settings.h"
#include "platform/Skin.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "ui/settings/PrizePlanDialog.h"
#include "ui/settings/PrizePlanTexts.h"

namespace tovrani {

// Drives the prize plan dialog through its own widgets and reads the outcome from Plan(), the
// current row, ProblemLine and result(). FakeDialogs takes the place of message boxes: it records
// boxes and questions and answers yes or no from a queue the test fills beforehand. Later tests
// cover keyboard focus, contrast under the skin, a trip through the settings file and the texts
// for skipped lines. This printer makes GoogleTest show a prize as its settings line, and it
// stands outside the unnamed namespace so that it is found beside Prize.
void PrintTo(const Prize& prize, std::ostream* out) { *out << FormatPrizeLine(prize); }

namespace {

// The names and the places differ from row to row, so rows in a wrong order show up. Only the last
// prize has a rule.
const PrizePlan kEvening = {{"三等奖", 30, 10, ""},
                            {"二等奖", 10, 5, ""},
                            {"一等奖", 3, 1, ""},
                            {"特别奖", 2, 2, "技术部 市场部"}};

// Reduces a plan to the order of its names, which is all that the tests on moving and inserting
// rows compare.
std::vector<std::string> NamesOf(const PrizePlan& plan) {
  std::vector<std::string> names;
  for (const Prize& prize : plan) names.push_back(prize.Name);
  return names;
}

// Holds what the dialog tests share: a click that insists on an enabled button, and the fake for
// boxes and questions.
class PrizePlanDialogTest : public ::testing::Test {
 protected:
  void Click(QPushButton* button) {
    // Qt ignores click() on a disabled button without a word. This check names the button at once,
    // where the test would otherwise fail later for no visible reason.
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    button->click();
  }

  FakeDialogs dialogs_;  // any box would be recorded here, and none may open
};

TEST_F(PrizePlanDialogTest, ShowsThePlanItIsGiven) {
  PrizePlanDialog dialog(kEvening, nullptr);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("奖项设置"));
  // Must hold before the loop, because horizontalHeaderItem returns null for a column that does
  // not exist.
  ASSERT_EQ(dialog.Table->columnCount(), 4);
  const QStringList headers = {QStringLiteral("奖项"), QStringLiteral("名额"),
                               QStringLiteral("每次抽取"), QStringLiteral("参与范围")};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(dialog.Table->horizontalHeaderItem(column)->text(), headers[column]);
  ASSERT_EQ(dialog.Table->rowCount(), 4);
  EXPECT_EQ(dialog.NameEdit(3)->text(), QStringLiteral("特别奖"));
  EXPECT_EQ(dialog.TotalBox(0)->value(), 30);
  EXPECT_EQ(dialog.PerDrawBox(0)->value(), 10);
  EXPECT_EQ(dialog.EligibilityEdit(3)->text(), QStringLiteral("技术部 市场部"));
  // The plan goes into the table and comes out again equal, which later tests depend on when they
  // compare Plan() after an edit.
  EXPECT_EQ(dialog.Plan(), kEvening);
  // The buttons as the tests find them by name.
  for (const char* name :
       {"Table", "AddButton", "RemoveButton", "UpButton", "DownButton", "OkButton", "CancelButton"})
    EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(PrizePlanDialogTest, CountsStayWithinTheirRanges) {
  PrizePlanDialog dialog(kEvening, nullptr);
  // A spin box pulls a value into its range, so 5000 and 80 end at the two upper limits and are
  // not refused.
  dialog.TotalBox(0)->setValue(5000);
  dialog.PerDrawBox(0)->setValue(80);
  EXPECT_EQ(dialog.TotalBox(0)->value(), kMostPrizeWinners);
  EXPECT_EQ(dialog.PerDrawBox(0)->value(), kMostWinnersPerDraw);
  // The lower end is 1 for both counts: 0 and -3 each become 1.
  dialog.TotalBox(1)->setValue(0);
  dialog.PerDrawBox(1)->setValue(-3);
  EXPECT_EQ(dialog.TotalBox(1)->value(), 1);
  EXPECT_EQ(dialog.PerDrawBox(1)->value(), 1);
}

TEST_F(PrizePlanDialogTest, AddPutsANewPrizeAfterTheCurrentOneAndRemoveTakesItAway) {
  // Without a row there is no current prize, so the three buttons that act on one are off.
  PrizePlanDialog dialog({}, nullptr);
  EXPECT_EQ(dialog.Table->rowCount(), 0);
  EXPECT_FALSE(dialog.RemoveButton->isEnabled());
  EXPECT_FALSE(dialog.UpButton->isEnabled());
  EXPECT_FALSE(dialog.DownButton->isEnabled());

  Click(dialog.AddButton);
  ASSERT_EQ(dialog.Table->rowCount(), 1);
  EXPECT_EQ(dialog.Table->currentRow(), 0);
  // A new row has no name yet, one place and one winner a draw. Plan() reports it as it stands;
  // the name is checked only when the dialog is confirmed.
  EXPECT_EQ(dialog.Plan(), (PrizePlan{{"", 1, 1, ""}}));
  dialog.NameEdit(0)->setText(QStringLiteral("三等奖"));
  dialog.TotalBox(0)->setValue(30);
  Click(dialog.AddButton);
  dialog.NameEdit(1)->setText(QStringLiteral("一等奖"));
  // Back to row 0, so that the next prize goes in at row 1 and not at the end. The names run 三等奖,
  // then the new one, then 一等奖.
  dialog.Table->setCurrentCell(0, 0);
  Click(dialog.AddButton);  // between the two
  EXPECT_EQ(dialog.Table->currentRow(), 1);
  dialog.NameEdit(1)->setText(QStringLiteral("二等奖"));
  EXPECT_EQ(NamesOf(dialog.Plan()), (std::vector<std::string>{"三等奖", "二等奖", "一等奖"}));
  // Only the places were changed, so the winners per draw are still the 1 of a new row.
  EXPECT_EQ(dialog.Plan()[0], (Prize{"三等奖", 30, 1, ""}));

  // Row 1 goes and 一等奖 moves up into it, so the current row stays 1. The next removal takes the
  // last row, and the current row falls back to 0.
  Click(dialog.RemoveButton);
  EXPECT_EQ(NamesOf(dialog.Plan()), (std::vector<std::string>{"三等奖", "一等奖"}));
  EXPECT_EQ(dialog.Table->currentRow(), 1);  // the row that took its place
  Click(dialog.RemoveButton);
  EXPECT_EQ(dialog.Table->currentRow(), 0);  // the last row went: the one above
  Click(dialog.RemoveButton);
  EXPECT_TRUE(dialog.Plan().empty());
  EXPECT_FALSE(dialog.RemoveButton->isEnabled());
}

TEST_F(PrizePlanDialogTest, UpAndDownMoveTheCurrentPrizeAndStopAtTheEnds) {
  PrizePlanDialog dialog(kEvening, nullptr);
  EXPECT_EQ(dialog.Table->currentRow(), 0);
  EXPECT_FALSE(dialog.UpButton->isEnabled());
  // The current row travels with the prize: 三等奖 goes from row 0 to row 2, and 二等奖 and 一等奖 each
  // move up by one.
  Click(dialog.DownButton);
  Click(dialog.DownButton);
  EXPECT_EQ(dialog.Table->currentRow(), 2);
  EXPECT_EQ(NamesOf(dialog.Plan()),
            (std::vector<std::string>{"二等奖", "一等奖", "三等奖", "特别奖"}));
  // Row 3 is the last, so Down is now off. The Up that follows brings back the order from before
  // this step.
  Click(dialog.DownButton);
  EXPECT_FALSE(dialog.DownButton->isEnabled());
  Click(dialog.UpButton);
  EXPECT_EQ(NamesOf(dialog.Plan()),
            (std::vector<std::string>{"二等奖", "一等奖", "三等奖", "特别奖"}));
  // A prize moves with every field of its row, edits included.
  dialog.EligibilityEdit(2)->setText(QStringLiteral("-总经办"));
  Click(dialog.UpButton);
  EXPECT_EQ(dialog.Plan()[1], (Prize{"三等奖", 30, 10, "-总经办"}));
}

TEST_F(PrizePlanDialogTest, FocusInACellMakesItsRowCurrent) {
  PrizePlanDialog dialog(kEvening, nullptr);
  dialog.show();
  dialog.activateWindow();
  // Activation and focus arrive as events, so they must be processed before the focus is asked for
  // or checked.
  QApplication::processEvents();
  dialog.EligibilityEdit(2)->setFocus();
  QApplication::processEvents();
  if (!dialog.EligibilityEdit(2)->hasFocus()) GTEST_SKIP() << "this platform gave no focus";
  EXPECT_EQ(dialog.Table->currentRow(), 2);
  // Nothing was selected in the table by the test. That the button moves 一等奖 from row 2 proves
  // that the focus alone set the current row.
  Click(dialog.UpButton);
  EXPECT_EQ(NamesOf(dialog.Plan()),
            (std::vector<std::string>{"三等奖", "一等奖", "二等奖", "特别奖"}));
  dialog.TotalBox(3)->setFocus();  // a spin box hands its focus to its own edit
  QApplication::processEvents();
  EXPECT_EQ(dialog.Table->currentRow(), 3);
}

// A plan that must not be accepted, the row at fault and the sentence the dialog gives for it.
struct RefusalCase {
  const char* Name;
  PrizePlan Plan;
  int Row;  // the row made current, where the organiser fixes it
  QString Reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }

class PrizePlanRefusalTest : public PrizePlanDialogTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PrizePlanRefusalTest, ConfirmStaysOpenAndSaysWhyOnTheDialog) {
  const RefusalCase& c = GetParam();
  PrizePlanDialog dialog(c.Plan, nullptr);
  // Shown first so that isVisible() below means something: a dialog that was never shown is
  // invisible whether it was refused or not.
  dialog.show();
  Click(dialog.OkButton);
  EXPECT_EQ(dialog.ProblemLine->text(), c.Reason);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Table->currentRow(), c.Row);
  EXPECT_TRUE(dialogs_.Boxes.empty());
  dialog.hide();
}

// Row counts from 0 while the sentence counts from 1, so row 1 goes with 第 2 行. For a repeated
// name the later row is blamed and the earlier one only mentioned: rows 0 and 2 are both 三等奖, and
// row 2 is made current. The two cases with Korean text run only on Windows, as they depend on a
// code page that cannot hold it.
const RefusalCase kRefusals[] = {
    {"EmptyName",
     {{"三等奖", 30, 10, ""}, {"", 1, 1, ""}},
     1,
     QStringLiteral("第 2 行：奖项名称不能为空。")},
    {"BlankName", {{"  ", 1, 1, ""}}, 0, QStringLiteral("第 1 行：奖项名称不能为空。")},
    {"BarInName",
     {{"一|二等奖", 1, 1, ""}},
     0,
     QStringLiteral("第 1 行：奖项名称“一|二等奖”不能含有“|”（它在设置文件中分隔各栏）。")},
    {"BarInRule",
     {{"特别奖", 2, 2, "技术部|市场部"}},
     0,
     QStringLiteral("第 1 行：奖项“特别奖”的参与范围不能含有“|”（它在设置文件中分隔各栏）。")},
    {"RepeatedName",
     {{"三等奖", 30, 10, ""}, {"二等奖", 10, 5, ""}, {"三等奖", 5, 1, ""}},
     2,
     QStringLiteral("第 3 行：奖项“三等奖”与第 1 行重名，请换一个名称。")},
    {"MoreAPressThanInAll",
     {{"特等奖", 1, 5, ""}},
     0,
     QStringLiteral("第 1 行：奖项“特等奖”每次抽取 5 人，多于名额 1 人。")},
#ifdef _WIN32
    {"NameTheCodePageCannotHold",
     {{"三等奖", 30, 10, ""}, {"명단", 1, 1, ""}},
     1,
     QStringLiteral("第 2 行：奖项名称“명단”含有系统编码（GBK）无法保存的字符，请换一种写法。")},
    {"RuleTheCodePageCannotHold",
     {{"特别奖", 1, 1, "명단"}},
     0,
     QStringLiteral(
         "第 1 行：奖项“特别奖”的参与范围含有系统编码（GBK）无法保存的字符，请换一种写法。")},
#endif
};
INSTANTIATE_TEST_SUITE_P(Refusals, PrizePlanRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PrizePlanDialogTest, ARefusalIsClearedOnceThePlanIsFixed) {
  PrizePlanDialog dialog({{"三等奖", 30, 10, ""}, {"三等奖", 5, 1, ""}}, nullptr);
  // As in the refusal test, the dialog has to be visible for its closing to be seen.
  dialog.show();
  Click(dialog.OkButton);
  EXPECT_FALSE(dialog.ProblemLine->text().isEmpty());
  dialog.NameEdit(1)->setText(QStringLiteral("  二等奖 "));  // blanks around go
  Click(dialog.OkButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(dialog.ProblemLine->text().isEmpty());
  // The blanks typed around the second name are gone from the plan, and the counts of its row are
  // untouched.
  EXPECT_EQ(dialog.Plan(), (PrizePlan{{"三等奖", 30, 10, ""}, {"二等奖", 5, 1, ""}}));
}

// Enter ends the typing of a name, not the dialog.
TEST_F(PrizePlanDialogTest, EnterInACellLeavesTheDialogOpen) {
  PrizePlanDialog dialog(kEvening, nullptr);
  dialog.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // An Enter that a dialog receives unhandled presses its default button. The event goes to the
  // cell, so the test shows that it does not get through to there.
  QApplication::sendEvent(dialog.NameEdit(1), &press);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  dialog.hide();
}

// 取消 and Esc throw changes away only once the organiser says so; with nothing changed they
// close at once.
struct LeaveCase {
  const char* Name;
  // Leaves with the Esc key when true and with the cancel button when false.
  bool ByEsc;
  // Whether a name is edited before leaving.
  bool Change;
  std::deque<bool> Answers;  // to 放弃对奖项设置的修改吗？
  // Whether the question must have come up, and then exactly once.
  bool Asked;
  // Whether the dialog is gone afterwards. If not, the edited text must still be in its cell.
  bool Closed;
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.Name; }

class PrizePlanLeaveTest : public PrizePlanDialogTest,
                           public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PrizePlanLeaveTest, AsksBeforeThrowingChangesAway) {
  const LeaveCase& c = GetParam();
  PrizePlanDialog dialog(kEvening, nullptr);
  dialog.show();
  // A name with this character is refused on confirmation, so the case also shows that leaving
  // does not check the plan.
  if (c.Change) dialog.NameEdit(0)->setText(QStringLiteral("|"));  // a leave asks for no fix
  // Queued before the key or the click, since the question is put and answered while that call
  // runs.
  dialogs_.YesNoAnswers = c.Answers;
  if (c.ByEsc) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to a cell and not to the dialog, as it would come while someone is typing; the way out
    // of the cell is part of the test.
    QApplication::sendEvent(dialog.NameEdit(1), &esc);
  } else {
    Click(dialog.CancelButton);
  }
  // Ends the test on a wrong count, because Questions[0] is read next.
  ASSERT_EQ(dialogs_.Questions.size(), c.Asked ? 1u : 0u);
  if (c.Asked) {
    EXPECT_EQ(dialogs_.Questions[0].Text, QStringLiteral("放弃对奖项设置的修改吗？"));
  }
  EXPECT_EQ(dialog.isVisible(), !c.Closed);
  if (c.Closed) {
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  } else {
    EXPECT_EQ(dialog.NameEdit(0)->text(), QStringLiteral("|"));
  }
  EXPECT_TRUE(dialog.ProblemLine->text().isEmpty());
  EXPECT_TRUE(dialogs_.Boxes.empty());
  dialog.hide();
}

// In these rows a question goes with a change and with nothing else, and only the answer no keeps
// the dialog open. Cancel and Esc have the same three cases.
INSTANTIATE_TEST_SUITE_P(
    Leaving, PrizePlanLeaveTest,
    ::testing::Values(LeaveCase{"CancelUnchangedClosesAtOnce", false, false, {}, false, true},
                      LeaveCase{"EscUnchangedClosesAtOnce", true, false, {}, false, true},
                      LeaveCase{"CancelChangedAndYesThrowsAway", false, true, {true}, true, true},
                      LeaveCase{"CancelChangedAndNoStays", false, true, {false}, true, false},
                      LeaveCase{"EscChangedAndYesThrowsAway", true, true, {true}, true, true},
                      LeaveCase{"EscChangedAndNoStays", true, true, {false}, true, false}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.Name); });

// The keyboard alone: Enter goes from cell to cell and on to 确定, Tab leaves the table for
// the buttons at once.
TEST_F(PrizePlanDialogTest, EnterMovesFromCellToCellAndTabLeavesTheTable) {
  // Two rows are the least that show both steps at the end of a row: on to the next row's name,
  // and from the last row to the confirm button.
  PrizePlanDialog dialog({{"三等奖", 30, 10, ""}, {"二等奖", 10, 5, ""}}, nullptr);
  dialog.show();
  dialog.activateWindow();
  QApplication::processEvents();
  dialog.NameEdit(0)->setFocus();
  QApplication::processEvents();
  if (!dialog.NameEdit(0)->hasFocus()) GTEST_SKIP() << "this platform gave no focus";
  // Looks up the focused widget at each press, so every key goes where the one before left the
  // focus.
  auto press = [](Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &event);
    QApplication::processEvents();
  };
  // What each press must reach, starting from the first name: three more cells in row 0, four in
  // row 1, then the button, eight steps in all.
  const std::vector<QWidget*> path = {
      dialog.TotalBox(0), dialog.PerDrawBox(0), dialog.EligibilityEdit(0), dialog.NameEdit(1),
      dialog.TotalBox(1), dialog.PerDrawBox(1), dialog.EligibilityEdit(1), dialog.OkButton};
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Takes turns between the main Return key and the Enter of the number pad, which Qt reports as
    // different keys.
    press(i % 2 ? Qt::Key_Enter : Qt::Key_Return);
    QWidget* focused = QApplication::focusWidget();
    // A spin box may pass the focus to the line edit inside it, so the parent of the focused
    // widget is accepted too.
    EXPECT_TRUE(focused == path[i] || focused->parentWidget() == path[i])
        << "step " << i << ": " << focused->metaObject()->className();
  }
  // The last Enter only moved the focus to the confirm button and did not press it.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.Table->currentRow(), 1);

  // Starts once from a text cell and once from a spin box, in different rows. The casts are needed
  // because a braced list must have one type.
  for (QWidget* cell :
       {static_cast<QWidget*>(dialog.NameEdit(1)), static_cast<QWidget*>(dialog.TotalBox(0))}) {
    cell->setFocus();
    QApplication::processEvents();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog.AddButton);
  }
  press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.RemoveButton);
  EXPECT_FALSE(dialog.Table->tabKeyNavigation());
  dialog.hide();
}

// Under 参与范围, as it is typed: how many of the current list the rule lets in, and which
// word nobody has.
TEST_F(PrizePlanDialogTest, SaysHowManyOfTheListTheRuleBeingTypedLetsIn) {
  PrizePlanDialog dialog({{"特别奖", 2, 1, ""}, {"三等奖", 3, 1, "市场部"}}, nullptr);
  EXPECT_TRUE(dialog.MatchLine->text().isEmpty());  // no list: no count
  // The first row is current and its rule is empty, so the line counts all three people.
  dialog.SetEntrants({{"张三", "技术部"}, {"李四", "技术部"}, {"王五", "市场部"}});
  EXPECT_EQ(dialog.MatchLine->text(), QStringLiteral("参与范围：所有人，当前名单共 3 人"));
  struct Typed {
    QString Rule;
    QString Shown;
  };
  // Of the three people two are in 技术部. A second word widens the rule and makes it 3, while the
  // minus sign leaves out the two and keeps 1.
  const Typed typed[] = {
      {QStringLiteral("技术部"), QStringLiteral("参与范围“技术部”：当前名单中有 2 人符合")},
      {QStringLiteral("技术部 市场部"),
       QStringLiteral("参与范围“技术部 市场部”：当前名单中有 3 人符合")},
      {QStringLiteral("研发部"),
       QStringLiteral("参与范围“研发部”：当前名单中有 0 人符合；研发部：名单中没有人的备注含有"
                      "这个词")},
      {QStringLiteral("-技术部"), QStringLiteral("参与范围“-技术部”：当前名单中有 1 人符合")},
  };
  for (const Typed& t : typed) {
    // setText emits textChanged but not textEdited, so the count has to follow the former to pass
    // here.
    dialog.EligibilityEdit(0)->setText(t.Rule);
    EXPECT_EQ(dialog.MatchLine->text(), t.Shown);
  }
  // The line follows the current row: the second prize has its own rule, which only 王五 fits.
  dialog.Table->setCurrentCell(1, PrizePlanDialog::kNameColumn);
  EXPECT_EQ(dialog.MatchLine->text(), QStringLiteral("参与范围“市场部”：当前名单中有 1 人符合"));
}

// WCAG's relative luminance and contrast ratio, for text against its ground.
double Luminance(QRgb pixel) {
  // Turns one sRGB value into linear light, with a straight piece near black. 0 gives 0 and 255
  // gives 1.
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The three weights add up to 1, so black gives 0 and white gives 1.
  return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
         0.0722 * channel(qBlue(pixel));
}

// The contrast between the darkest and the lightest pixel inside a header section, away
// from its rim, where only the caption and its ground are.
double CaptionContrast(QHeaderView* header, int section) {
  const QImage image = header->grab().toImage();
  const bool across = header->orientation() == Qt::Horizontal;
  const int start = header->sectionViewportPosition(section);
  const int size = header->sectionSize(section);
  // Cuts off 4 pixels at the sides and 3 at top and bottom of a column caption, and 3 all round
  // for a row number. A column 100 wide that starts at 0 is read from x = 4 over 92 pixels.
  const QRect inside = across ? QRect(start + 4, 3, size - 8, image.height() - 6)
                              : QRect(3, start + 3, image.width() - 6, size - 6);
  // Both start at the opposite end of the scale, so the first pixel read replaces them.
  double darkest = 1.0;
  double lightest = 0.0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const double l = Luminance(image.pixel(x, y));
      darkest = std::min(darkest, l);
      lightest = std::max(lightest, l);
    }
  }
  // Runs from 1 for a single flat colour to 1.05 / 0.05 = 21 for black on white.
  return (lightest + 0.05) / (darkest + 0.05);
}

// The program's skin under the Windows style, where the palette's cream button text used
// to fall on the style's white header: the captions and row numbers read, and a focused
// button looks different from the others.
TEST_F(PrizePlanDialogTest, HeadersAndTheFocusedButtonAreLegibleUnderTheSkin) {
  // Style and skin apply to the whole application, so the old style is kept here to be put back at
  // the end.
  const QString previousStyle = QApplication::style()->name();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
  SkinData skin;
  skin.LoadFromStore(SkinStore().Items.front());
  skin.SetActive(true);
  {
    QWidget settings;  // the dialog's owner in the program, which the skin's rules name
    settings.setObjectName(QStringLiteral("SettingsWindow"));
    // Declared after its owner and so destroyed before it. The other way round, the owner would
    // delete a child that lives on the stack.
    PrizePlanDialog dialog(kEvening, &settings);
    // Windows' own style draws its headers white whatever the palette says; here the
    // palette does it, so that any style shows what the organiser saw.
    for (QHeaderView* header : {dialog.Table->horizontalHeader(), dialog.Table->verticalHeader()}) {
      QPalette white = header->palette();
      white.setColor(QPalette::Button, Qt::white);
      white.setColor(QPalette::Window, Qt::white);
      header->setPalette(white);
    }
    dialog.show();
    QApplication::processEvents();
    // 4.5 to 1 is the least contrast that WCAG level AA asks for text of normal size.
    for (int column = 0; column < 4; ++column)
      EXPECT_GE(CaptionContrast(dialog.Table->horizontalHeader(), column), 4.5) << column;
    for (int row = 0; row < 4; ++row)
      EXPECT_GE(CaptionContrast(dialog.Table->verticalHeader(), row), 4.5) << row;

    dialog.OkButton->setFocus();
    QApplication::processEvents();
    const QImage unfocused = dialog.CancelButton->grab().toImage();
    const QImage focused = dialog.OkButton->grab().toImage();
    // Where the platform gives no focus the two pictures cannot differ because of it, so the
    // comparison is left out.
    if (dialog.OkButton->hasFocus()) {
      // The rim, a pixel in from the corner's rounding: dark when focused.
      const QPoint rim(dialog.OkButton->width() / 2, 0);
      EXPECT_LT(Luminance(focused.pixel(rim)), 0.1);
      EXPECT_GT(Luminance(unfocused.pixel(rim)), 0.3);
    }
    dialog.hide();
  }
  // Runs after the block above has destroyed the dialog. That block uses EXPECT and no ASSERT, so
  // a failed contrast still reaches these two lines and later tests do not inherit the skin.
  skin.SetActive(false);
  QApplication::setStyle(previousStyle);
}

TEST_F(PrizePlanDialogTest, AnAcceptedPlanGoesIntoTheSettingsFileAndComesBack) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const std::filesystem::path folder = PathFromQString(temp.path());
  PrizePlan edited;
  {
    PrizePlanDialog dialog(kEvening, nullptr);
    // Row 3 is the last one, so the added prize lands in row 4, which the lines below fill in.
    dialog.Table->setCurrentCell(3, 0);
    Click(dialog.AddButton);
    dialog.NameEdit(4)->setText(QStringLiteral("幸运奖"));
    dialog.TotalBox(4)->setValue(20);
    dialog.PerDrawBox(4)->setValue(10);
    // The two words are separated by a full-width space. It has to survive both the dialog and the
    // file unchanged.
    dialog.EligibilityEdit(4)->setText(QStringLiteral("-总经办　-董事会"));
    Click(dialog.OkButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.ProblemLine->text().toStdString();
    // Read after the dialog was accepted and before the block ends, so the plan outlives the
    // dialog it came from.
    edited = dialog.Plan();
  }
  ASSERT_EQ(edited.size(), 5u);
  EXPECT_EQ(edited[4], (Prize{"幸运奖", 20, 10, "-总经办　-董事会"}));
  // An empty optional means that saving met no problem.
  ASSERT_EQ(SavePrizePlan(folder, edited), std::nullopt);
  const LoadedPrizePlan loaded = LoadPrizePlan(folder);
  EXPECT_TRUE(loaded.Skipped.empty());
  // The loaded plan passes through a second dialog, so a loss in the file and a loss in the table
  // would both break the comparison.
  PrizePlanDialog again(loaded.Plan, nullptr);
  EXPECT_EQ(again.Plan(), edited);
}

TEST_F(PrizePlanDialogTest, NoMoreThanTheMostPrizesCanBeAdded) {
  PrizePlan full;
  // Numbers serve as names, which keeps them distinct and not empty.
  for (std::size_t i = 0; i < kMostPrizes; ++i) full.push_back({std::to_string(i), 1, 1, ""});
  PrizePlanDialog dialog(full, nullptr);
  EXPECT_FALSE(dialog.AddButton->isEnabled());
  // Calls the method itself, past the disabled button, to show that the limit is kept there as
  // well.
  dialog.AddPrize();
  EXPECT_EQ(dialog.Table->rowCount(), static_cast<int>(kMostPrizes));
  Click(dialog.RemoveButton);
  EXPECT_TRUE(dialog.AddButton->isEnabled());
}

// Each skipped line is given as key, equals sign, raw text and reason. For a value that is not
// text the middle stays empty, so Prize4= is followed directly by its reason.
TEST(PrizePlanTexts, SkippedLinesAreNamedWithTheFileAndWhy) {
  const QString notice =
      SkippedPrizeLinesNotice(QStringLiteral("D:\\抽奖\\Kelvara.ini"),
                              {{"Prize2", "二等奖|十|5", PrizeProblem::kNotANumber},
                               {"Prize4", "", PrizeProblem::kNotText},
                               {"Prize5", "一等奖|3", PrizeProblem::kWrongFieldCount}});
  EXPECT_EQ(notice,
            QStringLiteral("设置文件 D:\\抽奖\\Kelvara.ini 的 [Prizes] 中有 3 行未能读作"
                           "奖项，已略过：\n"
                           "Prize2=二等奖|十|5：名额和每次抽取应为整数。\n"
                           "Prize4=：不是可读的文字。\n"
                           "Prize5=一等奖|3：应写作“名称|名额|每次抽取”，可再加“|参与范围”。"));
}

TEST(PrizePlanTexts, TheNoticeShowsTheFirstTenSkippedLinesAndCountsTheRest) {
  std::vector<SkippedPrizeLine> skipped;
  // Only the first entry sets the last field, and only its line is expected to end in an ellipsis
  // below.
  for (int i = 1; i <= 25; ++i)
    skipped.push_back(
        {"Prize" + std::to_string(i), std::string(5, '|'), PrizeProblem::kWrongFieldCount, i == 1});
  const QString notice = SkippedPrizeLinesNotice(QStringLiteral("Kelvara.ini"), skipped);
  const QStringList lines = notice.split(u'\n');
  // One heading, ten skipped lines and one closing line make 12. The closing line counts the other
  // 25 - 10 = 15.
  ASSERT_EQ(lines.size(), 12) << notice.toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("有 25 行"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Prize1=|||||…："))) << lines[1].toStdString();
  EXPECT_TRUE(lines[10].startsWith(QStringLiteral("Prize10=|||||："))) << lines[10].toStdString();
  EXPECT_EQ(lines[11], QStringLiteral("另有 15 行。"));
}

TEST(PrizePlanTexts, EveryProblemHasItsOwnSentence) {
  QStringList seen;
  // Walks the enum by number, so it relies on the values being consecutive. A problem added after
  // kLineTooLong is reached only if this bound moves with it.
  for (int i = static_cast<int>(PrizeProblem::kEmptyName);
       i <= static_cast<int>(PrizeProblem::kLineTooLong); ++i) {
    const QString text = PrizeProblemText(static_cast<PrizeProblem>(i));
    EXPECT_TRUE(text.endsWith(u'。')) << text.toStdString();
    // Two problems with the same sentence would leave the organiser unable to tell them apart.
    EXPECT_FALSE(seen.contains(text)) << text.toStdString();
    seen << text;
  }
}

}  // namespace
}  // namespace tovrani
