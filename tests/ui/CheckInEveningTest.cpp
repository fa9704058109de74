// The check-in (现场签到) through the real windows and real HTTP on 127.0.0.1: the dialog opens
// it and counts a phone's check-in, the staff check in and take back by hand, the choices are
// remembered, the stage's Q shows the code and the count, a draw of those checked in takes
// nobody else (and a guest checked in mid-evening from the next draw on), phones check in
// before a sealed evening's seal, which holds those checked in at 开始抽奖 and locks the box,
// and 新的一场 puts the check-in record aside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CheckInRecord.h"
#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/EveningAside.h"
#include "core/Notary.h"
#include "core/PathText.h"
#include "core/WinnersRecord.h"
#include "platform/Digests.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "tests/FileBytes.h"
#include "tests/HttpForTests.h"
#include "tests/ui/EveningFixture.h"
#include "ui/checkin/CheckInDialog.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// Two of one name, told apart by department.
constexpr char kList[] = "王芳 技术部\n王芳 财务部\n李雷 市场部\n韩梅梅 人力资源部\n张伟 销售部\n";
const std::string kHanMeimei = "%E9%9F%A9%E6%A2%85%E6%A2%85";  // 韩梅梅
const std::string kLiLei = "%E6%9D%8E%E9%9B%B7";               // 李雷

// A phone scans the code at `url` and checks in the entrant `entrant` (0-based, of the
// list) of the name typed; the page's last answer.
std::string PhoneChecksIn(const QString& url, const std::string& name, int entrant) {
  const QUrl address(url);
  const int port = address.port();
  const HttpAnswer page =
      Exchange(port, Get((address.path() + u'?' + address.query()).toStdString()));
  if (page.Status != 200 || !page.Headers.count("set-cookie")) return "scan: " + page.Body;
  const std::string setCookie = page.Headers.at("set-cookie");
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  std::smatch ticket;
  std::regex_search(page.Body, ticket, std::regex("name=\"f\" value=\"([0-9a-f.-]+)\""));
  if (ticket.size() < 2) return "no ticket";
  const std::string form = "f=" + ticket[1].str() + "&n=" + name;
  Exchange(port, Post(form, cookie));
  const std::string chosen = form + "&p=" + std::to_string(entrant);
  const HttpAnswer asked = Exchange(port, Post(chosen, cookie));
  std::smatch confirmation;
  std::regex_search(asked.Body, confirmation, std::regex("name=\"c\" value=\"([0-9a-f.-]+)\""));
  if (confirmation.size() < 2) return "no 是你吗？: " + asked.Body;
  return Exchange(port, Post(chosen + "&ok=1&c=" + confirmation[1].str(), cookie)).Body;
}

class CheckInEveningTest : public EveningFixture {
 protected:
  CheckInEveningTest() : EveningFixture(Sealable::kYes) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EveningFixture::SetUp());
    WriteFile(folder_ + QStringLiteral("名单.txt"), kList);
  }

  // The settings file with the list, these [Option] lines and this plan; the server on the
  // loopback address only.
  void Remember(const std::string& options, const std::string& plan) {
    WriteFile(SettingsFile(), "[Option]\r\nDict=" + IniText(folder_ + "名单.txt") +
                                  "\r\nCheckInAddress=127.0.0.1\r\nSkipWinners=1\r\n" + options +
                                  IniTextFromUtf8("[Prizes]\r\n" + plan).value());
  }

  // One batch: start, a few ticks, stop; the names shown, as the record has them.
  std::set<std::string> Draw() {
    stage_->DrawPressed();
    EXPECT_TRUE(engine_.Running());
    for (int i = 0; i < 4; ++i) stage_->RollTick();
    stage_->DrawPressed();
    std::set<std::string> names;
    for (const int32_t shown : engine_.Positions())
      names.insert(pool_.Entries.at(static_cast<std::size_t>(shown)).Name +
                   pool_.Entries.at(static_cast<std::size_t>(shown)).Remark);
    return names;
  }

  QString CheckInRecordPath() const {
    return folder_ + QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName));
  }
};

