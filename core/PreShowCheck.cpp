/*
 * Measures a prize plan against the entrants and the evening's rows. CheckPlan first gathers who
 * has a row and how many winners stand per prize, then takes each prize in turn: its free places,
 * the people its rule lets in, and one verdict from those numbers. People and rows meet through
 * WinnerKey, prizes and rows through the prize's name.
 */
#include "core/PreShowCheck.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/Evening.h"

namespace tovrani {

bool PlanStanding::Problem() const {
  return PlacesAboveList() || std::any_of(Prizes.begin(), Prizes.end(),
                                          [](const PrizeStanding& p) { return p.Problem(); });
}

PlanStanding CheckPlan(const std::vector<Entry>& entrants, const PrizePlan& plan,
                       const std::vector<WinnerRow>& rows, bool onePrizePerPerson) {
  PlanStanding standing;
  standing.Entrants = entrants.size();
  standing.OnePrizePerPerson = onePrizePerPerson;

  // Everybody with a row is kept out (of everything, or of that row's prize): a voided
  // absentee too, as the draw does.
  std::unordered_set<std::string> anyRow;
  std::map<std::string, std::unordered_set<std::string>> rowOfPrize;
  for (const WinnerRow& row : rows) {
    const std::string key = WinnerKey(row.Name, row.Remark);
    anyRow.insert(key);
    rowOfPrize[row.Prize].insert(key);
  }
  std::map<std::string, std::size_t> won;
  // Places are counted from StandingWinners, while the sets above take every row, so the two need
  // not agree.
  for (const WinnerRow& row : StandingWinners(rows)) ++won[row.Prize];

  // keys[i] belongs to entrants[i]; the prize loop below relies on that.
  std::vector<std::string> keys;
  keys.reserve(entrants.size());
  for (const Entry& entry : entrants) {
    keys.push_back(WinnerKey(entry.Name, entry.Remark));
    if (!onePrizePerPerson || !anyRow.contains(keys.back())) ++standing.StillIn;
  }

  for (const Prize& prize : plan) {
    PrizeStanding p;
    p.Places = static_cast<std::size_t>(std::max(prize.Total, 0));
    const auto wonIt = won.find(prize.Name);
    // Capped at the places: 5 winners for 3 places give taken 3, where the bare unsigned
    // subtraction would wrap.
    const std::size_t taken = wonIt == won.end() ? 0 : std::min(wonIt->second, p.Places);
    p.PlacesLeft = p.Places - taken;
    const EligibilityRule rule = ParseEligibility(prize.Eligibility);
    const auto ownRows = rowOfPrize.find(prize.Name);
    for (std::size_t i = 0; i < entrants.size(); ++i) {
      if (!EligibleFor(entrants[i].Remark, rule)) continue;
      ++p.Matching;
      const bool out = onePrizePerPerson
                           ? anyRow.contains(keys[i])
                           : ownRows != rowOfPrize.end() && ownRows->second.contains(keys[i]);
      if (!out) ++p.StillIn;
    }
    // Each plain word is tried as a rule of its own, without the minus words, so a word is listed
    // only if no remark contains it.
    for (const std::string& word : SplitEligibility(prize.Eligibility).Plain) {
      const EligibilityRule one = ParseEligibility(word);
      if (std::none_of(entrants.begin(), entrants.end(),
                       [&](const Entry& e) { return EligibleFor(e.Remark, one); }))
        p.WordsNobodyHas.push_back(word);
    }
    // The first match wins. With 5 places, 2 of them left, 6 matching and 1 still in, the earlier
    // tests pass and the verdict is kTooFewStillIn.
    if (p.PlacesLeft == 0)
      p.Verdict = PrizeVerdict::kAllDrawn;
    else if (p.Matching == 0)
      p.Verdict = PrizeVerdict::kNobodyMatches;
    else if (p.Matching < p.Places)
      p.Verdict = PrizeVerdict::kTooFewMatch;
    else if (p.StillIn < p.PlacesLeft)
      p.Verdict = PrizeVerdict::kTooFewStillIn;
    standing.Places += p.Places;
    standing.PlacesLeft += p.PlacesLeft;
    standing.Prizes.push_back(std::move(p));
  }
  return standing;
}

}  // namespace tovrani
