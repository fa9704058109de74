// A sealed evening on the stage (公开验证): before its first draw the seal in large type and
// the hall's numbers as the operator types them; then each stop's winners as the seal makes
// them, logged before they show, and each void logged before its replacement rolls. The
// roll itself is only the show: the names it stops on follow from the seal, not from the
// tick the key came at. The arithmetic and the files are core/Notary's.
#include <QFont>
#include <algorithm>

#include "core/FileReader.h"
#include "platform/FileMessages.h"
#include "platform/Fonts.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

const QString kRevealedName = QStringLiteral("本场已公布种子");
const QString kRevealedRemark = QStringLiteral("公开验证的这一场不再抽取");
const QString kLeaveNote = QStringLiteral("按 Esc 返回设置窗口");
// The hall's letters when the log cannot be written: nothing was drawn.
const QString kUnloggedName = QStringLiteral("暂停抽奖");
const QString kUnloggedRemark = QStringLiteral("这次抽取不算，请稍候");

// A typed line of numbers longer than this is no longer numbers called out in a hall.
constexpr qsizetype kMostTypedNumbers = 120;

QString Grouped(const std::string& hex) { return QString::fromStdString(ShortPrint(hex)); }

}  // namespace

bool StageWindow::SealedEveningReady() {
  const Notary& notary = *evening_.TheNotary();
  if (notary.Revealed()) {
    ShowNotice(kRevealedName, kRevealedRemark);
    ShowOperatorNote(kLeaveNote);
    return false;
  }
  if (!notary.HasNumbers()) {
    AskNumbers();
    return false;
  }
  return true;
}

void StageWindow::AskNumbers() {
  numbersAsked_ = true;
  typedNumbers_.clear();
  numbersProblem_.clear();
  ShowCells(1);
  NameLabel->SetText(QString());
  RemarkLabel->SetText(QString());
  ShowOperatorNote(QStringLiteral("输入数字后按 Enter · Esc 返回"));
  ShowSealPanel();
  SealPanel->show();
  SealPanel->raise();
  Blackout->raise();
}

void StageWindow::ShowSealPanel() {
  if (!evening_.Sealed()) return;
  const Seal& seal = evening_.TheNotary()->TheSeal();
  const int unit = std::max(12, height() / 40);  // 27 px at 1080 lines
  auto line = [&](const QString& text, int px, const char* colour) {
    return QStringLiteral("<div style='font-size:%1px; color:%2;'>%3</div>")
        .arg(px)
        .arg(QString::fromLatin1(colour), text.toHtmlEscaped());
  };
  QString typed = typedNumbers_.isEmpty() ? QStringLiteral(" ") : typedNumbers_;
  QString html =
      line(QStringLiteral("公开验证 · 共 %1 人").arg(seal.People), unit * 2, "#FFD700") +
      line(QStringLiteral("名单指纹 %1 …").arg(Grouped(seal.ListPrint)), unit * 3 / 2, "#FFFFFF") +
      line(QStringLiteral("奖项指纹 %1 …").arg(Grouped(seal.PlanPrint)), unit * 3 / 2, "#FFFFFF") +
      line(QStringLiteral("种子承诺 %1 …").arg(Grouped(seal.Commitment)), unit * 3 / 2, "#FFFFFF") +
      QStringLiteral("<div style='font-size:%1px;'>&nbsp;</div>").arg(unit / 2) +
      line(QStringLiteral("请现场观众报几个数字，输入后按 Enter"), unit * 3 / 2, "#FFFFFF") +
      line(typed + QStringLiteral("▏"), unit * 5 / 2, "#FFFF00");
  if (!numbersProblem_.isEmpty()) html += line(numbersProblem_, unit, "#FFB0B0");
  SealPanel->setText(html);
  PlaceSealPanel();
}