TEST(CheckInDialogAddress, SaysWhenTheAddressChosenIsOutOfThePhonesReach) {
  auto session = std::make_shared<CheckInSession>();
  CheckInDialog dialog(*session, {}, {"127.0.0.1", "192.168.1.20"}, "192.168.1.20", {}, nullptr);
  const struct {
    QString Chosen;  // empty: the computer's own choice, 192.168.1.20 here
    bool Said;
  } cases[] = {
      {{}, false}, {QStringLiteral("127.0.0.1"), true}, {QStringLiteral("192.168.1.20"), false}};
  for (const auto& c : cases) {
    dialog.AddressChoice->setCurrentIndex(dialog.AddressChoice->findData(c.Chosen));
    EXPECT_EQ(!dialog.LoopbackNote->isHidden(), c.Said) << c.Chosen.toStdString();
  }
  CheckInDialog alone(*session, {}, {"127.0.0.1"}, "127.0.0.1", {}, nullptr);
  EXPECT_FALSE(alone.LoopbackNote->isHidden());  // a computer on no network
}

TEST_F(CheckInEveningTest, ThePhonesAndTheStaffCheckInAndOnlyThoseCheckedInWin) {
  Remember("", "Prize1=三等奖|2|2\r\nPrize2=二等奖|1|1\r\n");
  SettingsWindow& settings = Open();
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    EXPECT_EQ(dialog.CountLine->text(), QStringLiteral("已签到 0 / 5"));
    // The computer's own address is said to be out of the phones' reach.
    EXPECT_FALSE(dialog.LoopbackNote->isHidden());
    EXPECT_TRUE(dialog.LoopbackNote->text().contains(QStringLiteral("手机连不上")));
    dialog.OpenButton->click();
    ASSERT_TRUE(settings.CheckIns->Serving()) << dialog.AddressLine->text().toStdString();
    EXPECT_EQ(settings.CheckIns->Address(), QStringLiteral("127.0.0.1"));
    // Nothing a guest could type: the page opens only from the code.
    EXPECT_TRUE(dialog.AddressLine->text().contains(QStringLiteral("本机 127.0.0.1，端口")));
    EXPECT_FALSE(dialog.AddressLine->text().contains(QStringLiteral("127.0.0.1:")));
    EXPECT_FALSE(dialog.AddressLine->text().contains(QStringLiteral("http")));
    EXPECT_FALSE(dialog.LoopbackNote->isHidden());

    // What the staff type is said again as typed.
    dialog.SearchBox->setText(QStringLiteral("<b>某</b>"));
    EXPECT_EQ(dialog.Found->count(), 0);
    EXPECT_EQ(dialog.FoundMore->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.FoundMore->text().contains(QStringLiteral("“<b>某</b>”")));

    // A phone checks in 韩梅梅; the window counts it at its next poll.
    const std::string answer = PhoneChecksIn(settings.CheckIns->Url(), kHanMeimei, 3);
    EXPECT_NE(answer.find("已签到 ✓"), std::string::npos) << answer;
    dialog.Refresh();
    EXPECT_EQ(dialog.CountLine->text(), QStringLiteral("已签到 1 / 5"));

    // The staff find 王芳 of 财务部 by name and check her in by hand.
    dialog.SearchBox->setText(QStringLiteral("王芳"));
    ASSERT_EQ(dialog.Found->count(), 2);
    EXPECT_EQ(dialog.Found->item(1)->text(), QStringLiteral("王芳 · 财务部　未签到"));
    dialog.Found->item(1)->setSelected(true);
    EXPECT_FALSE(dialog.TakeBackButton->isEnabled());
    dialog.CheckInButton->click();
    EXPECT_EQ(dialog.CountLine->text(), QStringLiteral("已签到 2 / 5"));
    EXPECT_TRUE(dialog.Found->item(1)->text().contains(QStringLiteral("已签到")));
    EXPECT_TRUE(dialog.Found->item(1)->text().endsWith(QStringLiteral("（工作人员）")));

    // 张伟 checked in by mistake, and taken back (asked first).
    dialog.SearchBox->setText(QStringLiteral("张"));
    ASSERT_EQ(dialog.Found->count(), 1);
    dialog.CheckInButton->click();
    EXPECT_EQ(dialog.CountLine->text(), QStringLiteral("已签到 3 / 5"));
    dialogs_.YesNoAnswers = {true};
    dialog.TakeBackButton->click();
    ASSERT_EQ(dialogs_.Questions.size(), 1u);
    EXPECT_TRUE(
        dialogs_.Questions[0].Text.contains(QStringLiteral("撤销“张伟（销售部）”的签到吗？")));
    EXPECT_EQ(dialog.CountLine->text(), QStringLiteral("已签到 2 / 5"));

    dialog.OnlyCheckedIn->setChecked(true);
  };
  settings.ShowCheckIn();
  dialogs_.WhileDialogIsUp = nullptr;
  EXPECT_TRUE(settings.CheckInChosen().Only);
  EXPECT_NE(ReadBytes(PathFromQString(folder_ + "Kelvara.ini")).find("CheckInOnly=1"),
            std::string::npos);

  // Every change is a row of the record, with its way: the phone's hash, never its address.
  const std::vector<CheckInRow> rows = ReadCheckIns(PathFromQString(CheckInRecordPath()));
  ASSERT_EQ(rows.size(), 4u);  // 韩梅梅, 王芳, 张伟 and his take-back
  EXPECT_EQ(rows[0].Name, "韩梅梅");
  EXPECT_EQ(rows[0].Way, kByScan);
  EXPECT_EQ(rows[1].Name, "王芳");
  EXPECT_EQ(rows[1].Remark, "财务部");
  EXPECT_EQ(rows[1].Way, kByStaff);

  // The draw: the batch of two is the two checked in, and the plaque says how many take part.
  settings.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(Draw(), (std::set<std::string>{"韩梅梅人力资源部", "王芳财务部"}));
  EXPECT_TRUE(stage_->Plaque->Note().contains(QStringLiteral("已签到 2 人参与")));

  // 李雷 checks in while the stage is up: he joins from the next draw, the only one left.
  ASSERT_TRUE(settings.CheckIns->Serving());
  PhoneChecksIn(settings.CheckIns->Url(), kLiLei, 2);
  stage_->DrawPressed();  // 三等奖's roll of honour
  stage_->DrawPressed();  // the next prize is announced
  EXPECT_TRUE(stage_->Plaque->Note().contains(QStringLiteral("已签到 3 人参与")));
  EXPECT_EQ(Draw(), (std::set<std::string>{"李雷市场部"}));

  // Q: the code and the count over the stage, nothing of the list; Q again takes it away.
  Type(stage_->DrawButton, Qt::Key_Q);
  ASSERT_TRUE(stage_->CheckInScreenShown());
  EXPECT_EQ(stage_->CheckInPanel->ShownTitle(), QStringLiteral("扫码签到 · 已签到 3 / 5"));
  EXPECT_EQ(stage_->CheckInPanel->ShownUrl(), settings.CheckIns->Url());
  EXPECT_FALSE(stage_->CheckInPanel->CodeRect().isEmpty());
  Type(stage_->DrawButton, Qt::Key_Space);  // a draw key only takes the screen away
  EXPECT_FALSE(stage_->CheckInScreenShown());
  EXPECT_FALSE(engine_.Running());
}

