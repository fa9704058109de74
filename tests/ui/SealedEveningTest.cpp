// A sealed evening (公开验证) through the real windows: the seal once 开始抽奖 has passed the
// pre-show check (made afresh for a change until the hall's numbers are in), the
// hall's numbers typed on the stage, batches, a void and its replacement, a restart, the
// reveal; and then the whole evening checked by the verifier anyone can run, which must also
// catch a changed name, an edited record row and a wrong seed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "core/Evening.h"
#include "core/Notary.h"
#include "core/PathText.h"
#include "core/WinnersRecord.h"
#include "platform/Digests.h"
#include "platform/SystemInfo.h"
#include "platform/TextCodec.h"
#include "tests/FakeDialogs.h"
#include "tests/ui/EveningFixture.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// Ten entrants, six of 技术部; the plan draws 三等奖 two at a time from everyone, then
// 一等奖 one at a time from 技术部 alone. Six, so that whatever the seed, 三等奖's four
// winners and a voided one never leave 一等奖 with nobody to draw.
constexpr char kList[] =
    "林晓 市场部\n王芳 技术部\n张伟 财务部\n李娜 技术部\n刘洋 技术部\n"
    "陈静 技术部\n杨磊 市场部\n赵敏 技术部\n黄勇 技术部\n周杰 销售部\n";
constexpr char kPlan[] = "[Prizes]\r\nPrize1=三等奖|4|2\r\nPrize2=一等奖|2|1|技术部\r\n";

class SealedEveningTest : public EveningFixture {
 protected:
  SealedEveningTest() : EveningFixture(Sealable::kYes) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EveningFixture::SetUp());
    WriteFile(folder_ + QStringLiteral("名单.txt"), kList);
    // The settings file as the program keeps it: code page 936 on Windows.
    WriteFile(SettingsFile(), "[Option]\r\nDict=" + IniText(folder_ + "名单.txt") +
                                  "\r\nVerifiable=1\r\n" + IniTextFromUtf8(kPlan).value());
  }

  QString Notarised(const char* name) const {
    return folder_ + QString::fromUtf8(kNotaryFolderName) + u'/' + QString::fromUtf8(name);
  }
  QString Record() const { return folder_ + QString::fromUtf8(kWinnersRecordName); }

  void TypeNumbers(const QString& text) {
    for (const QChar c : text)
      Type(stage_->DrawButton, c == u' ' ? Qt::Key_Space : Qt::Key_0 + (c.unicode() - u'0'));
    Type(stage_->DrawButton, Qt::Key_Return);
  }

  // One roll: start, `ticks` ticks, stop.
  void Roll(int ticks) {
    stage_->DrawPressed();
    ASSERT_TRUE(engine_.Running());
    for (int i = 0; i < ticks; ++i) stage_->RollTick();
    stage_->DrawPressed();
    ASSERT_FALSE(engine_.Running());
  }

  // The names of the record's rows, in order; a void's row as "作废 name".
  std::vector<std::string> RecordNames() const {
    std::vector<std::string> names;
    for (const WinnerRow& row : evening_->Rows())
      names.push_back((row.Note.empty() ? "" : "作废 ") + row.Name);
    return names;
  }

  // Runs the verifier on a sealed folder (and a record); its exit code and what it said.
  static std::pair<int, QString> Verify(const QString& notaryFolder, const QString& record = {}) {
    QProcess verifier;
    QStringList arguments{QStringLiteral(TOVRANI_TEST_DATA "/../../tools/verify-draw.py"),
                          notaryFolder};
    if (!record.isEmpty()) arguments << record;
    verifier.start(QStringLiteral("python3"), arguments);
    if (!verifier.waitForFinished(60000)) return {-1, QStringLiteral("did not finish")};
    return {verifier.exitCode(),
            QString::fromUtf8(verifier.readAllStandardOutput() + verifier.readAllStandardError())};
  }
};

