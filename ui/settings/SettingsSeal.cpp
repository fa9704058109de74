// The settings window's side of a sealed evening (公开验证): the seal made once 开始抽奖 has
// passed the pre-show check, and thrown away while nothing binds it yet; the list and plan
// of a sealed evening held to what was sealed; the record caught up with the seal's log;
// 封存… to post the seal, and 公布种子. The stage draws by the seal; core/Notary keeps its
// files; 新的一场 puts them aside (SettingsNewEvent.cpp).
#include <algorithm>

#include "core/FileReader.h"
#include "core/NotaryRecord.h"
#include "core/PathText.h"
#include "core/WinnersRecord.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/SystemInfo.h"
#include "platform/SystemRandom.h"
#include "platform/TextCodec.h"
#include "ui/settings/SealDialog.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {
namespace {

// The question that ends every refusal of a sealed evening's draw: what the organiser can do.
const QString kOfferNewEvent = QStringLiteral(
    "要用现在的名单和奖项开始新的一场吗？这一场的种子会先公布，公证文件夹和中奖记录一起改名保存在"
    "原处。");

}  // namespace

void SettingsWindow::OfferNewEvent(const QString& refusal) {
  if (Confirm(this, refusal + QStringLiteral("\r\n") + kOfferNewEvent)) StartNewEvent(true);
}

std::filesystem::path SettingsWindow::NotaryFolder() const {
  return WinnersRecord().parent_path() / PathFromUtf8(kNotaryFolderName);
}

bool SettingsWindow::ReadSeal() {
  Notary* notary = evening_.TheNotary();
  if (!notary) return true;
  notary->SetFolders(NotaryFolder(), PathFromQString(SeedFolder()));
  bool read = true;
  try {
    notary->Read();
  } catch (const FileError& error) {
    InfoMessage(this, QStringLiteral("公开验证的文件无法读取：%1\r\n这一场不能接着抽奖；公证文件夹"
                                     "原样保留。")
                          .arg(DescribeFileError(error)));
    read = false;
  }
  SealButton->setEnabled(evening_.Sealed());
  SealButton->setToolTip(evening_.Sealed()
                             ? SealSummary(notary->TheSeal())
                             : QStringLiteral("勾选“公开验证”后，开始抽奖通过赛前检查时封存"));
  return read;
}

bool SettingsWindow::PrepareSealedEvening() {
  Notary* notary = evening_.TheNotary();
  if (!notary) return true;
  if (!ReadSeal()) return false;
  const TextEncoding encoding = pool_.Encoding;
  const auto toUtf8 = [encoding](std::string_view bytes) {
    return DecodeText(bytes, encoding).toStdString();
  };
  if (evening_.Sealed() && notary->Unused()) {
    // Nothing was drawn by this seal and the hall has called no numbers: it follows the list,
    // the plan and the options as they are now, made afresh after the check when one changed.
    const bool same = Verifiable->isChecked() &&
                      notary->ListMatches(SnapshotText(pool_, toUtf8, PresentForSeal())) &&
                      notary->PlanMatches(PlanText(plan_));
    if (!same && !DiscardUnusedSeal()) return false;
  }
  if (evening_.Sealed()) {
    // A sealed evening draws from what was sealed, or not at all. A seal of those checked in
    // then is a part of the list (the box is locked once the seal is in use).
    std::vector<bool> sealedEntries;
    if (checkIn_.Only && notary->Lines().size() != pool_.Entries.size())
      sealedEntries = SealedEntries(pool_, toUtf8, notary->Lines()).value_or(std::vector<bool>());
    if (!notary->ListMatches(SnapshotText(pool_, toUtf8, sealedEntries))) {
      OfferNewEvent(QStringLiteral("抽奖名单“%1”和这一场封存时的名单不一样（人数或内容变了），"
                                   "公开验证的这一场不能用它接着抽奖。")
                        .arg(DisplayPath(ListPath->Path())));
      return false;
    }
    if (!notary->PlanMatches(PlanText(plan_))) {
      OfferNewEvent(
          QStringLiteral("奖项设置和这一场封存时不一样，公开验证的这一场不能用它接着抽奖。"));
      return false;
    }
    if (!sealedEntries.empty()) {
      KeepEntries(pool_, sealedEntries);
      evening_.SetPresence(CheckIns->PresenceOf(pool_, toUtf8));
    }
    if (!RecordLoggedWinners(toUtf8)) return false;
    // Nobody wins twice in a sealed evening, whatever 已中奖者不再参与 says.
    for (std::size_t line = 0; line < pool_.Drawn.size(); ++line)
      if (notary->Out(static_cast<std::int32_t>(line))) pool_.Drawn[line] = true;
    return true;
  }
  if (!Verifiable->isChecked()) return true;
  // The seal covers an evening from its first draw: one with winners already could not be
  // checked from its start.
  if (!evening_.Rows().empty()) {
    OfferNewEvent(
        QStringLiteral("中奖记录里已经有这一场的中奖者，公开验证要在一场的第一次抽奖之前"
                       "封存。"));
    return false;
  }
  // With 仅已签到者参与抽奖 the seal holds those checked in now; it is made once the
  // pre-show check has passed (SealEveningNow).
  return KeepCheckedInForSeal(toUtf8);
}

