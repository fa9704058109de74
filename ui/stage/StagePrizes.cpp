// The stage's prizes: the plaque with the prize drawn now and where it stands, the next
// prize announced once one is done, and who may win each. Where the plan stands is the
// evening's (core/PrizeRun); this file draws it.
#include <algorithm>

#include "platform/TextCodec.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

// Said once every prize of the plan is drawn.
const QString kAllPrizesDrawn = QStringLiteral("全部奖项已抽完");
const QString kLeaveNote = QStringLiteral("按 Esc 返回设置窗口");

}  // namespace

bool StageWindow::DrawsInSealedOrder() const {
  const Notary* notary = evening_.TheNotary();
  return evening_.Sealed() && Run().HasPlan() && notary->Plan().size() == Run().Plan().size();
}

std::optional<std::size_t> StageWindow::NextPrize() const {
  // A sealed plan goes in its order, as the notary holds it: the first prize that is not full
  // and still has candidates, an earlier one again after a void.
  if (DrawsInSealedOrder()) return evening_.TheNotary()->DuePrize();
  return Run().NextUndone();
}

bool StageWindow::OutOfTurn() const {
  if (!DrawsInSealedOrder()) return false;
  const std::size_t current = Run().CurrentIndex();
  // A prize with nobody left to draw says so first, as it does in any evening.
  if (evening_.TheNotary()->Candidates(EligibilityOf(current)).empty()) return false;
  return evening_.TheNotary()->DuePrize() != current;
}

void StageWindow::ShowNextPrize() {
  PrizeRun& run = evening_.Run();
  const std::optional<std::size_t> next = NextPrize();
  if (!next) {
    ShowNotice(kAllPrizesDrawn, QString());
    ShowOperatorNote(kLeaveNote);
    ShowPlaque();
    return;
  }
  run.MoveTo(*next);
  ReadEligible();
  // The next prize's batches: their grid is laid out now, and its glyphs warm up.
  if (run.NextBatch() > 1) Grid->SetCount(static_cast<int>(run.NextBatch()));
  warmedEntries_ = 0;
  warmUp_->start();
  // What is left of it: a restart, or an evening begun before, may have drawn some.
  ShowNotice(
      QStringLiteral("下一项：%1").arg(QString::fromStdString(run.Current().Name)),
      QStringLiteral("还有 %1 名 · 每次抽取 %2 名").arg(run.Left(*next)).arg(run.NextBatch()));
  ShowPlaque();
}

void StageWindow::SetPlaqueHidden(bool hidden) {
  plaqueHidden_ = hidden;
  ShowPlaque();
}

void StageWindow::ShowPlaque(PlaqueRoll rolling) {
  const PrizeRun& run = Run();
  const QString presence = PresenceNote();
  if (!run.HasPlan()) {
    Plaque->SetTitle(typedPrize_);
    Plaque->SetProgress(QString());
    Plaque->SetNote(presence);
    Plaque->setVisible((!typedPrize_.isEmpty() || !presence.isEmpty()) && !plaqueHidden_);
    return;
  }
  const Prize& prize = run.Current();
  const QString name = QString::fromStdString(prize.Name);
  const std::size_t index = run.CurrentIndex();
  QString progress;
  if (run.CurrentDone()) {
    progress = QStringLiteral("%1 已全部抽出").arg(name);
    if (!NextPrize()) progress += QStringLiteral(" · ") + kAllPrizesDrawn;
  } else {
    // A replacement completes the batch its voided winner was in; a new roll is the next.
    const std::size_t per = static_cast<std::size_t>(std::max(prize.PerDraw, 1));
    const std::size_t batch = rolling == PlaqueRoll::kReplacement
                                  ? (run.Drawn(index) + per) / per
                                  : run.BatchesDrawn() + (rolling == PlaqueRoll::kBatch ? 1 : 0);
    progress = batch == 0 ? QStringLiteral("共 %1 名").arg(prize.Total)
                          : QStringLiteral("第 %1 批 · %2 / %3")
                                .arg(batch)
                                .arg(run.Drawn(index))
                                .arg(prize.Total);
  }
  Plaque->SetTitle(name);
  Plaque->SetProgress(progress);
  const QString rule = EligibilityNote(prize.Eligibility);
  Plaque->SetNote(rule.isEmpty() || presence.isEmpty() ? rule + presence
                                                       : rule + QStringLiteral(" · ") + presence);
  Plaque->setVisible(!plaqueHidden_);
}

void StageWindow::SetRun(PrizeRun run, const QString& typedPrize) {
  evening_.Run() = std::move(run);
  typedPrize_ = typedPrize;
  // Wherever the settings window left it, a sealed evening starts on the prize whose turn it is.
  if (DrawsInSealedOrder())
    if (const std::optional<std::size_t> due = evening_.TheNotary()->DuePrize())
      evening_.Run().MoveTo(*due);
  ReadEligible();
  ShowPlaque();
}

QString StageWindow::PrizeName() const {
  return Run().HasPlan() ? QString::fromStdString(Run().Current().Name) : typedPrize_;
}

const PrizeRun& StageWindow::Run() const { return evening_.Run(); }

std::vector<bool> StageWindow::EligibleFor(std::size_t prizeIndex) const {
  if (!Run().HasPlan()) return {};
  return evening_.EligibleFor(pool_, Run().Plan().at(prizeIndex), [&](std::string_view bytes) {
    return DecodeText(bytes, pool_.Encoding).toStdString();
  });
}

void StageWindow::ReadEligible() { eligible_ = EligibleFor(Run().CurrentIndex()); }

std::vector<bool> StageWindow::WithPresence(const std::vector<bool>& eligible) const {
  // A sealed evening's candidates are the seal's, those checked in when it was made.
  if (!evening_.UsesPresence() || evening_.Sealed()) return eligible;
  std::vector<bool> present = evening_.Presence();
  present.resize(pool_.Entries.size(), false);
  return LetInByBoth(eligible, present);
}

QString StageWindow::PresenceNote() const {
  if (!evening_.UsesPresence() || evening_.Sealed()) return {};
  const std::vector<bool> present = evening_.Presence();
  return QStringLiteral("已签到 %1 人参与").arg(std::count(present.begin(), present.end(), true));
}

}  // namespace tovrani