TEST_F(CheckInEveningTest, QOnTheStageOpensCheckInOnTheRememberedAddressAndClosingLeavesNothing) {
  Remember("", "Prize1=三等奖|2|2\r\n");
  SettingsWindow& settings = Open();
  settings.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_FALSE(settings.CheckIns->Serving());
  Type(stage_->DrawButton, Qt::Key_Q);
  ASSERT_TRUE(stage_->CheckInScreenShown());
  ASSERT_TRUE(settings.CheckIns->Serving());
  EXPECT_TRUE(stage_->CheckInPanel->ShownUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
  EXPECT_EQ(stage_->CheckInPanel->ShownTitle(), QStringLiteral("扫码签到 · 已签到 0 / 5"));
  const int port = settings.CheckIns->Port();
  Type(stage_->DrawButton, Qt::Key_Escape);  // Esc takes the screen away, not the stage
  EXPECT_FALSE(stage_->CheckInScreenShown());
  EXPECT_TRUE(stage_->isVisible());

  // Quitting leaves nothing listening.
  Close();
  EXPECT_EQ(Exchange(port, Get("/c"), 2000).Status, 0);
}

TEST_F(CheckInEveningTest, PhonesCheckInBeforeTheSealWhichHoldsThemAndLocksTheBox) {
  Remember("Verifiable=1\r\nCheckInOnly=1\r\n", "Prize1=三等奖|2|1\r\n");
  SettingsWindow& settings = Open();
  // Nobody is checked in yet: 在舞台上显示二维码 shows the code, and seals nothing. The
  // dialog's words follow the box.
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    EXPECT_TRUE(dialog.OnlyCheckedIn->isEnabled());
    EXPECT_TRUE(dialog.Note->text().contains(QStringLiteral("按那时已签到的人封存")));
    dialog.OnlyCheckedIn->setChecked(false);
    EXPECT_TRUE(dialog.Note->text().contains(QStringLiteral("按名单全部的人封存")))
        << dialog.Note->text().toStdString();
    dialog.OnlyCheckedIn->setChecked(true);
    dialog.StageButton->click();
  };
  settings.ShowCheckIn();
  dialogs_.WhileDialogIsUp = nullptr;
  ASSERT_TRUE(stage_->isVisible());
  ASSERT_TRUE(stage_->CheckInScreenShown());
  ASSERT_TRUE(settings.CheckIns->Serving());
  EXPECT_FALSE(notary_->Sealed());
  EXPECT_FALSE(QDir(folder_ + QString::fromUtf8(kNotaryFolderName)).exists());
  EXPECT_TRUE(dialogs_.Boxes.empty());

  // Two guests check in on their phones while the code is up.
  const QString url = settings.CheckIns->Url();
  EXPECT_NE(PhoneChecksIn(url, kHanMeimei, 3).find("已签到 ✓"), std::string::npos);
  EXPECT_NE(PhoneChecksIn(url, kLiLei, 2).find("已签到 ✓"), std::string::npos);
  // Q takes the code away and, with nothing sealed to draw by, the stage with it.
  Type(stage_->DrawButton, Qt::Key_Q);
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_FALSE(notary_->Sealed());

  // 开始抽奖 seals those checked in by now, and asks for the hall's numbers.
  settings.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  ASSERT_TRUE(notary_->Sealed());
  EXPECT_EQ(notary_->Lines().Text(), "李雷\t市场部\n韩梅梅\t人力资源部\n");
  ASSERT_TRUE(stage_->AskingNumbers());
  // Q over the prompt shows the code for a late guest, and Q again the prompt.
  Type(stage_->DrawButton, Qt::Key_Q);
  EXPECT_TRUE(stage_->CheckInScreenShown());
  Type(stage_->DrawButton, Qt::Key_Q);
  EXPECT_FALSE(stage_->CheckInScreenShown());
  EXPECT_TRUE(stage_->isVisible());
  ASSERT_TRUE(stage_->AskingNumbers());
  Type(stage_->DrawButton, Qt::Key_7);
  Type(stage_->DrawButton, Qt::Key_Return);
  EXPECT_FALSE(stage_->AskingNumbers());
  EXPECT_EQ(Draw().size(), 1u);
  stage_->close();

  // After the seal the box is locked and says the rule this evening holds; so does the check.
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    EXPECT_FALSE(dialog.OnlyCheckedIn->isEnabled());
    EXPECT_TRUE(dialog.OnlyCheckedIn->isChecked());
    EXPECT_TRUE(dialog.OnlyCheckedIn->toolTip().contains(QStringLiteral("已签到的 2 人")))
        << dialog.OnlyCheckedIn->toolTip().toStdString();
    EXPECT_TRUE(dialog.Note->text().contains(QStringLiteral("已签到的 2 人")));
  };
  settings.ShowCheckIn();
  dialogs_.WhileDialogIsUp = nullptr;
  const std::vector<PreShowLine> lines = settings.PreShowCheckLines({}, QString());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      PreShowLine{QStringLiteral("公开验证：已封存，按封存时已签到的 2 人抽奖"
                                                 "（之后签到的人不参加）"),
                                  false}),
            lines.end());

  // A guest checked in after the seal, and a restart: the same two sealed, never a list
  // that looks changed, and the box as locked as before.
  settings.CheckIns->Book()->ByStaff(0);
  Close();
  SettingsWindow& again = Open();
  EXPECT_TRUE(again.CheckInChosen().Only);
  dialogs_.Questions.clear();
  again.StartDraw();
  EXPECT_TRUE(dialogs_.Questions.empty());
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 2u);
  EXPECT_TRUE(notary_->Sealed());
}