TEST_F(SealedEveningTest, AWholeEveningDrawsByItsSealAndPassesTheVerifier) {
  SettingsWindow& settings = Open();
  EXPECT_TRUE(settings.Verifiable->isChecked());
  EXPECT_FALSE(settings.SealButton->isEnabled());
  settings.StartButton->click();
  ASSERT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  // Sealed at the first 开始抽奖: the files, and the stage asks for the hall's numbers.
  ASSERT_TRUE(evening_->Sealed());
  EXPECT_TRUE(settings.SealButton->isEnabled());
  EXPECT_EQ(ReadFile(Notarised(kSnapshotFileName)).substr(0, 17), "林晓\t市场部\n");
  EXPECT_EQ(ReadFile(Notarised(kPlanFileName)), "三等奖|4|2|\n一等奖|2|1|技术部\n");
  EXPECT_NE(ReadFile(Notarised(kSealFileName)).find("人数=10\n"), std::string::npos);
  ASSERT_TRUE(stage_->AskingNumbers());
  EXPECT_TRUE(stage_->SealPanel->isVisible());
  EXPECT_TRUE(stage_->SealPanel->text().contains(QStringLiteral("共 10 人")));
  EXPECT_TRUE(stage_->SealPanel->text().contains(
      QString::fromStdString(ShortPrint(notary_->TheSeal().ListPrint))));
  // A press of the draw key types a space; nothing rolls until the numbers are in.
  TypeNumbers(QStringLiteral("4  8 15 "));
  EXPECT_FALSE(stage_->AskingNumbers());
  EXPECT_FALSE(stage_->SealPanel->isVisible());
  EXPECT_EQ(ReadFile(Notarised(kNumbersFileName)), "4 8 15\n");

  Roll(3);                  // event 1: two of 三等奖
  stage_->SelectWinner(1);  // the second is not in the hall
  stage_->VoidPressed();
  stage_->VoidPressed();  // logged, and the replacement rolls: event 2
  for (int i = 0; i < 5; ++i) stage_->RollTick();
  stage_->DrawPressed();
  ASSERT_FALSE(engine_.Running());
  stage_->LeaveOnEscape(Qt::Key_Escape);
  const std::vector<std::string> before = RecordNames();
  ASSERT_EQ(before.size(), 4u);  // two winners, the void, the replacement
  EXPECT_EQ(before[2], "作废 " + before[1]);

  // A restart: the seal, the numbers and the log are read back and the evening goes on
  // with event 3, without asking for numbers again.
  Close();
  Open();
  settings_->StartButton->click();
  ASSERT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_FALSE(stage_->AskingNumbers());
  EXPECT_EQ(notary_->NextEvent(), 3u);
  Roll(9);                // event 3: the last two of 三等奖
  stage_->DrawPressed();  // 三等奖's roll of honour
  stage_->DrawPressed();  // the next prize is announced
  Roll(1);                // event 4: 一等奖, from 技术部 alone
  const std::vector<WinnerRow> rows = evening_->Rows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.back().Prize, "一等奖");
  EXPECT_EQ(rows.back().Remark, "技术部");
  stage_->LeaveOnEscape(Qt::Key_Escape);

  // 公布种子: written for all to see, and the evening draws no more.
  const QString seed = settings_->RevealSeed();
  EXPECT_EQ(seed.size(), 64);
  EXPECT_EQ(ReadFile(Notarised(kSeedFileName)), seed.toStdString() + "\n");
  settings_->StartButton->click();
  stage_->DrawPressed();
  EXPECT_FALSE(engine_.Running());
  EXPECT_EQ(stage_->NameLabel->Text(), QStringLiteral("本场已公布种子"));
  stage_->LeaveOnEscape(Qt::Key_Escape);

  // The first batch is what the seal makes of event 1, whatever tick the key came at.
  const Digest key = DrawKey(QtDigests(), QByteArray::fromHex(seed.toLatin1()).toStdString(),
                             notary_->TheSeal(), "4 8 15");
  const std::vector<int32_t> first =
      PickForEvent(QtDigests(), key, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(rows[0].Name, pool_.Entries.at(static_cast<std::size_t>(first[0])).Name);
  EXPECT_EQ(rows[1].Name, pool_.Entries.at(static_cast<std::size_t>(first[1])).Name);

#ifdef _WIN32
  GTEST_SKIP() << "the verifier is run by the Linux tests";
#else
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  const QString sealed = folder_ + QString::fromUtf8(kNotaryFolderName);
  const auto [code, said] = Verify(sealed, Record());
  EXPECT_EQ(code, 0) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("复核通过：4 次抽取，5 位中奖者")))
      << said.toStdString();

  // Each kind of tampering fails the check.
  struct Tampering {
    const char* Name;
    const char* File;  // in the sealed folder; nullptr: the record
    std::string From, To;
  };
  const Tampering cases[] = {
      {"a changed name in the snapshot", kSnapshotFileName, "林晓\t", "林小\t"},
      {"an edited record row", nullptr, rows[3].Name, rows[3].Name == "王芳" ? "李娜" : "王芳"},
      {"a wrong seed", kSeedFileName, seed.left(2).toStdString(),
       seed.startsWith(QStringLiteral("00")) ? "11" : "00"},
  };
  for (const Tampering& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QString folder = copy.path() + QStringLiteral("/公证");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : QDir(sealed).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(sealed + u'/' + name, folder + u'/' + name));
    const QString record = copy.path() + QStringLiteral("/中奖记录.csv");
    ASSERT_TRUE(QFile::copy(Record(), record));
    const QString target = c.File ? folder + u'/' + QString::fromUtf8(c.File) : record;
    std::string bytes = ReadFile(target);
    const std::size_t at = bytes.find(c.From);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, c.From.size(), c.To);
    WriteFile(target, bytes);
    EXPECT_NE(Verify(folder, record).first, 0);
  }