void StageWindow::PlaceSealPanel() {
  if (!SealPanel) return;
  const int wide = width() * 4 / 5;
  SealPanel->setFixedWidth(wide);
  SealPanel->adjustSize();
  const QSize size = SealPanel->size().boundedTo(this->size());
  SealPanel->setGeometry(
      QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void StageWindow::NumbersKey(const QKeyEvent& press) {
  const int key = press.key();
  if (key == Qt::Key_Escape) {
    LeaveOnEscape(Qt::Key_Escape);
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ConfirmNumbers();
    return;
  }
  if (key == Qt::Key_Backspace) {
    typedNumbers_.chop(1);
  } else if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space) {
    if (typedNumbers_.size() < kMostTypedNumbers)
      typedNumbers_ += key == Qt::Key_Space ? QChar(u' ') : QChar(u'0' + (key - Qt::Key_0));
  } else {
    return;  // a clicker's keys, letters: nothing to type
  }
  numbersProblem_.clear();
  ShowSealPanel();
}

void StageWindow::ConfirmNumbers() {
  const std::optional<std::string> numbers = AudienceNumbers(typedNumbers_.toStdString());
  if (!numbers) {
    numbersProblem_ = QStringLiteral("请输入现场观众报的数字（数字之间用空格隔开）");
    ShowSealPanel();
    return;
  }
  try {
    evening_.TheNotary()->SetNumbers(*numbers);
  } catch (const FileError& error) {
    numbersProblem_ = DescribeFileError(error);
    ShowSealPanel();
    return;
  }
  numbersAsked_ = false;
  SealPanel->hide();
  ShowOperatorNote(
      QStringLiteral("现场数字 %1 已记录 · 按空格开始抽奖").arg(QString::fromStdString(*numbers)));
  ShowPlaque();
}

std::string StageWindow::EligibilityOf(std::size_t prizeIndex) const {
  return Run().HasPlan() ? Run().Plan().at(prizeIndex).Eligibility : std::string();
}

std::vector<bool> StageWindow::SealedEligible(std::size_t prizeIndex) const {
  std::vector<bool> eligible(pool_.Entries.size(), false);
  // The sealed list is the pool as it was read (the settings window refuses another), so
  // a line of the snapshot is the pool's entry of that place.
  for (const int32_t line : evening_.TheNotary()->Candidates(EligibilityOf(prizeIndex)))
    if (static_cast<std::size_t>(line) < eligible.size())
      eligible[static_cast<std::size_t>(line)] = true;
  return eligible;
}

bool StageWindow::SealedStop() {
  std::size_t prizeIndex = 0;
  const std::string prize = DrawnPrize(prizeIndex);
  std::vector<int32_t> picks;
  try {
    picks = evening_.TheNotary()->Draw(prize, EligibilityOf(prizeIndex), engine_.RollSize());
  } catch (const FileError& error) {
    // Nothing was drawn: the roll ends without winners, and the operator hears why.
    engine_.Abort();
    RollTimer->stop();
    sound_->StopRoll();
    LastDraw& last = evening_.Last();
    const int replaced = last.Rolling();
    if (replaced >= 0) {
      // The other winners stay on the screen; the voided one's cell stays empty.
      last.NoneLeftToRedraw();
      ShowCell(replaced);
    } else {
      ShowNotice(kUnloggedName, kUnloggedRemark);
    }
    ShowOperatorNote(DescribeFileError(error));
    ShowPlaque();
    return false;
  }
  // The roll showed candidates only, so the seal has some to pick; should it have none,
  // the roll ends without winners rather than going on for ever.
  if (picks.empty()) {
    engine_.Abort();
    RollTimer->stop();
    sound_->StopRoll();
    ShowNotice(QStringLiteral("参与范围内已无人可抽"), QString());
    return false;
  }
  if (!engine_.StopOn(std::move(picks))) return false;
  ShowPicked();
  return true;
}

bool StageWindow::SealedVoid() {
  const LastDraw& last = evening_.Last();
  if (last.Selected() < 0) return true;
  const LastDraw::Cell& cell = last.At(static_cast<std::size_t>(last.Selected()));
  try {
    evening_.TheNotary()->Void(cell.Prize, cell.Entry);
  } catch (const FileError& error) {
    VoidQuestion->setText(QStringLiteral("未作废：%1").arg(DescribeFileError(error)));
    PlaceVoidQuestion();
    VoidQuestion->show();
    VoidQuestion->raise();
    VoidTimer->start();
    return false;
  }
  return true;
}

void StageWindow::ShowPicked() {
  const std::vector<int32_t>& picked = engine_.Positions();
  if (picked.empty()) return;
  auto entry = [&](std::size_t i) -> const Entry& {
    return pool_.Entries.at(static_cast<std::size_t>(picked[i]));
  };
  if (!gridShown_) {
    NameLabel->SetText(ShownText(entry(0).Name));
    RemarkLabel->SetText(ShownText(entry(0).Remark));
    return;
  }
  // A replacement's cell is shown from the last draw as the stop leaves it.
  if (evening_.Last().Rolling() >= 0) return;
  for (std::size_t i = 0; i < picked.size(); ++i)
    Grid->SetCell(static_cast<int>(i), ShownText(entry(i).Name), ShownText(entry(i).Remark));
}

}  // namespace tovrani