std::vector<bool> SettingsWindow::PresentForSeal() const {
  if (!checkIn_.Only) return {};
  const std::vector<bool> present = evening_.Presence();
  // Nobody checked in seals nobody: never the same as a seal of anyone.
  if (std::find(present.begin(), present.end(), true) == present.end())
    return std::vector<bool>(pool_.Entries.size(), false);
  return present;
}

bool SettingsWindow::SealEveningNow() {
  Notary* notary = evening_.TheNotary();
  if (!notary || evening_.Sealed() || !Verifiable->isChecked()) return true;
  const TextEncoding encoding = pool_.Encoding;
  const auto toUtf8 = [encoding](std::string_view bytes) {
    return DecodeText(bytes, encoding).toStdString();
  };
  try {
    notary->SealEvening(SnapshotText(pool_, toUtf8), PlanText(plan_), SystemRandomBytes(32),
                        TimeNow());
  } catch (const FileError& error) {
    InfoMessage(this, QStringLiteral("无法封存这一场：%1").arg(DescribeFileError(error)));
    return false;
  }
  ReadSeal();
  return true;
}

bool SettingsWindow::DiscardUnusedSeal() {
  Notary* notary = evening_.TheNotary();
  if (!notary || !notary->Unused()) return true;
  try {
    notary->Discard();
  } catch (const FileError& error) {
    InfoMessage(this, QStringLiteral("这一场还没有抽奖，封存要按现在的名单、奖项和选项重做，但旧的"
                                     "封存无法删除：%1")
                          .arg(DescribeFileError(error)));
    ReadSeal();
    return false;
  }
  ReadSeal();
  // The prize list follows the plan's order only while sealed.
  PrizeChoice->setEnabled(true);
  PrizeChoice->setToolTip(QString());
  return true;
}

bool SettingsWindow::RecordLoggedWinners(
    const std::function<std::string(std::string_view)>& toUtf8) {
  // The log is what the hall checks, so the record (read once for this 开始抽奖) follows it
  // (core/NotaryRecord), before anything more is drawn.
  const std::string listFile = DisplayPath(ListPath->Path()).toStdString();
  evening_.SetDrawList(listFile, toUtf8);
  std::vector<RecordEntrant> entrants;
  entrants.reserve(pool_.Entries.size());
  for (const Entry& entry : pool_.Entries)
    entrants.emplace_back(toUtf8(entry.Name), toUtf8(entry.Remark));
  RecordCatchUp catchUp = RowsMissingFromRecord(
      evening_.TheNotary()->Steps(), entrants, evening_.Rows(),
      TimeNow(), listFile);
  if (catchUp.Rows.empty()) return true;
  evening_.AddWinners(std::move(catchUp.Rows));
  InfoMessage(this,
              QStringLiteral("上一次抽奖在写进中奖记录之前中断了：按公证记录补写了 %1 位中奖者"
                             "和 %2 次作废。")
                  .arg(catchUp.Winners)
                  .arg(catchUp.Voids));
  return true;
}

void SettingsWindow::ShowSeal() {
  Notary* notary = evening_.TheNotary();
  if (!notary || !ReadSeal() || !evening_.Sealed()) return;
  SealDialog dialog(notary->TheSeal(), QString::fromStdString(notary->SealFileText()),
                    QString::fromStdString(notary->Revealed() ? notary->RevealedSeed() : ""), this);
  dialog.OnReveal = [this] { return RevealSeed(); };
  Dialogs().RunDialog(dialog);
}

QString SettingsWindow::RevealSeed() {
  Notary* notary = evening_.TheNotary();
  if (!evening_.Sealed()) return {};
  try {
    return QString::fromStdString(notary->Reveal());
  } catch (const FileError& error) {
    InfoMessage(this, QStringLiteral("无法公布种子：%1").arg(DescribeFileError(error)));
    return {};
  }
}

}  // namespace tovrani
