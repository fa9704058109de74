// The random source, the fair pick among the undrawn, and the start / tick / stop / abort of
// a roll.
#include <gtest/gtest.h>

#include <map>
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

TEST(NthUndrawn, CountsOnlyTheUndrawnInFileOrder) {
  struct Case {
    const char* Name;
    std::vector<int32_t> Drawn;
    std::vector<int32_t> Undrawn;  // the entry for r = 0, 1, 2, ...
  } cases[] = {
      {"nobody drawn", {}, {0, 1, 2, 3, 4}},
      {"a run at the start", {0, 1}, {2, 3, 4}},
      {"a run at the end", {3, 4}, {0, 1, 2}},
      {"runs of 1 and 3", {2, 5, 6, 7}, {0, 1, 3, 4, 8, 9}},
      {"every other one", {1, 3, 5}, {0, 2, 4, 6}},
      {"one left in the middle", {0, 1, 3, 4}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (size_t r = 0; r < c.Undrawn.size(); ++r)
      EXPECT_EQ(NthUndrawn(c.Drawn, r), c.Undrawn[r]) << "r " << r;
  }
}

TEST(NthUndrawn, EveryUndrawnEntryHasTheSameNumberOfPicks) {
  // Ten entries with drawn runs of lengths 1 (C) and 3 (F, G, H): the old forward search
  // gave I four times the chance of A.
  const EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
                                {false, false, true, false, false, true, true, true, false, false});
  const std::vector<int32_t> drawn = {2, 5, 6, 7};
  std::vector<int> picks(pool.Entries.size(), 0);
  for (size_t r = 0; r < pool.Entries.size() - drawn.size(); ++r) {
    const int32_t i = NthUndrawn(drawn, r);
    ASSERT_GE(i, 0);
    ASSERT_LT(static_cast<size_t>(i), pool.Entries.size());
    ++picks[static_cast<size_t>(i)];
  }
  EXPECT_EQ(picks, (std::vector<int>{1, 1, 0, 1, 1, 0, 0, 0, 1, 1}));
}