#endif
}

// A stop is logged before its winners are written: a crash in between leaves winners (and a
// void) in the log that the record lacks, and the restart writes them down first.
TEST_F(SealedEveningTest, WhatTheLogHoldsAndTheRecordLacksIsWrittenAtTheRestart) {
  Open();
  settings_->StartButton->click();
  TypeNumbers(QStringLiteral("7"));
  Roll(2);
  stage_->LeaveOnEscape(Qt::Key_Escape);
  const std::vector<WinnerRow> drawn = evening_->Rows();
  ASSERT_EQ(drawn.size(), 2u);
  int32_t second = -1;
  for (std::size_t i = 0; i < pool_.Entries.size(); ++i)
    if (pool_.Entries[i].Name == drawn[1].Name) second = static_cast<int32_t>(i);
  ASSERT_GE(second, 0);
  // The program stops after logging a void and a replacement, before their rows.
  notary_->Void("三等奖", second);
  const std::vector<int32_t> replacement = notary_->Draw("三等奖", "", 1);
  ASSERT_EQ(replacement.size(), 1u);
  Close();

  Open();
  settings_->StartButton->click();
  ASSERT_EQ(dialogs_.Boxes.size(), 1u);
  EXPECT_TRUE(dialogs_.Boxes[0].Text.contains(QStringLiteral("补写了 1 位中奖者和 1 次作废")))
      << dialogs_.Boxes[0].Text.toStdString();
  const std::vector<WinnerRow> rows = evening_->Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].Name, drawn[1].Name);
  EXPECT_EQ(rows[2].Note, kAbsentNote);
  EXPECT_EQ(rows[3].Name, pool_.Entries.at(static_cast<std::size_t>(replacement[0])).Name);
  EXPECT_EQ(rows[3].Prize, "三等奖");
  // Once written, a further restart finds nothing missing.
  stage_->LeaveOnEscape(Qt::Key_Escape);
  Close();
  dialogs_.Boxes.clear();
  Open();
  settings_->StartButton->click();
  EXPECT_TRUE(dialogs_.Boxes.empty()) << dialogs_.Texts().join(u'\n').toStdString();
  EXPECT_EQ(evening_->Rows().size(), 4u);
}