TEST_F(CheckInEveningTest, TheCodeKeepsChangingWhenTheStageIsShownAgain) {
  Remember("", "Prize1=三等奖|2|2\r\n");
  SettingsWindow& settings = Open();
  WallClock::time_point now = WallClock::now();
  settings.CheckIns->SetClockForTests([&] { return now; });
  settings.StartDraw();
  Type(stage_->DrawButton, Qt::Key_Q);
  ASSERT_TRUE(stage_->CheckInScreenShown());
  // Esc with the code up leaves it up; the stage goes, and comes back at 开始抽奖.
  stage_->close();
  settings.StartDraw();
  ASSERT_TRUE(stage_->CheckInScreenShown());
  EXPECT_TRUE(stage_->CheckInPanel->Poll->isActive());
  const QString before = stage_->CheckInPanel->ShownUrl();
  now += std::chrono::seconds(61);
  QElapsedTimer waited;
  waited.start();
  while (stage_->CheckInPanel->ShownUrl() == before && waited.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_NE(stage_->CheckInPanel->ShownUrl(), before);
  EXPECT_EQ(stage_->CheckInPanel->ShownUrl(), settings.CheckIns->Url());
}

TEST_F(CheckInEveningTest, ASealedEveningSealsThoseCheckedInAndLaterCheckInsDoNotJoinIt) {
  Remember("Verifiable=1\r\nCheckInOnly=1\r\n", "Prize1=三等奖|2|1\r\n");
  SettingsWindow& settings = Open();
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    EXPECT_TRUE(dialog.Note->text().contains(QStringLiteral("按那时已签到的人封存")));
    for (const char* name : {"李雷", "韩梅梅"}) {
      dialog.SearchBox->setText(QString::fromUtf8(name));
      ASSERT_EQ(dialog.Found->count(), 1);
      dialog.CheckInButton->click();
    }
  };
  settings.ShowCheckIn();
  settings.StartDraw();
  ASSERT_TRUE(notary_->Sealed());
  EXPECT_EQ(notary_->TheSeal().People, 2u);
  EXPECT_EQ(notary_->Lines().Text(), "李雷\t市场部\n韩梅梅\t人力资源部\n");
  // The hall's numbers: the seal stands from now on, whoever checks in.
  Type(stage_->DrawButton, Qt::Key_3);
  Type(stage_->DrawButton, Qt::Key_Return);
  ASSERT_TRUE(notary_->HasNumbers());

  // A guest checked in after the seal, and a restart: the evening goes on with the two sealed.
  settings.CheckIns->Book()->ByStaff(0);
  stage_->close();
  Close();
  SettingsWindow& again = Open();
  again.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(pool_.Entries.size(), 2u);
  EXPECT_TRUE(notary_->Sealed());
}