TEST(DrawEngine, StartTickStopMarksTheEntryOnScreen) {
  EntryPool pool = PoolOf({"A", "B", "C", "D"});
  DrawEngine engine(pool, 0);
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

// A sealed evening's winners follow from its seal: the stop marks them, not what the last
// tick showed, and a stop before the first tick is still no stop.
TEST(DrawEngine, AStopOnChosenWinnersMarksThemInsteadOfTheShownOnes) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E"});
  DrawEngine engine(pool, 0);
  engine.SetBatch(2);
  ASSERT_TRUE(engine.ToggleDraw());
  EXPECT_FALSE(engine.CanStop());
  EXPECT_FALSE(engine.StopOn({3, 0}));
  EXPECT_TRUE(engine.Running());
  engine.Tick();
  EXPECT_TRUE(engine.CanStop());
  EXPECT_TRUE(engine.StopOn({3, 0}));
  EXPECT_FALSE(engine.Running());
  EXPECT_FALSE(engine.CanStop());
  EXPECT_EQ(engine.Positions(), (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(pool.Drawn, (std::vector<bool>{true, false, false, true, false}));
}

TEST(DrawEngine, AbortMarksNothing) {
  EntryPool pool = PoolOf({"A", "B"});
  DrawEngine engine(pool, 0);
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
  DrawEngine engine(pool, 0);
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
  DrawEngine engine(pool, 0);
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

TEST(DrawEngine, WithNobodyDrawnTheTicksFollowTheRandomSource) {
  // The pick among the undrawn is the plain pick over the whole pool while no one has won,
  // so a first draw over a fresh list shows what it always showed.
  for (uint32_t size : {1u, 7u, 100u}) {
    SCOPED_TRACE(::testing::Message() << size << " entries");
    EntryPool pool = PoolOf(std::vector<std::string>(size, "N"));
    DrawEngine engine(pool, 0);
    RandomSource random;
    ASSERT_TRUE(engine.ToggleDraw());
    for (int t = 0; t < 40; ++t) {
      const Entry* shown = engine.Tick();
      const uint32_t expected = random.Next(size);
      ASSERT_EQ(engine.Position(), static_cast<int32_t>(expected)) << "tick " << t;
      EXPECT_EQ(shown, &pool.Entries[expected]);
    }
  }
}

TEST(DrawEngine, ManyTicksFavourNoUndrawnEntryAndNeverShowADrawnOne) {
  const std::vector<bool> drawn = {false, false, true, false, false,
                                   true,  true,  true, false, false};
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, drawn);
  DrawEngine engine(pool, 0);
  ASSERT_TRUE(engine.ToggleDraw());
  constexpr int kTicks = 60000;
  std::vector<int> shown(pool.Entries.size(), 0);
  for (int t = 0; t < kTicks; ++t) ++shown[static_cast<size_t>(engine.Tick() - &pool.Entries[0])];
  const int fair = kTicks / 6;
  for (size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(pool.Entries[i].Name);
    if (drawn[i]) {
      EXPECT_EQ(shown[i], 0);
    } else {
      // Each is 1 in 6; the entry after a run of three drawn ones was 4 in 10 before.
      EXPECT_NEAR(shown[i], fair, fair / 20);
    }
  }
}

TEST(DrawEngine, FlagsSetBetweenRollsAreHonoured) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E"});
  DrawEngine engine(pool, 0);
  // Set while idle: a tick outside a roll already sees them.
  pool.Drawn[1] = pool.Drawn[3] = true;
  for (int t = 0; t < 50; ++t) {
    const int32_t i = engine.Tick() - &pool.Entries[0];
    EXPECT_TRUE(i == 0 || i == 2 || i == 4) << i;
  }
  // Set between rolls: the next roll sees them.
  pool.Drawn[0] = true;
  ASSERT_TRUE(engine.ToggleDraw());
  for (int t = 0; t < 50; ++t) {
    const int32_t i = engine.Tick() - &pool.Entries[0];
    EXPECT_TRUE(i == 2 || i == 4) << i;
  }
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(engine.Remaining(), 1u);
  // A new list (or a reset) brings everyone back.
  pool.Drawn.assign(5, false);
  ASSERT_TRUE(engine.ToggleDraw());
  std::set<int32_t> seen;
  for (int t = 0; t < 200; ++t) seen.insert(static_cast<int32_t>(engine.Tick() - &pool.Entries[0]));
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4}));
}

TEST(DrawEngine, RemainingCountsWhoIsNotDrawnYet) {
  EntryPool pool = PoolOf({"A", "B", "C", "D"});
  DrawEngine engine(pool, 0);
  EXPECT_EQ(engine.Remaining(), 4u);
  engine.ToggleDraw();
  engine.Tick();
  EXPECT_EQ(engine.Remaining(), 4u);  // a roll marks no one until it stops
  engine.ToggleDraw();
  EXPECT_EQ(engine.Remaining(), 3u);
  pool.Drawn[static_cast<size_t>(engine.Position() == 0 ? 1 : 0)] = true;
  EXPECT_EQ(engine.Remaining(), 2u);
  EntryPool empty;
  EXPECT_EQ(DrawEngine(empty, 0).Remaining(), 0u);
}

TEST(DrawEngine, EmptyPoolNeitherStartsNorTicks) {
  EntryPool pool;
  DrawEngine engine(pool, 0);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(engine.Tick(), nullptr);
  EXPECT_EQ(engine.Remaining(), 0u);
}

TEST(DrawEngine, WinnersDoNotComeUpAgainWhileOthersAreLeft) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F"});
  DrawEngine engine(pool, 0);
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
  // Everyone has won: no seventh roll.
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(pool.Drawn, std::vector<bool>(6, true));
}

TEST(DrawEngine, AnAllDrawnPoolNeitherStartsNorTicks) {
  // A roll would only stop on an earlier winner and announce them again.
  EntryPool pool = PoolOf({"A", "B"}, {true, true});
  DrawEngine engine(pool, 0);
  EXPECT_EQ(engine.Remaining(), 0u);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_FALSE(engine.Running());
  EXPECT_EQ(engine.Tick(), nullptr);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(pool.Drawn, std::vector<bool>(2, true));
}

TEST(DrawEngine, OneEntryComesUpAtEveryTick) {
  EntryPool pool = PoolOf({"Solo"});
  DrawEngine engine(pool, 0);
  engine.ToggleDraw();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(engine.Tick()->Name, "Solo");
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(pool.Drawn, std::vector<bool>{true});
  // Once Solo has won, there is no one left to roll.
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(engine.Tick(), nullptr);
}