TEST_F(SealedEveningTest, TheHallsNumbersAreDigitsAndSpacesAndEscLeavesWithoutThem) {
  Open();
  settings_->StartButton->click();
  ASSERT_TRUE(stage_->AskingNumbers());
  // Letters and a clicker's keys type nothing; Enter on nothing asks again.
  Type(stage_->DrawButton, Qt::Key_A);
  Type(stage_->DrawButton, Qt::Key_PageDown);
  Type(stage_->DrawButton, Qt::Key_Return);
  EXPECT_TRUE(stage_->AskingNumbers());
  EXPECT_TRUE(stage_->SealPanel->text().contains(QStringLiteral("请输入现场观众报的数字")));
  Type(stage_->DrawButton, Qt::Key_7);
  Type(stage_->DrawButton, Qt::Key_Backspace);
  Type(stage_->DrawButton, Qt::Key_4);
  Type(stage_->DrawButton, Qt::Key_2);
  EXPECT_TRUE(stage_->SealPanel->text().contains(QStringLiteral("42")));
  Type(stage_->DrawButton, Qt::Key_Escape);
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_FALSE(QFile::exists(Notarised(kNumbersFileName)));
  EXPECT_FALSE(notary_->HasNumbers());
  EXPECT_TRUE(evening_->Rows().empty());
}

// Winners that wait for a record that cannot be written, a void among them, and the program
// stopped before they could go in: the restart writes the record as the log says, the
// voided winner's own row and the void's included, and the hall's checker passes it.
TEST_F(SealedEveningTest, ARestartAfterWinnersWaitedWritesTheRecordAsTheLogSays) {
  Open();
  settings_->StartButton->click();
  TypeNumbers(QStringLiteral("9 9"));
  // The record cannot be written from now on: a folder stands where it goes.
  ASSERT_TRUE(QDir().mkpath(Record()));
  Roll(2);
  ASSERT_EQ(evening_->Waiting().size(), 2u);
  stage_->SelectWinner(0);
  stage_->VoidPressed();
  stage_->VoidPressed();
  for (int i = 0; i < 4; ++i) stage_->RollTick();
  stage_->DrawPressed();
  ASSERT_FALSE(engine_.Running());
  const std::vector<WinnerRow> waited = evening_->Waiting();
  ASSERT_EQ(waited.size(), 4u);  // two winners, the void, the replacement
  EXPECT_EQ(waited[2].Note, kAbsentNote);
  // The program stops with them waiting; the record's place is free again at the restart.
  stage_->hide();
  Close();
  ASSERT_TRUE(QDir(Record()).removeRecursively());

  dialogs_.Boxes.clear();
  Open();
  settings_->StartButton->click();
  ASSERT_TRUE(stage_->isVisible());
  std::vector<std::string> expected;
  for (const WinnerRow& row : waited)
    expected.push_back((row.Note.empty() ? "" : "作废 ") + row.Name);
  EXPECT_EQ(RecordNames(), expected);
  stage_->LeaveOnEscape(Qt::Key_Escape);
  ASSERT_FALSE(settings_->RevealSeed().isEmpty());
#ifndef _WIN32
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  const auto [code, said] = Verify(folder_ + QString::fromUtf8(kNotaryFolderName), Record());
  EXPECT_EQ(code, 0) << said.toStdString();
#endif
}

