// The stage's selection and voids: Tab and a click frame a winner of the last draw, two
// Deletes void them as not in the room and roll a replacement in their cell. What is
// selected, voided and replaced is the evening's (core/LastDraw); this file draws it and
// maps the operator's keys and clicks to its verbs.
#include <QMouseEvent>
#include <algorithm>

#include "platform/Application.h"
#include "ui/stage/StageLayout.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {

void StageWindow::SelectWinner(int cell) {
  if (BlackedOut() || engine_.Running()) return;
  if (HonourShown()) {
    if (HonourVoidable()) honour_.Select(cell);
  } else {
    evening_.Last().Select(cell);
  }
  ShowSelection();
}

void StageWindow::SelectNextWinner(int step) {
  if (BlackedOut() || engine_.Running()) return;
  if (HonourShown()) {
    if (HonourVoidable()) honour_.SelectNext(step);
  } else {
    evening_.Last().SelectNext(step);
  }
  ShowSelection();
}

void StageWindow::ShowSelection() {
  SelectionFrame->hide();
  // The roll of honour stands in the grid, which frames its selected winner itself.
  if (honour_.Shown()) {
    Grid->SetSelected(honour_.Selected());
    return;
  }
  const int cell = evening_.Last().Selected();
  Grid->SetSelected(gridShown_ ? cell : -1);  // the grid draws its own frame
  if (cell < 0 || gridShown_) return;
  // Around the winner's name and remark as they are inked, not the labels' whole width.
  QRect text = NameLabel->InkedArea().translated(NameLabel->pos());
  if (RemarkLabel->isVisible() && !RemarkLabel->InkedArea().isEmpty())
    text |= RemarkLabel->InkedArea().translated(RemarkLabel->pos());
  if (text.isEmpty()) text = NameLabel->geometry();
  const int margin = std::max(12, text.height() / 10);
  SelectionFrame->setGeometry(text.adjusted(-margin, -margin, margin, margin) & rect());
  SelectionFrame->show();
  SelectionFrame->raise();
  Blackout->raise();
}

void StageWindow::ShowCell(int cell) {
  const LastDraw& last = evening_.Last();
  if (cell < 0 || static_cast<std::size_t>(cell) >= last.Count()) return;
  const int32_t entry = last.At(static_cast<std::size_t>(cell)).Entry;
  QString name, remark;
  if (entry >= 0) {
    const Entry& e = pool_.Entries.at(static_cast<std::size_t>(entry));
    name = ShownText(e.Name);
    remark = ShownText(e.Remark);
  }
  if (gridShown_) {
    Grid->SetCell(cell, name, remark);
  } else {
    NameLabel->SetText(name);
    RemarkLabel->SetText(remark);
  }
}

void StageWindow::VoidPressed() {
  // The audience sees a black screen: nothing may be asked or rolled behind it.
  if (BlackedOut() || engine_.Running()) return;
  const LastDraw& last = evening_.Last();
  QString name;
  if (HonourShown()) {
    const std::optional<WinnerRow> winner =
        HonourVoidable() ? honour_.SelectedWinner() : std::nullopt;
    if (!winner) return;
    if (VoidQuestion->isVisible()) {
      VoidFromHonour(*winner);
      return;
    }
    name = QString::fromStdString(winner->Name);
  } else {
    if (last.Selected() < 0) return;
    if (VoidQuestion->isVisible()) {
      VoidSelected();
      return;
    }
    name = ShownText(
        pool_.Entries
            .at(static_cast<std::size_t>(last.At(static_cast<std::size_t>(last.Selected())).Entry))
            .Name);
  }
  VoidQuestion->setText(QStringLiteral("再按 Delete 确认：%1 未到场，重抽一位").arg(name));
  PlaceVoidQuestion();
  VoidQuestion->show();
  VoidQuestion->raise();
  Blackout->raise();
  VoidTimer->start();
}

void StageWindow::VoidSelected() {
  CancelVoidQuestion();
  EndCelebration();
  LastDraw& last = evening_.Last();
  // A sealed evening logs the void before anything of it shows.
  if (evening_.Sealed() && !SealedVoid()) return;
  const std::optional<LastDraw::Cell> voided = last.Void();
  if (!voided) return;
  const int cell = last.Rolling();
  ShowSelection();
  const Entry& entry = pool_.Entries.at(static_cast<std::size_t>(voided->Entry));
  // The void is in the record before the replacement rolls; the voided entrant stays out.
  if (OnVoid) OnVoid(entry, voided->Prize);
  evening_.Run().Voided(voided->PrizeIndex);
  // The replacement is drawn under the voided winner's prize, never from the screen.
  std::vector<bool> eligible = evening_.Sealed() ? SealedEligible(voided->PrizeIndex)
                                                 : WithPresence(EligibleFor(voided->PrizeIndex));
  if (eligible.empty()) eligible.assign(pool_.Entries.size(), true);
  for (const int32_t shown : last.Entries()) eligible.at(static_cast<std::size_t>(shown)) = false;
  eligible.at(static_cast<std::size_t>(voided->Entry)) = false;
  engine_.SetBatch(1);
  engine_.SetEligible(std::move(eligible));
  if (!engine_.ToggleDraw()) {
    // No one left who may win: the cell stays empty, and the plan counts one fewer.
    last.NoneLeftToRedraw();
    ShowCell(cell);
    if (!gridShown_) RemarkLabel->hide();
    VoidQuestion->setText(QStringLiteral("已无人可重抽"));
    PlaceVoidQuestion();
    VoidQuestion->show();
    VoidTimer->start();
    ShowPlaque();
    return;
  }
  keys_.RollStarted = clock_();
  if (!gridShown_) RemarkLabel->hide();
  RollTimer->start();
  sound_->StartRoll();
  ShowPlaque(PlaqueRoll::kReplacement);
}