TEST(DrawEngine, SameTicksPickTheSameWinnersOnEveryRun) {
  auto winners = [] {
    EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
    DrawEngine engine(pool, 0);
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

TEST(DrawEngine, EverySetOfABatchIsEquallyLikely) {
  // Small pools, so that every set can be counted: each set of n undrawn (and eligible)
  // entries comes up about equally often, and no tick shows a name twice or an excluded one.
  struct Case {
    const char* Name;
    std::vector<bool> Drawn;
    std::vector<bool> Eligible;  // empty: everyone
    std::size_t Batch;
    std::size_t Sets;  // how many different sets there are
  } cases[] = {
      {"2 of 5", {false, false, false, false, false}, {}, 2, 10},
      {"2 of 4 undrawn", {false, true, false, false, false}, {}, 2, 6},
      {"3 of 5", {false, false, false, false, false}, {}, 3, 10},
      {"2 of 4 eligible",
       {false, false, false, false, false},
       {true, true, false, true, true},
       2,
       6},
      {"2 of 3 eligible and undrawn",
       {true, false, false, false, false},
       {true, true, false, true, true},
       2,
       3},
      {"all 4 that are left", {false, true, false, false, false}, {}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EntryPool pool = PoolOf({"A", "B", "C", "D", "E"}, c.Drawn);
    DrawEngine engine(pool, 0);
    engine.SetBatch(c.Batch);
    engine.SetEligible(c.Eligible);
    ASSERT_TRUE(engine.ToggleDraw());
    EXPECT_EQ(engine.RollSize(), c.Batch);
    constexpr int kTicks = 30000;
    std::map<std::set<int32_t>, int> seen;
    for (int t = 0; t < kTicks; ++t) {
      ASSERT_NE(engine.Tick(), nullptr);
      const std::set<int32_t> set(engine.Positions().begin(), engine.Positions().end());
      ASSERT_EQ(set.size(), c.Batch) << "a name twice in one tick";
      for (int32_t i : set) {
        ASSERT_FALSE(c.Drawn[static_cast<size_t>(i)]) << i;
        ASSERT_TRUE(c.Eligible.empty() || c.Eligible[static_cast<size_t>(i)]) << i;
      }
      ++seen[set];
    }
    ASSERT_EQ(seen.size(), c.Sets);
    const int fair = kTicks / static_cast<int>(c.Sets);
    for (const auto& [set, times] : seen) EXPECT_NEAR(times, fair, fair / 10 + 1);
  }
}

TEST(DrawEngine, AStopMakesTheWholeBatchWinners) {
  EntryPool pool = PoolOf({"A", "B", "C", "D", "E", "F"});
  DrawEngine engine(pool, 0);
  engine.SetBatch(4);
  ASSERT_TRUE(engine.ToggleDraw());
  for (int t = 0; t < 9; ++t) engine.Tick();
  const std::vector<int32_t> shown = engine.Positions();
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(engine.Positions(), shown);
  std::vector<bool> expected(6, false);
  for (int32_t i : shown) expected[static_cast<size_t>(i)] = true;
  EXPECT_EQ(pool.Drawn, expected);
  // Two are left: the next batch of four shows those two, and then no one is left.
  ASSERT_TRUE(engine.ToggleDraw());
  EXPECT_EQ(engine.RollSize(), 2u);
  engine.Tick();
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(pool.Drawn, std::vector<bool>(6, true));
  EXPECT_FALSE(engine.ToggleDraw());
}

TEST(DrawEngine, NoOneEligibleLeftStartsNothing) {
  EntryPool pool = PoolOf({"A", "B", "C"}, {false, true, false});
  DrawEngine engine(pool, 0);
  engine.SetEligible({false, true, false});  // only B, who has won already
  EXPECT_EQ(engine.Remaining(), 2u);
  EXPECT_FALSE(engine.ToggleDraw());
  EXPECT_EQ(engine.Tick(), nullptr);
  engine.SetEligible({});
  EXPECT_TRUE(engine.ToggleDraw());
}

}  // namespace
}  // namespace tovrani
