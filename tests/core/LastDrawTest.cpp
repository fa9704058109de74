// The last draw on the stage as a table of the operator's actions, without a window: what
// each cell holds, which one Tab frames and Delete would void, and where a void's
// replacement goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LastDraw.h"

namespace tovrani {
namespace {

// One action of the operator, or of the roll that follows a void.
struct Step {
  // kStop puts up the whole batch, and kReplaced and kNoneLeft are the two ways a roll started by
  // kVoid can end: with an entry for the cell, or with none.
  enum Kind { kStop, kSelect, kNext, kPrev, kVoid, kReplaced, kNoneLeft, kClear } Do;
  // Read for kSelect and kReplaced only. The other kinds ignore it, so the 0 in kBatch is neither
  // a cell nor an entry.
  int Value = 0;  // the cell selected, or the entry that stopped
};

// The table fills the fields by position. Selected and Rolling are both ints side by side, so
// swapping them would still compile and only change what the case expects.
struct Case {
  const char* Name;
  std::vector<Step> Steps;
  std::vector<int32_t> Cells;   // each cell's entry afterwards (-1: empty)
  // -1 when no cell is framed, which is also the state straight after a void, a click outside the
  // cells or a clear.
  int Selected;                 // the cell Tab framed, which Delete would void
  // -1 when no roll is under way. A cell can be empty without rolling: after kNoneLeft it still
  // holds -1 in Cells while Rolling is back to -1.
  int Rolling;                  // the cell a replacement rolls in
  // A void that is refused adds nothing here, so two kVoid steps with one entry listed mean that
  // the second had nothing to act on.
  std::vector<int32_t> Voided;  // the entries voided, in order
};

// A batch of four of 三等奖 stops on entries 10, 11, 12, 13.
const Step kBatch{Step::kStop, 0};

class LastDrawSequences : public ::testing::TestWithParam<Case> {};

// Each case starts with a fresh LastDraw and plays its steps in order. Cells, selection and roll
// are compared only after the last step, so a case that is about a state in between has to end
// there, as AVoidEmptiesTheCellUntilTheReplacementStops does with cell 1 still rolling.
TEST_P(LastDrawSequences, LeaveTheCellsTheSelectionAndTheVoidsAsTheStageShowsThem) {
  const Case& c = GetParam();
  LastDraw last;
  std::vector<int32_t> voided;
  for (const Step& step : c.Steps) {
    switch (step.Do) {
      case Step::kStop:
        // The same four entries stop each time, whatever was voided before. In
        // ANewStopReplacesTheWholeDraw entry 12 is voided and its cell left empty, then the second
        // batch puts 12 back in cell 2 with nothing selected.
        last.Stopped({10, 11, 12, 13}, "三等奖", 2);
        break;
      case Step::kSelect:
        last.Select(step.Value);
        break;
      case Step::kNext:
        // With nothing framed, the first step forward lands on the first cell. Five steps over
        // four full cells go 0, 1, 2, 3 and round to 0.
        last.SelectNext(1);
        break;
      case Step::kPrev:
        // With nothing framed, the first step back lands on the last filled cell. With cells 0 and
        // 2 empty, three steps back go 3, 1, 3, since empty cells are passed over in both
        // directions.
        last.SelectNext(-1);
        break;
      case Step::kVoid:
        // Void gives back the cell as it was before it was emptied, or nothing when no cell is
        // selected. While a replacement rolls, selecting is refused, so a second void comes back
        // empty as well.
        if (const auto cell = last.Void()) {
          EXPECT_EQ(cell->Prize, "三等奖");
          EXPECT_EQ(cell->PrizeIndex, 2u);
          voided.push_back(cell->Entry);
        }
        break;
      case Step::kReplaced:
        // The entry goes into the cell that is rolling, not into a selected one. With no roll
        // under way it is dropped: after kVoid and kClear, a late 20 leaves the cells empty.
        last.ReplacementStopped(step.Value);
        break;
      case Step::kNoneLeft:
        // Ends the roll without filling the cell, which makes the other cells selectable again
        // while this one stays at -1.
        last.NoneLeftToRedraw();
        break;
      case Step::kClear:
        last.Clear();
        break;
    }
  }
  std::vector<int32_t> cells;
  for (const LastDraw::Cell& cell : last.Cells()) {
    cells.push_back(cell.Entry);
    // Empty cells are checked too, so a void may clear a cell's entry but must keep its prize for
    // the replacement.
    EXPECT_EQ(cell.Prize, "三等奖") << "a replacement wins the voided winner's prize";
  }
  EXPECT_EQ(cells, c.Cells);
  EXPECT_EQ(last.Selected(), c.Selected);
  EXPECT_EQ(last.Rolling(), c.Rolling);
  EXPECT_EQ(voided, c.Voided);
}

// The last argument turns Name into the test's name, so each Name must be unique and made of
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Operator, LastDrawSequences,
    ::testing::Values(
        Case{"NothingDrawnNothingToSelect",
             {{Step::kNext}, {Step::kSelect, 0}, {Step::kVoid}},
             {},
             -1,
             -1,
             {}},
        Case{"TabGoesRoundTheCells",
             {kBatch, {Step::kNext}, {Step::kNext}, {Step::kNext}, {Step::kNext}, {Step::kNext}},
             {10, 11, 12, 13},
             0,
             -1,
             {}},
        Case{"ShiftTabStartsAtTheLast",
             {kBatch, {Step::kPrev}, {Step::kPrev}},
             {10, 11, 12, 13},
             2,
             -1,
             {}},
        Case{"AClickOutsideTheCellsSelectsNone",
             {kBatch, {Step::kSelect, 2}, {Step::kSelect, 4}},
             {10, 11, 12, 13},
             -1,
             -1,
             {}},
        Case{"AVoidEmptiesTheCellUntilTheReplacementStops",
             {kBatch, {Step::kSelect, 1}, {Step::kVoid}},
             {10, -1, 12, 13},
             -1,
             1,
             {11}},
        Case{"NothingIsSelectedWhileTheReplacementRolls",
             {kBatch,
              {Step::kSelect, 1},
              {Step::kVoid},
              {Step::kNext},
              {Step::kSelect, 2},
              {Step::kVoid}},
             {10, -1, 12, 13},
             -1,
             1,
             {11}},
        Case{"TheReplacementTakesTheVoidedCell",
             {kBatch, {Step::kSelect, 1}, {Step::kVoid}, {Step::kReplaced, 20}},
             {10, 20, 12, 13},
             -1,
             -1,
             {11}},
        Case{"AReplacementCanBeVoidedInTurn",
             {kBatch,
              {Step::kSelect, 1},
              {Step::kVoid},
              {Step::kReplaced, 20},
              {Step::kSelect, 1},
              {Step::kVoid},
              {Step::kReplaced, 21}},
             {10, 21, 12, 13},
             -1,
             -1,
             {11, 20}},
        Case{"NoOneLeftLeavesTheCellEmptyAndTabPassesOverIt",
             {kBatch,
              {Step::kSelect, 1},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 0},
              {Step::kNext}},
             {10, -1, 12, 13},
             2,
             -1,
             {11}},
        Case{"AnEmptyCellCannotBeSelectedOrVoidedAgain",
             {kBatch,
              {Step::kSelect, 3},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 3},
              {Step::kVoid}},
             {10, 11, 12, -1},
             -1,
             -1,
             {13}},
        Case{"EveryOtherCellStaysSelectableAfterEmptyOnes",
             {kBatch,
              {Step::kSelect, 0},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 2},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kPrev},
              {Step::kPrev},
              {Step::kPrev}},
             {-1, 11, -1, 13},
             3,
             -1,
             {10, 12}},
        Case{"AllVoidedNothingToSelect",
             {kBatch,
              {Step::kSelect, 0},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 1},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 2},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kSelect, 3},
              {Step::kVoid},
              {Step::kNoneLeft},
              {Step::kNext}},
             {-1, -1, -1, -1},
             -1,
             -1,
             {10, 11, 12, 13}},
        Case{"ClosingTheStageLeavesNothingToVoid",
             {kBatch, {Step::kSelect, 2}, {Step::kClear}, {Step::kSelect, 2}, {Step::kVoid}},
             {},
             -1,
             -1,
             {}},
        Case{"ClosingDuringAReplacementEndsIt",
             {kBatch, {Step::kSelect, 2}, {Step::kVoid}, {Step::kClear}, {Step::kReplaced, 20}},
             {},
             -1,
             -1,
             {12}},
        Case{"ANewStopReplacesTheWholeDraw",
             {kBatch, {Step::kSelect, 2}, {Step::kVoid}, {Step::kNoneLeft}, kBatch},
             {10, 11, 12, 13},
             -1,
             -1,
             {12}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(LastDraw, EntriesOnTheScreenLeaveOutEmptyCells) {
  LastDraw last;
  last.Stopped({4, 5, 6}, "二等奖", 1);
  last.Select(1);
  // Stops the test if nothing was voided, since both lists below depend on cell 1 having been
  // emptied.
  ASSERT_TRUE(last.Void());
  EXPECT_EQ(last.Entries(), (std::vector<int32_t>{4, 6}));
  // The replacement takes the place of 5 in the middle, so Entries follows the order of the cells,
  // not the order in which entries stopped: 4, 9, 6 rather than 4, 6, 9.
  last.ReplacementStopped(9);
  EXPECT_EQ(last.Entries(), (std::vector<int32_t>{4, 9, 6}));
}

}  // namespace
}  // namespace tovrani
