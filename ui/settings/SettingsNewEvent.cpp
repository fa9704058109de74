// The settings window's 新的一场: the evening that ends (its winners record, its check-in
// record and its 公证 folder) put aside in one step by core/EveningAside, after the question
// that lists all of it, and a step cut short by a stop of the program finished at the next
// start.
#include <QDateTime>
#include <QMetaObject>
#include <QStringList>

#include "core/CheckInRecord.h"
#include "core/EveningAside.h"
#include "core/PathText.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {
namespace {

std::filesystem::path JournalBeside(const std::filesystem::path& record) {
  return record.parent_path() / std::filesystem::path(kAsideJournalName);
}

QString NameOf(const std::filesystem::path& path) {
  return QString::fromStdString(Utf8FromPath(path.filename()));
}

}  // namespace

void SettingsWindow::FinishNewEvent() {
  try {
    const std::vector<AsideMove> finished = FinishPuttingAside(JournalBeside(WinnersRecord()));
    if (finished.empty()) return;
    QStringList names;
    for (const AsideMove& move : finished)
      names << QStringLiteral("“%1”改名为“%2”").arg(NameOf(move.From), NameOf(move.To));
    // Said once the window is up: the organiser should know the new evening began only now.
    const QString notice =
        QStringLiteral("上次的“新的一场”在改名途中中断了，现在已经完成：%1。这是新的一场。")
            .arg(names.join(QStringLiteral("，")));
    QMetaObject::invokeMethod(
        this, [this, notice] { InfoMessage(this, notice); }, Qt::QueuedConnection);
  } catch (const PutAsideError& error) {
    ReportErrorLater(DescribeAsideError(error));
  } catch (const FileError& error) {
    ReportErrorLater(DescribeFileError(error));
  }
}

std::vector<AsideWish> SettingsWindow::EveningToPutAside(const QDateTime& now) const {
  const std::string archive = ArchiveName(now);
  const std::string stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  std::vector<AsideWish> wishes = {
      {AsideItem::kWinnersRecord, WinnersRecord(), archive},
      {AsideItem::kCheckInRecord, CheckInRecord(), CheckInArchiveName(archive)}};
  if (evening_.Sealed())
    wishes.push_back(
        {AsideItem::kNotaryFolder, NotaryFolder(), std::string(kNotaryFolderName) + "-" + stamp});
  return wishes;
}

QString SettingsWindow::NewEventQuestion(const std::vector<AsideMove>& moves, bool sealed) {
  QString question = QStringLiteral("开始新的一场吗？");
  for (const AsideMove& move : moves) {
    switch (move.Item) {
      case AsideItem::kWinnersRecord:
        question += QStringLiteral(
                        "\r\n现在的中奖记录会改名为“%1”保存在原处，之前的中奖者将"
                        "重新参与抽奖。")
                        .arg(NameOf(move.To));
        break;
      case AsideItem::kCheckInRecord:
        question += QStringLiteral(
                        "\r\n签到记录会改名为“%1”保存在原处，新的一场每个人都要重新"
                        "签到。")
                        .arg(NameOf(move.To));
        break;
      case AsideItem::kNotaryFolder:
        question +=
            QStringLiteral("\r\n%1公证文件夹改名为“%2”保存在原处。")
                .arg(sealed ? QStringLiteral("公开验证的这一场会先公布种子（如果还没公布），")
                            : QString(),
                     NameOf(move.To));
        break;
    }
  }
  if (moves.size() > 1)
    question += QStringLiteral("\r\n这几项一起改名：有一项不能改名时，都保持原样。");
  return question;
}

void SettingsWindow::StartNewEvent(bool agreed) {
  // Rows still waiting belong to this evening: they go into its record before it is put
  // aside, or the new evening waits for them, so they never land in the new record.
  if (!evening_.WriteWaiting()) {
    InfoMessage(this, WaitingBeforeNewEventNotice(UnsavedWinnersText()));
    return;
  }
  ReadSeal();
  const bool sealed = evening_.Sealed();
  if (!RegularFileExists(WinnersRecord()) && !sealed) {
    InfoMessage(this, QStringLiteral("还没有中奖记录，新的一场可以直接开始。"));
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  if (!agreed && !Confirm(this, NewEventQuestion(PlanAside(EveningToPutAside(now)), sealed)))
    return;
  // The seed is revealed before anything is renamed: a sealed evening nobody could check
  // afterwards would be worth nothing.
  if (sealed && !evening_.TheNotary()->Revealed() && RevealSeed().isEmpty()) return;
  CheckIns->CloseBook();
  try {
    // Planned again: a name may have been taken while the question was up.
    PutAside(JournalBeside(WinnersRecord()), PlanAside(EveningToPutAside(now)));
  } catch (const PutAsideError& error) {
    ReadSeal();
    InfoMessage(this, DescribeAsideError(error));
    return;
  }
  ReadSeal();
  evening_.Last().Clear();
  RefreshListSummary();  // everyone is in again
  // Every prize starts again at zero, and the evening again at the plan's first prize.
  RefreshPrizeChoice(plan_.empty() ? ChosenPrize() : QString::fromStdString(plan_.front().Name));
}

}  // namespace tovrani
