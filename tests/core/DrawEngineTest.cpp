// The random source, the forward search, and the start / tick / stop / abort of a roll.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/DrawEngine.h"

namespace tovrani {
namespace {

EntryPool PoolOf(std::vector<std::string> names, std::vector<bool> drawn = {}) {
  EntryPool pool;
  for (auto& n : names) pool.Entries.push_back({n, "remark of " + n});
  pool.Drawn = drawn.empty() ? std::vector<bool>(pool.Entries.size(), false) : drawn;
  return pool;
}

TEST(RandomSource, FirstEightValuesOfAHundred) {
  RandomSource random;
  std::vector<uint32_t> values;
  for (int i = 0; i < 8; ++i) values.push_back(random.Next(100));
  EXPECT_EQ(values, (std::vector<uint32_t>{0, 3, 86, 20, 27, 67, 31, 16}));
}

TEST(RandomSource, RangeZeroGivesZeroAndStillAdvances) {
  RandomSource random;
  EXPECT_EQ(random.Next(0), 0u);
  EXPECT_EQ(random.State(), 1u);
  EXPECT_EQ(random.Next(1), 0u);
}

TEST(SearchForward, FindsTheFirstUndrawnAtOrAfterStart) {
  struct Case {
    std::vector<bool> Drawn;
    int32_t Start;
    int32_t Expected;
  } cases[] = {
      {{false, true, false}, 1, 2},  // Y drawn: start 1 gives Z
      {{false, true, false}, 0, 0},  // start 0 gives X
      {{true, true, false}, 0, 2},   // X, Y drawn: every start gives Z
      {{true, true, false}, 1, 2},     {{true, true, false}, 2, 2},
      {{false, true, true}, 1, 0},  // wraps to the first entry
      {{true, true, true}, 0, 2},   // all drawn: the entry before start
      {{true, true, true}, 2, 1},      {{true, true, true}, 1, 0},
      {{false, false, false}, 3, -1},  // outside the pool
      {{false, false, false}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.Start);
    EXPECT_EQ(SearchForward(PoolOf({"X", "Y", "Z"}, c.Drawn), c.Start), c.Expected);
  }
  EXPECT_EQ(SearchForward(EntryPool{}, 0), -1);
}

TEST(DrawEngine, StartTickStopMarksTheEntryOnScreen) {
  EntryPool pool = PoolOf({"A", "B", "C", "D"});
  DrawEngine engine(pool);
  EXPECT_FALSE(engine.Running());
  EXPECT_TRUE(engine.ToggleDraw());
  const Entry* shown = nullptr;
  for (int i = 0; i < 5; ++i) shown = engine.Tick();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(engine.ToggleDraw());
  const auto position = static_cast<size_t>(engine.Position());
  EXPECT_EQ(&pool.Entries[position], shown);
  EXPECT_EQ(pool.Drawn, ([&] {
              std::vector<bool> d(4, false);
              d[position] = true;
              return d;
            }()));
}

TEST(DrawEngine, AbortMarksNothing) {
  EntryPool pool = PoolOf({"A", "B"});
  DrawEngine engine(pool);
  engine.ToggleDraw();
  engine.Tick();
  engine.Abort();
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(pool.Drawn, std::vector<bool>(2, false));
  engine.Abort();  // idle abort: nothing
  EXPECT_FALSE(engine.Running());
}

TEST(DrawEngine, StopBeforeTheFirstTickKeepsRolling) {
  EntryPool pool = PoolOf({"A", "B", "C"});
  DrawEngine engine(pool);
  ASSERT_TRUE(engine.ToggleDraw());
  EXPECT_TRUE(engine.ToggleDraw());  // a quick double press
  EXPECT_EQ(pool.Drawn, std::vector<bool>(3, false));
  engine.Tick();
  EXPECT_FALSE(engine.ToggleDraw());
  // The next roll again needs its own tick before it can stop.
  ASSERT_TRUE(engine.ToggleDraw());
  EXPECT_TRUE(engine.ToggleDraw());
}

TEST(DrawEngine, NewSmallerPoolIsNeverMarkedOutsideItself) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F", "G", "H"});
  DrawEngine engine(pool);
  engine.ToggleDraw();
  while (engine.Position() < 5) engine.Tick();
  engine.Abort();
  pool = PoolOf({"X"});  // a rebuild keeps the position of the old pool
  EXPECT_GE(engine.Position(), 5);
  engine.ToggleDraw();
  EXPECT_TRUE(engine.ToggleDraw());
  EXPECT_EQ(engine.Tick()->Name, "X");
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(pool.Drawn, std::vector<bool>{true});
}

TEST(DrawEngine, EmptyPoolNeitherStartsNorTicks) {
  EntryPool pool;
  DrawEngine engine(pool);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(engine.Tick(), nullptr);
}

TEST(DrawEngine, WinnersDoNotComeUpAgainWhileOthersAreLeft) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F"});
  DrawEngine engine(pool);
  std::set<std::string> winners;
  for (int roll = 0; roll < 6; ++roll) {
    engine.ToggleDraw();
    for (int t = 0; t < 3 + roll; ++t) {
      const Entry* e = engine.Tick();
      EXPECT_FALSE(winners.count(e->Name)) << e->Name << " shown again in roll " << roll;
    }
    engine.ToggleDraw();
    winners.insert(pool.Entries[engine.Position()].Name);
  }
  EXPECT_EQ(winners.size(), 6u);
  EXPECT_EQ(pool.Drawn, std::vector<bool>(6, true));
}

TEST(DrawEngine, AllDrawnPoolKeepsRollingAndStopping) {
  EntryPool pool = PoolOf({"A", "B"}, {true, true});
  DrawEngine engine(pool);
  EXPECT_TRUE(engine.ToggleDraw());
  EXPECT_NE(engine.Tick(), nullptr);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(pool.Drawn, std::vector<bool>(2, true));
}

TEST(DrawEngine, OneEntryComesUpAtEveryTick) {
  EntryPool pool = PoolOf({"Solo"});
  DrawEngine engine(pool);
  engine.ToggleDraw();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.Tick()->Name, "Solo");
  engine.ToggleDraw();
  engine.ToggleDraw();
  EXPECT_EQ(engine.Tick()->Name, "Solo");
}

TEST(DrawEngine, SameTicksPickTheSameWinnersOnEveryRun) {
  auto winners = [] {
    EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    DrawEngine engine(pool);
    std::vector<std::string> names;
    for (int ticks : {7, 1, 12, 3}) {
      engine.ToggleDraw();
      for (int t = 0; t < ticks; ++t) engine.Tick();
      engine.ToggleDraw();
      names.push_back(pool.Entries[engine.Position()].Name);
    }
    return names;
  };
  const auto first = winners();
  EXPECT_EQ(first, winners());
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());
}

}  // namespace
}  // namespace tovrani