// 新的一场 stopped by a kill after the winners record was renamed and before the check-in
// record was: the program, started again, finishes it and says so, and the new evening has
// nobody checked in.
TEST_F(CheckInEveningTest, ANewEveningCutShortIsFinishedAsTheProgramStarts) {
  Remember("CheckInOnly=1\r\n", "Prize1=三等奖|1|1\r\n");
  const QString winners = folder_ + QStringLiteral("中奖记录.csv");
  const QString winnersAside = folder_ + QStringLiteral("中奖记录-20261215-203000.csv");
  const QString checkInsAside = folder_ + QStringLiteral("签到记录-20261215-203000.csv");
  WriteFile(winnersAside, "\xEF\xBB\xBF时间,奖项,名字\r\n2026-12-15 20:01:02,三等奖,张伟\r\n");
  WriteFile(CheckInRecordPath(),
            "\xEF\xBB\xBF时间,名字,备注,方式,手机标识\r\n"
            "2026-12-15 19:50:00,张伟,销售部,工作人员,\r\n");
  const std::vector<AsideMove> moves = {
      {AsideItem::kWinnersRecord, PathFromQString(winners), PathFromQString(winnersAside)},
      {AsideItem::kCheckInRecord, PathFromQString(CheckInRecordPath()),
       PathFromQString(checkInsAside)}};
  const QString journal =
      folder_ + QString::fromUtf8(reinterpret_cast<const char*>(kAsideJournalName));
  WriteFile(journal, AsideJournalText(moves));

  SettingsWindow& settings = Open();
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(journal));
  EXPECT_FALSE(QFile::exists(CheckInRecordPath()));
  EXPECT_TRUE(QFile::exists(checkInsAside));
  EXPECT_FALSE(QFile::exists(winners));
  ASSERT_EQ(dialogs_.Boxes.size(), 1u) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("签到记录-20261215-203000.csv")))
      << dialogs_.Boxes[0].Text.toStdString();
  settings.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(settings.CheckIns->Book()->CheckedInCount(), 0u);
}