TEST_F(SealedEveningTest, TheSealIsMadeAfterTheCheckAndMadeAfreshForAChangeUntilTheHallsNumbers) {
  Open();
  const QString seeds = folder_ + QStringLiteral("config/seeds");
  auto rule = [&](const char* eligibility) {
    settings_->PlanEditor = [eligibility](PrizePlan& plan) {
      plan[1].Eligibility = eligibility;
      return true;
    };
    settings_->EditPlan();
  };
  auto answerCheck = [&](const char* button) {
    dialogs_.WhileDialogIsUp = [button](QDialog& dialog) {
      dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
  };
  // A prize's rule that finds nobody: the check opens, and 返回修改 leaves no seal behind.
  rule("研发部");
  answerCheck("BackButton");
  settings_->StartButton->click();
  EXPECT_EQ(dialogs_.DialogTitles, QStringList{QStringLiteral("赛前检查")});
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_FALSE(evening_->Sealed());
  EXPECT_FALSE(QFile::exists(Notarised(kSealFileName)));

  // Mended: the evening is sealed as the stage comes up, with the mended plan.
  rule("技术部");
  settings_->StartButton->click();
  ASSERT_TRUE(stage_->isVisible());
  ASSERT_TRUE(evening_->Sealed());
  const Seal first = notary_->TheSeal();
  stage_->LeaveOnEscape(Qt::Key_Escape);

  // Nothing drawn and no numbers called: a changed plan is sealed afresh without a new
  // evening, and the old seed is gone with its seal.
  settings_->PlanEditor = [](PrizePlan& plan) {
    plan[0].Total = 6;
    return true;
  };
  settings_->EditPlan();
  dialogs_.Questions.clear();
  settings_->StartButton->click();
  EXPECT_TRUE(dialogs_.Questions.empty());
  ASSERT_TRUE(stage_->isVisible());
  ASSERT_TRUE(evening_->Sealed());
  const Seal second = notary_->TheSeal();
  EXPECT_NE(second.PlanPrint, first.PlanPrint);
  EXPECT_NE(second.Commitment, first.Commitment);
  EXPECT_EQ(QDir(seeds).entryList(QDir::Files).size(), 1);
  EXPECT_FALSE(
      QDir(folder_).entryList({QString::fromUtf8(kNotaryFolderName) + u'*'}, QDir::Dirs).size() >
      1);
  // Nothing changed: the seal the organiser may have posted stays.
  stage_->LeaveOnEscape(Qt::Key_Escape);
  settings_->StartButton->click();
  ASSERT_TRUE(stage_->isVisible());
  EXPECT_EQ(notary_->TheSeal(), second);
  stage_->LeaveOnEscape(Qt::Key_Escape);
  // 返回修改 throws an unused seal away too.
  rule("研发部");
  settings_->StartButton->click();
  EXPECT_FALSE(evening_->Sealed());
  EXPECT_EQ(QDir(seeds).entryList(QDir::Files).size(), 0);
  rule("技术部");
  dialogs_.WhileDialogIsUp = nullptr;
  settings_->StartButton->click();
  ASSERT_TRUE(evening_->Sealed());
  const Seal third = notary_->TheSeal();

  // Once the hall has called its numbers, every pick follows: a change needs a new evening.
  TypeNumbers(QStringLiteral("4 8 15"));
  ASSERT_TRUE(notary_->HasNumbers());
  stage_->LeaveOnEscape(Qt::Key_Escape);
  settings_->PlanEditor = [](PrizePlan& plan) {
    plan[0].Total = 4;
    return true;
  };
  settings_->EditPlan();
  dialogs_.Questions.clear();
  settings_->StartButton->click();  // 否 to the offer of a new evening
  ASSERT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_TRUE(dialogs_.Questions[0].Text.contains(QStringLiteral("奖项设置和这一场封存时不一样")));
  EXPECT_FALSE(stage_->isVisible());
  EXPECT_EQ(notary_->TheSeal(), third);
}

TEST_F(SealedEveningTest, ASealedEveningRefusesAnotherListOrPlan) {
  Open();
  settings_->StartButton->click();
  ASSERT_TRUE(evening_->Sealed());
  // The hall's numbers are in: from now on the seal stands.
  TypeNumbers(QStringLiteral("4 8 15 16 23 42"));
  stage_->LeaveOnEscape(Qt::Key_Escape);
  struct Change {
    const char* Name;
    QString File;
    std::string Bytes;
    QString Said;
  };
  const Change changes[] = {
      {"one more entrant", folder_ + QStringLiteral("名单.txt"), std::string(kList) + "孙丽\n",
       QStringLiteral("和这一场封存时的名单不一样")},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.File, c.Bytes);
    dialogs_.Questions.clear();
    settings_->StartButton->click();  // 否 to the offer of a new evening
    ASSERT_EQ(dialogs_.Questions.size(), 1u);
    EXPECT_TRUE(dialogs_.Questions[0].Text.contains(c.Said))
        << dialogs_.Questions[0].Text.toStdString();
    EXPECT_TRUE(dialogs_.Questions[0].Text.contains(QStringLiteral("开始新的一场吗")));
    EXPECT_FALSE(stage_->isVisible());
    EXPECT_TRUE(evening_->Sealed());
  }
  // A changed plan: the window's own, as 奖项设置… leaves it.
  WriteFile(folder_ + QStringLiteral("名单.txt"), kList);
  settings_->PlanEditor = [](PrizePlan& plan) {
    plan[0].Total = 5;
    return true;
  };
  settings_->EditPlan();
  dialogs_.Questions.clear();
  settings_->StartButton->click();
  ASSERT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_TRUE(dialogs_.Questions[0].Text.contains(QStringLiteral("奖项设置和这一场封存时不一样")));
  EXPECT_FALSE(stage_->isVisible());
  // 是: the sealed evening is revealed and put aside at once, without a second question.
  dialogs_.Questions.clear();
  dialogs_.YesNoAnswers = {true};
  settings_->StartButton->click();
  EXPECT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_FALSE(evening_->Sealed());
  EXPECT_FALSE(QDir(folder_ + QString::fromUtf8(kNotaryFolderName)).exists());
  EXPECT_FALSE(stage_->isVisible());
}

