// The pre-show check's decisions: for the list as read, the plan and the evening's winners so
// far, how each prize stands against the people it may be drawn from, and what would go
// wrong in front of the hall (a rule that lets nobody in, or fewer than its places). The
// settings window adds what only the system can say (files it can write, the picture) and
// words it all in ui/settings/PreShowCheckDialog; here are only facts and their verdicts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/EntryPool.h"
#include "core/PrizePlan.h"
#include "core/WinnersRecord.h"

namespace tovrani {

enum class PrizeVerdict {
  kFine,
  kAllDrawn,       // every place is taken: nothing is left to go wrong
  kNobodyMatches,  // the rule lets in nobody of the list
  kTooFewMatch,    // it lets in fewer people than the prize has places
  kTooFewStillIn,  // enough match, but too few of them may still win it
};

struct PrizeStanding {
  std::size_t Places = 0;      // the prize's 名额
  std::size_t PlacesLeft = 0;  // places not yet won this evening
  std::size_t Matching = 0;    // entrants its rule lets in
  std::size_t StillIn = 0;     // of them, those who may still win it
  // The plain words of its rule that no remark of the list contains, as typed (UTF-8): a
  // typo here is what leaves a prize without anyone.
  std::vector<std::string> WordsNobodyHas;
  PrizeVerdict Verdict = PrizeVerdict::kFine;
  bool Problem() const {
    return Verdict == PrizeVerdict::kNobodyMatches || Verdict == PrizeVerdict::kTooFewMatch ||
           Verdict == PrizeVerdict::kTooFewStillIn;
  }
};

struct PlanStanding {
  std::vector<PrizeStanding> Prizes;  // one per prize of the plan, in plan order
  std::size_t Entrants = 0;           // the list's people
  std::size_t StillIn = 0;            // of them, those not kept out by an earlier win
  std::size_t Places = 0;             // the places of all prizes
  std::size_t PlacesLeft = 0;         // of them, those not yet won
  bool OnePrizePerPerson = false;     // 已中奖者不再参与
  // With one prize per person, more places left than people still in: the last prizes
  // would find nobody.
  bool PlacesAboveList() const { return OnePrizePerPerson && PlacesLeft > StillIn; }
  bool Problem() const;
};

// How the plan stands before the show. `entrants` are the list's people with names and
// remarks in UTF-8; `rows` the evening's record rows (written and waiting, voids included),
// as core/Evening keeps them. With `onePrizePerPerson` anybody with a row is out of every
// prize, as the draw keeps them; otherwise only out of the prize of their row.
PlanStanding CheckPlan(const std::vector<Entry>& entrants, const PrizePlan& plan,
                       const std::vector<WinnerRow>& rows, bool onePrizePerPerson);

}  // namespace tovrani