TEST_F(CheckInEveningTest, ANewEveningPutsTheCheckInRecordAsideWithTheWinnersRecord) {
  Remember("CheckInOnly=1\r\n", "Prize1=三等奖|1|1\r\n");
  SettingsWindow& settings = Open();
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    dialog.SearchBox->setText(QStringLiteral("张伟"));
    ASSERT_EQ(dialog.Found->count(), 1);
    dialog.CheckInButton->click();
  };
  settings.ShowCheckIn();
  dialogs_.WhileDialogIsUp = nullptr;
  settings.StartDraw();
  EXPECT_EQ(Draw(), (std::set<std::string>{"张伟销售部"}));
  stage_->close();
  const std::size_t asked = dialogs_.Questions.size();
  dialogs_.YesNoAnswers.push_back(true);
  settings.StartNewEvent();
  EXPECT_FALSE(QFile::exists(CheckInRecordPath()));
  const QStringList aside =
      QDir(folder_).entryList({QString::fromUtf8(reinterpret_cast<const char*>(kCheckInRecordName))
                                   .replace(QStringLiteral(".csv"), QStringLiteral("-*.csv"))});
  ASSERT_EQ(aside.size(), 1);
  const QStringList winners = QDir(folder_).entryList({QStringLiteral("中奖记录-*.csv")});
  ASSERT_EQ(winners.size(), 1);
  EXPECT_EQ(aside[0].mid(aside[0].indexOf(u'-')), winners[0].mid(winners[0].indexOf(u'-')));
  // The question said so: the check-ins are put aside with the winners.
  ASSERT_EQ(dialogs_.Questions.size(), asked + 1);
  const QString question = dialogs_.Questions.back().Text;
  EXPECT_TRUE(question.contains(aside[0])) << question.toStdString();
  EXPECT_TRUE(question.contains(winners[0])) << question.toStdString();
  EXPECT_EQ(settings.CheckIns->Book(), nullptr);

  // The new evening starts with nobody checked in: a draw of those checked in has nobody.
  settings.StartDraw();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(settings.CheckIns->Book()->CheckedInCount(), 0u);
  stage_->DrawPressed();
  EXPECT_FALSE(engine_.Running());
}

