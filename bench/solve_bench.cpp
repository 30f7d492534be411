// How fast lairs-check's solver searches, beside its floor: the same states, every one the
// search reached in the order it reached them, put into a table of the kind the search keeps
// them in (looked up, and inserted when new). What the search does besides (playing the
// frames, keeping the block sets, ordering the states) is what the ratio counts. The search
// knows some of its states without a look (the state itself again, the one it came from, one
// an earlier key led to) and does not even play some keys (one that changes nothing, the key a
// page flip left typed again); the floor looks every one of them up all the same. The second
// floor, FloorLookedUp, puts in only the states the search looks up: the ratio to it is what
// the search costs beside its own table work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/id_table.h"
#include "check/internal.h"
#include "generated_levels.h"

namespace {

namespace lc = levelcheck;

struct Problem {
    lc::Map Map;
    lc::Position Start;
    lc::SolveLimits Limits;
};

// The shipped levels as play begins on each, the levels before played by their solutions.
const std::vector<Problem>& Shipped() {
    static const std::vector<Problem> problems = [] {
        lc::CheckOptions options;
        lc::Report report =
            lc::CheckLevelFile(std::string(LAIRS_GAME_DIR) + "/Chars/levels.txt", options);
        if (report.Levels.empty()) std::abort();
        std::vector<Problem> all;
        for (const lc::Level& level : report.Levels)
            all.push_back({level.Loaded, level.Start, options.Limits});
        return all;
    }();
    return problems;
}

// A level of 123 blocks among 600 walls: a search of about 190,000 states to its proof.
const std::vector<Problem>& Blocks123() {
    static const std::vector<Problem> problems = [] {
        generated::Level level = generated::Make({1, 600, 123, 0});
        return std::vector<Problem>{{level.Map, level.Start, {5'000'000, 1e9}}};
    }();
    return problems;
}

void Solve(benchmark::State& state, const std::vector<Problem>& problems) {
    int64_t states = 0;
    for (auto _ : state) {
        for (const Problem& p : problems) {
            lc::Solution s = lc::Solve(p.Map, p.Start, p.Limits);
            if (s.Result != lc::Outcome::Solved) std::abort();
            states += s.States;
        }
    }
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}

// reached: every state the search reaches, those it knows without a look and those of keys it
// does not even play included; otherwise only the states the search looks up in its table.
void Floor(benchmark::State& state, const std::vector<Problem>& problems, bool reached) {
    std::vector<std::vector<uint64_t>> passes;
    for (const Problem& p : problems)
        lc::SolveKeepingStates(p.Map, p.Start, p.Limits, reached ? &passes : nullptr,
                               reached ? nullptr : &passes);
    int64_t lookups = 0;
    for (const std::vector<uint64_t>& keys : passes) lookups += static_cast<int64_t>(keys.size());
    state.counters["lookups"] = static_cast<double>(lookups);
    int64_t states = 0;
    for (auto _ : state) {
        for (const std::vector<uint64_t>& keys : passes) {
            lc::StateTable table;
            std::vector<uint64_t> held;
            for (uint64_t key : keys) {
                lc::StateTable::Slot& slot =
                    table.Find(lc::StateHash(key), [&](uint32_t id) { return held[id] == key; });
                if (slot.Id != lc::NoNode) continue;
                held.push_back(key);
                table.Add(slot, static_cast<uint32_t>(held.size() - 1));
            }
            benchmark::DoNotOptimize(table);
            states += static_cast<int64_t>(held.size());
        }
    }
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}

void BM_SolveShipped(benchmark::State& state) {
    Solve(state, Shipped());
}
void BM_SolveShipped_Floor(benchmark::State& state) {
    Floor(state, Shipped(), true);
}
void BM_SolveShipped_FloorLookedUp(benchmark::State& state) {
    Floor(state, Shipped(), false);
}
void BM_Solve123Blocks(benchmark::State& state) {
    Solve(state, Blocks123());
}
void BM_Solve123Blocks_Floor(benchmark::State& state) {
    Floor(state, Blocks123(), true);
}
void BM_Solve123Blocks_FloorLookedUp(benchmark::State& state) {
    Floor(state, Blocks123(), false);
}

BENCHMARK(BM_SolveShipped);
BENCHMARK(BM_SolveShipped_Floor);
BENCHMARK(BM_SolveShipped_FloorLookedUp);
BENCHMARK(BM_Solve123Blocks);
BENCHMARK(BM_Solve123Blocks_Floor);
BENCHMARK(BM_Solve123Blocks_FloorLookedUp);

} // namespace