TEST_F(SealedEveningTest, AnEveningWithWinnersAlreadyIsNotSealed) {
  WriteFile(Record(), "");
  Open();
  settings_->Verifiable->setChecked(false);
  settings_->StartButton->click();  // an ordinary evening: no seal, a winner
  ASSERT_FALSE(evening_->Sealed());
  stage_->DrawPressed();
  for (int i = 0; i < 3; ++i) stage_->RollTick();
  stage_->DrawPressed();
  stage_->LeaveOnEscape(Qt::Key_Escape);
  ASSERT_FALSE(evening_->Rows().empty());
  settings_->Verifiable->setChecked(true);
  dialogs_.Questions.clear();
  settings_->StartButton->click();
  ASSERT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_TRUE(dialogs_.Questions[0].Text.contains(QStringLiteral("已经有这一场的中奖者")));
  EXPECT_FALSE(evening_->Sealed());
  EXPECT_FALSE(QFile::exists(Notarised(kSealFileName)));
}

TEST_F(SealedEveningTest, ANewEveningRevealsTheSeedAndPutsTheSealAside) {
  Open();
  settings_->StartButton->click();
  ASSERT_TRUE(evening_->Sealed());
  stage_->LeaveOnEscape(Qt::Key_Escape);
  dialogs_.YesNoAnswers = {true};
  settings_->StartNewEvent();
  ASSERT_EQ(dialogs_.Questions.size(), 1u);
  EXPECT_TRUE(dialogs_.Questions[0].Text.contains(QStringLiteral("先公布种子")));
  EXPECT_FALSE(evening_->Sealed());
  EXPECT_FALSE(QDir(folder_ + QString::fromUtf8(kNotaryFolderName)).exists());
  const QStringList aside = QDir(folder_).entryList(
      {QString::fromUtf8(kNotaryFolderName) + QStringLiteral("-*")}, QDir::Dirs);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(ReadFile(folder_ + aside[0] + u'/' + QString::fromUtf8(kSeedFileName)).size(), 65u);
  EXPECT_FALSE(settings_->SealButton->isEnabled());
}

}  // namespace
}  // namespace tovrani