// The library failing under the server stops check-in; the dialog says why instead of a
// check-in that looks merely closed (Q or 开始签到 starts it afresh).
TEST_F(CheckInEveningTest, ACheckInTheLibraryStoppedSaysWhyInTheDialog) {
  Remember("", "Prize1=三等奖|1|1\r\n");
  SettingsWindow& settings = Open();
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    dynamic_cast<CheckInDialog&>(shown).OpenButton->click();
  };
  settings.ShowCheckIn();
  ASSERT_TRUE(settings.CheckIns->Serving());
  std::thread([] {
    CheckInServer::LibraryPanicked(nullptr, "daemon.c", 1, "a broken invariant");
  }).detach();  // parked for good, as the library's panic handler must
  QElapsedTimer waited;
  waited.start();
  while (settings.CheckIns->Serving() && waited.elapsed() < 3000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(settings.CheckIns->Serving());
  dialogs_.WhileDialogIsUp = [&](QDialog& shown) {
    auto& dialog = dynamic_cast<CheckInDialog&>(shown);
    EXPECT_TRUE(dialog.AddressLine->text().contains(QStringLiteral("签到服务已停止")))
        << dialog.AddressLine->text().toStdString();
  };
  settings.ShowCheckIn();
  EXPECT_EQ(dialogs_.DialogTitles.size(), 2);
}

TEST_F(CheckInEveningTest, ThePreShowCheckSaysHowManyAreCheckedInAndRedWhenNobodyIsNorCanBe) {
  Remember("CheckInOnly=1\r\n", "Prize1=三等奖|1|1\r\n");
  SettingsWindow& settings = Open();
  const std::vector<Entry> entrants = {{"王芳", "技术部"}, {"李雷", "市场部"}};
  auto checkInLine = [&] {
    for (const PreShowLine& line : settings.PreShowCheckLines(entrants, QString()))
      if (line.Text.startsWith(QStringLiteral("仅已签到者参与抽奖"))) return line;
    return PreShowLine{};
  };
  EXPECT_EQ(checkInLine(),
            (PreShowLine{QStringLiteral("仅已签到者参与抽奖，但还没有人签到，签到也没有开始：抽奖时"
                                        "没有人可抽（现场签到…）"),
                         true}));
  // The check only looks; the book comes with check-in.
  EXPECT_EQ(settings.CheckIns->Book(), nullptr);
  settings.CheckIns->OpenBook(settings.ListPath->Path(), {{"王芳", "技术部"}, {"李雷", "市场部"}},
                              settings.CheckInRecord());
  // Check-in open: guests are on their way, and the stage is where they find the code.
  settings.CheckIns->Start("127.0.0.1", 8080);
  EXPECT_EQ(checkInLine(),
            (PreShowLine{QStringLiteral("仅已签到者参与抽奖：还没有人签到（签到进行中）"), false}));
  settings.CheckIns->Book()->ByStaff(1);
  EXPECT_EQ(checkInLine(), (PreShowLine{QStringLiteral("仅已签到者参与抽奖：已签到 1 人"), false}));
}

}  // namespace
}  // namespace tovrani