bool StageWindow::HonourVoidable() const {
  // The roll of the prize just drawn: its winners may still be found not in the room. An
  // earlier prize's roll is only shown.
  return honour_.Shown() && honour_.Prize() == PrizeName().toStdString();
}

void StageWindow::VoidFromHonour(const WinnerRow& winner) {
  CancelVoidQuestion();
  const int32_t entry = evening_.EntryOf(pool_, winner);
  if (entry < 0) {
    VoidQuestion->setText(QStringLiteral("未作废：名单中找不到这位中奖者"));
    PlaceVoidQuestion();
    VoidQuestion->show();
    VoidQuestion->raise();
    VoidTimer->start();
    return;
  }
  LastDraw& last = evening_.Last();
  int cell = -1;
  for (std::size_t i = 0; i < last.Count(); ++i)
    if (last.At(i).Entry == entry && last.At(i).Prize == winner.Prize) cell = static_cast<int>(i);
  if (cell < 0) {
    // A winner of an earlier draw of the prize: the replacement rolls alone, in their place.
    last.Stopped({entry}, winner.Prize, Run().HasPlan() ? Run().CurrentIndex() : 0);
    cell = 0;
  }
  // Once the replacement is in, the roll comes up again with them on it.
  if (Run().HasPlan() && honouredPrize_ == Run().CurrentIndex()) honouredPrize_.reset();
  LeaveHonour();
  last.Select(cell);
  VoidSelected();
}

void StageWindow::CancelVoidQuestion() {
  VoidTimer->stop();
  VoidQuestion->hide();
}

QList<QRect> StageWindow::WinnersTextRects() const {
  QList<QRect> texts;
  if (gridShown_ || honour_.Shown()) {
    for (int i = 0; i < Grid->Count(); ++i) {
      for (const QRect& ink : {Grid->NameInk(i), Grid->RemarkInk(i)})
        if (!ink.isEmpty()) texts.push_back(ink.translated(Grid->pos()));
    }
    return texts;
  }
  for (const StageLabel* label : {NameLabel, RemarkLabel}) {
    if (label->isVisible() && !label->InkedArea().isEmpty())
      texts.push_back(label->InkedArea().translated(label->pos()));
  }
  return texts;
}

void StageWindow::PlaceVoidQuestion() {
  VoidQuestion->adjustSize();
  const QSize size = VoidQuestion->size().boundedTo(this->size());
  const int left = (width() - size.width()) / 2;
  const QList<QRect> texts = WinnersTextRects();
  auto clear = [&](const QRect& place) {
    for (const QRect& text : texts)
      if (place.intersects(text)) return false;
    return true;
  };
  // At the foot of the stage, else just below the lowest winner's text, else over the
  // plaque's band at the top: never over a winner's name or remark.
  QRect place(QPoint(left, height() - size.height() - 40), size);
  if (!clear(place)) {
    int lowest = 0;
    for (const QRect& text : texts) lowest = std::max(lowest, text.bottom() + 1);
    place.moveTop(std::min(lowest + 8, height() - size.height()));
  }
  if (!clear(place)) place.moveTop(std::max(0, PlaqueBandFor(this->size()).top()));
  VoidQuestion->setGeometry(place);
}

void StageWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guarded([&] {
    if (BlackedOut() || engine_.Running()) return;
    if (HonourShown()) {
      if (!HonourVoidable()) return;
      CancelVoidQuestion();
      SelectWinner(Grid->CellAt(Grid->mapFrom(this, at)));
      return;
    }
    if (evening_.Last().Empty()) return;
    int cell = -1;
    if (gridShown_) {
      cell = Grid->CellAt(Grid->mapFrom(this, at));
    } else if (NameLabel->geometry().contains(at)) {
      cell = 0;
    }
    if (cell >= 0) {
      CancelVoidQuestion();
      SelectWinner(cell);
    }
  });
  DrawButton->setFocus(Qt::MouseFocusReason);
}

}  // namespace tovrani
