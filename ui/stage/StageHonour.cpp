// The stage's roll of honour: every winner of a prize who still holds it, a page at a time,
// once the prize is all drawn and whenever the operator presses L. Who is on it and its
// pages are the evening's (core/HonourRoll, read from the record and the winners that
// wait); this file lays the page out in the grid, under the prize's plaque.
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// Of a name or remark longer than a cell can show, no more than this is laid out.
constexpr qsizetype kMostHonourCharacters = 256;

QString HonourText(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
      .left(kMostHonourCharacters);
}

}  // namespace

void StageWindow::ToggleHonour() {
  if (honour_.Shown()) {
    LeaveHonour();
    return;
  }
  if (engine_.Running() || BlackedOut()) return;
  const std::vector<WinnerRow> rows = evening_.Rows();
  if (Run().HasPlan()) {
    const LastDraw& last = evening_.Last();
    const std::string shown = last.Empty() ? std::string() : last.At(0).Prize;
    OpenHonour(HonourPrizeFor(Run(), rows, shown), 0);
  } else {
    // Without a prize typed, the rows of no prize are this showing's only.
    OpenHonour(typedPrize_.toStdString(), typedPrize_.isEmpty() ? showingFrom_ : 0);
  }
}

bool StageWindow::OfferHonour() {
  // Once per prize of the plan, after its last draw, before the next prize is announced.
  const PrizeRun& run = Run();
  if (!run.HasPlan() || run.Drawn(run.CurrentIndex()) == 0) return false;
  if (honouredPrize_ == run.CurrentIndex()) return false;
  honouredPrize_ = run.CurrentIndex();
  OpenHonour(run.Current().Name, 0);
  return true;
}

void StageWindow::OpenHonour(const std::string& prize, std::size_t fromRow) {
  CancelVoidQuestion();
  evening_.Last().Select(-1);
  ShowSelection();
  honour_.Open(evening_.Rows(), prize, fromRow,
               static_cast<std::size_t>(HonourPageSizeFor(size(), CalmArea())));
  ShowHonourPage();
}

void StageWindow::ShowHonourPage() {
  const std::vector<WinnerRow> page = honour_.PageWinners();
  NameLabel->hide();
  RemarkLabel->hide();
  TextBand->hide();
  gridShown_ = false;  // the grid holds the roll, not a draw
  Grid->SetCount(static_cast<int>(page.size()), StageGrid::Kind::kHonour);
  Grid->SetRemarksShown(true);
  for (std::size_t i = 0; i < page.size(); ++i)
    Grid->SetCell(static_cast<int>(i), HonourText(page[i].Name), HonourText(page[i].Remark));
  Grid->show();
  const QString prize = HonourText(honour_.Prize());
  const QString title = QStringLiteral("中奖名单 · 共 %1 人").arg(honour_.Winners().size());
  Plaque->SetTitle(prize.isEmpty() ? title : prize + QStringLiteral(" · ") + title);
  Plaque->SetProgress(
      honour_.Pages() > 1
          ? QStringLiteral("第 %1 / %2 页").arg(honour_.Page() + 1).arg(honour_.Pages())
          : QString());
  Plaque->SetNote(QString());
  Plaque->setVisible(!plaqueHidden_);
}

void StageWindow::TurnHonour() {
  if (honour_.Turn()) {
    ShowHonourPage();
    return;
  }
  LeaveHonour();
  // The prize is done: the next one is announced, as a press after its last draw does.
  if (Run().CurrentClosed()) {
    EndCelebration();
    evening_.Last().Clear();
    ShowSelection();
    ShowNextPrize();
  }
}

void StageWindow::LeaveHonour() {
  honour_.Close();
  // The stage shows again what it showed: the last draw, a notice, or nothing.
  const LastDraw& last = evening_.Last();
  if (last.Count() > 1) {
    ShowCells(last.Count());
    for (std::size_t i = 0; i < last.Count(); ++i) ShowCell(static_cast<int>(i));
    Grid->SetRemarksShown(true);
  } else {
    Grid->hide();
    gridShown_ = false;
    if (Run().NextBatch() > 1) Grid->SetCount(static_cast<int>(Run().NextBatch()));
    NameLabel->show();
    RemarkLabel->setVisible(!last.Empty() || noticeShown_);
    if (!last.Empty()) ShowCell(0);
  }
  ShowSelection();
  ShowPlaque();
  PlaceTextBand();
}

}  // namespace tovrani
