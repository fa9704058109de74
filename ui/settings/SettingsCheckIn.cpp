// The settings window's side of the check-in (现场签到): the dialog, check-in opened from the
// stage's Q, the draw of those checked in (仅已签到者参与抽奖), a sealed evening sealed from
// them, and the check-in record put aside at 新的一场. The session holds the book and the
// server; core/CheckIn the rules.
#include <algorithm>
#include <optional>

#include "core/CheckInAddress.h"
#include "core/CheckInRecord.h"
#include "core/FileReader.h"
#include "core/PathText.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileMessages.h"
#include "platform/NetworkAddresses.h"
#include "platform/TextCodec.h"
#include "ui/checkin/CheckInDialog.h"
#include "ui/settings/SettingsWindow.h"

namespace tovrani {
namespace {

std::vector<CheckInEntrant> CheckInEntrantsOfUtf8(const std::vector<Entry>& entrants) {
  std::vector<CheckInEntrant> book;
  book.reserve(entrants.size());
  for (const Entry& e : entrants) book.push_back({e.Name, e.Remark});
  return book;
}

}  // namespace

std::filesystem::path SettingsWindow::CheckInRecord() const {
  return WinnersRecord().parent_path() / std::filesystem::path(kCheckInRecordName);
}

bool SettingsWindow::OpenCheckInBook(const std::vector<CheckInEntrant>& entrants) {
  try {
    CheckIns->OpenBook(ListPath->Path(), entrants, CheckInRecord());
  } catch (const FileError& error) {
    // The book is open, but without the check-ins the record held: a draw of those checked
    // in would leave them out.
    InfoMessage(this, QStringLiteral("签到记录无法读取：%1\r\n之前的签到没有读到；请关闭占用它的"
                                     "程序后再试。")
                          .arg(DescribeFileError(error)));
    CheckIns->CloseBook();
    return false;
  }
  return true;
}

void SettingsWindow::ShowCheckIn() {
  if (IsBlankPath(ListPath->text())) {
    InfoMessage(this, QStringLiteral("请先导入抽奖名单文件，签到按名单进行。"));
    return;
  }
  std::vector<Entry> entrants;
  try {
    entrants = ReadEntrantsNow();
  } catch (const FileError& error) {
    InfoMessage(this, QStringLiteral("无法打开签到：%1").arg(DescribeFileError(error)));
    return;
  }
  if (entrants.empty()) {
    InfoMessage(this, EmptyListNotice(DisplayPath(ListPath->Path())));
    return;
  }
  if (!OpenCheckInBook(CheckInEntrantsOfUtf8(entrants))) return;
  ReadSeal();
  const std::vector<std::string> addresses = LocalIpv4Addresses();
  CheckInDialog dialog(*CheckIns, checkIn_, addresses, ChooseCheckInAddress(addresses),
                       CheckInSealNote(checkIn_.Only), this);
  // The note follows the box; in an evening sealed and drawn from, the box says the rule it
  // was sealed by and stays so.
  const Notary* notary = evening_.TheNotary();
  if (evening_.Sealed() && !notary->Unused()) {
    dialog.OnlyCheckedIn->setEnabled(false);
    dialog.OnlyCheckedIn->setToolTip(SealedCheckInRule());
  } else {
    QObject::connect(dialog.OnlyCheckedIn, &QCheckBox::toggled, &dialog, [this, &dialog](bool on) {
      Guarded([&] {
        const QString note = CheckInSealNote(on);
        dialog.Note->setText(note);
        dialog.Note->setVisible(!note.isEmpty());
      });
    });
  }
  Dialogs().RunDialog(dialog);
  checkIn_ = dialog.Choices();
  Guarded([&] { SaveRemembered(); });
  if (!dialog.StageAsked()) return;
  if (Verifiable->isChecked() && (!evening_.Sealed() || notary->Unused())) {
    // Check-in comes before the seal: the stage shows the code and nothing else, and
    // taking the code away goes back here, where 开始抽奖 seals those checked in by then.
    ShowCheckInStage();
    return;
  }
  // Guests are on their way: check-in opens before the pre-show check counts them.
  const QString problem = OpenCheckInForStage();
  if (!problem.isEmpty()) {
    InfoMessage(this, problem);
    return;
  }
  StartDraw();
  if (stage_.isVisible() && !stage_.CheckInScreenShown()) stage_.ToggleCheckInScreen();
}

void SettingsWindow::ShowCheckInStage() {
  stage_.OnClosed = [this] { StageClosed(); };
  stage_.ShowCheckInOnly(this);
}

QString SettingsWindow::SealedCheckInRule() const {
  if (!evening_.Sealed()) return {};
  const std::size_t people = evening_.TheNotary()->TheSeal().People;
  return checkIn_.Only ? QStringLiteral(
                             "公开验证的这一场已经封存：按封存时已签到的 %1 人抽奖，之后签到的人"
                             "不参加这一场的抽奖；这一项不能再改。")
                             .arg(people)
                       : QStringLiteral(
                             "公开验证的这一场已经封存：按名单全部 %1 人抽奖，签到不影响谁能"
                             "中奖；这一项不能再改。")
                             .arg(people);
}

QString SettingsWindow::CheckInSealNote(bool only) const {
  if (evening_.Sealed() && !evening_.TheNotary()->Unused()) return SealedCheckInRule();
  if (!Verifiable->isChecked()) return {};
  if (only)
    return QStringLiteral(
        "公开验证：这一场在开始抽奖（通过赛前检查）时按那时已签到的人封存名单，之后签到的人"
        "不参加这一场的抽奖。请在签到结束后再开始抽奖。");
  return QStringLiteral("公开验证：这一场在开始抽奖时按名单全部的人封存，签到不影响谁能中奖。");
}

QString SettingsWindow::OpenCheckInForStage() {
  if (CheckIns->Serving()) return {};
  const TextEncoding encoding = pool_.Encoding;
  if (!CheckIns->Book() || CheckIns->BookList() != ListPath->Path()) {
    try {
      CheckIns->OpenBook(ListPath->Path(),
                         CheckInEntrantsOf(pool_,
                                           [encoding](std::string_view b) {
                                             return DecodeText(b, encoding).toStdString();
                                           }),
                         CheckInRecord());
    } catch (const FileError& error) {
      CheckIns->CloseBook();
      return QStringLiteral("签到记录无法读取：%1").arg(DescribeFileError(error));
    }
  }
  try {
    CheckIns->Start(checkIn_.Address, checkIn_.Port);
  } catch (const CheckInServerError& error) {
    return WithFullStop(QString::fromStdString(error.what()));
  }
  return {};
}

bool SettingsWindow::PrepareCheckIn() {
  if (!checkIn_.Only) {
    evening_.SetPresence(nullptr);
    return true;
  }
  const TextEncoding encoding = pool_.Encoding;
  const auto toUtf8 = [encoding](std::string_view bytes) {
    return DecodeText(bytes, encoding).toStdString();
  };
  if (!OpenCheckInBook(CheckInEntrantsOf(pool_, toUtf8))) return false;
  evening_.SetPresence(CheckIns->PresenceOf(pool_, toUtf8));
  return true;
}

bool SettingsWindow::KeepCheckedInForSeal(
    const std::function<std::string(std::string_view)>& toUtf8) {
  if (!checkIn_.Only) return true;
  const std::vector<bool> present = evening_.Presence();
  if (std::find(present.begin(), present.end(), true) == present.end()) {
    InfoMessage(this, QStringLiteral("还没有人签到：勾选了“仅已签到者参与抽奖”，公开验证的这一场要"
                                     "按开始抽奖时已签到的人封存名单。请先签到，或取消这一项。"));
    return false;
  }
  KeepEntries(pool_, present);
  // The pool is the seal's now; the presence is asked of it no more (a sealed evening draws
  // by its seal), but the stage's count reads it.
  evening_.SetPresence(CheckIns->PresenceOf(pool_, toUtf8));
  return true;
}

std::optional<PreShowLine> SettingsWindow::PreShowSealLine() const {
  if (evening_.Sealed() && !evening_.TheNotary()->Unused()) {
    const std::size_t people = evening_.TheNotary()->TheSeal().People;
    return PreShowLine{checkIn_.Only ? QStringLiteral("公开验证：已封存，按封存时已签到的 %1 人抽奖"
                                                      "（之后签到的人不参加）")
                                           .arg(people)
                                     : QStringLiteral("公开验证：已封存，按名单全部 %1 人抽奖"
                                                      "（签到不影响谁能中奖）")
                                           .arg(people),
                       false};
  }
  if (!Verifiable->isChecked()) return std::nullopt;
  return PreShowLine{checkIn_.Only ? QStringLiteral("公开验证：通过检查后封存名单，只封存那时已签到"
                                                    "的人（之后签到的人不参加）")
                                   : QStringLiteral("公开验证：通过检查后按名单全部的人封存"),
                     false};
}

std::optional<PreShowLine> SettingsWindow::PreShowCheckInLine(const std::vector<Entry>& entrants) {
  if (!checkIn_.Only) return std::nullopt;
  const std::vector<CheckInEntrant> people = CheckInEntrantsOfUtf8(entrants);
  // The check only looks: it counts by the book the draw uses when one is open, and else
  // (the button, before any check-in this run) by the record as that book would read it,
  // without opening one.
  std::vector<bool> present;
  if (const CheckIn* book = CheckIns->Book()) {
    present = PresentOf(MatchEntrants(book->Entrants(), people), book->CheckedIn());
  } else if (!people.empty()) {
    try {
      present = CheckedInOnRecord(people, CheckInRecord());
    } catch (const FileError& error) {
      return PreShowLine{
          QStringLiteral("仅已签到者参与抽奖：签到记录无法读取 · %1").arg(DescribeFileError(error)),
          true};
    }
  }
  const auto in = std::count(present.begin(), present.end(), true);
  // Nobody yet while check-in is open is the start of an evening (the stage shows the code
  // next); with check-in closed nobody can come in, and the draw would find nobody.
  if (in == 0 && CheckIns->Serving())
    return PreShowLine{QStringLiteral("仅已签到者参与抽奖：还没有人签到（签到进行中）"), false};
  if (in == 0)
    return PreShowLine{QStringLiteral("仅已签到者参与抽奖，但还没有人签到，签到也没有开始：抽奖时"
                                      "没有人可抽（现场签到…）"),
                       true};
  return PreShowLine{QStringLiteral("仅已签到者参与抽奖：已签到 %1 人").arg(in), false};
}

}  // namespace tovrani
