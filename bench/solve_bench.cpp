// How fast lairs-check's solver searches, beside its floor: the same states, every one the
// search reached in the order it reached them, put into a table of the kind the search keeps
// them in (looked up, and inserted when new). What the search does besides (playing the
// frames, keeping the block sets, ordering the states) is what the ratio counts. The search
// knows some of its states without a look (the state itself again, the one it came from, one
// an earlier key led to) and does not even play some keys (one that changes nothing, the key a
// page flip left typed again); the floor looks every one of them up all the same. The second
// floor, FloorLookedUp, puts in only the states the search looks up: the ratio to it is what
// the search costs beside its own table work. PlainSet puts the same looked-up states into the
// plainest table of all, their 64-bit keys themselves in open addressing, for what the search's
// own table costs beside it.
// The benchmarks set their own bound on memory, so that the solver's default never changes
// what they measure.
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
        for (const lc::Level& level : report.Levels) {
            all.push_back({level.Loaded, level.Start, options.Limits});
            all.back().Limits.MaxMegabytes = 1e9;
        }
        return all;
    }();
    return problems;
}

// A level of 123 blocks among 600 walls: a search of about 190,000 states to its proof.
const std::vector<Problem>& Blocks123() {
    static const std::vector<Problem> problems = [] {
        generated::Level level = generated::Make({1, 600, 123, 0});
        return std::vector<Problem>{{level.Map, level.Start, {5'000'000, 1e9, 1e9}}};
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

// The states of each pass: reached, every state the search reaches, those it knows without a
// look and those of keys it does not even play included; otherwise only the states the search
// looks up in its table.
std::vector<std::vector<uint64_t>> Passes(const std::vector<Problem>& problems, bool reached) {
    std::vector<std::vector<uint64_t>> passes;
    for (const Problem& p : problems)
        lc::SolveKeepingStates(p.Map, p.Start, p.Limits, reached ? &passes : nullptr,
                               reached ? nullptr : &passes);
    return passes;
}

void Floor(benchmark::State& state, const std::vector<Problem>& problems, bool reached) {
    std::vector<std::vector<uint64_t>> passes = Passes(problems, reached);
    int64_t lookups = 0;
    for (const std::vector<uint64_t>& keys : passes) lookups += static_cast<int64_t>(keys.size());
    state.counters["lookups"] = static_cast<double>(lookups);
    int64_t states = 0;
    for (auto _ : state) {
        for (const std::vector<uint64_t>& keys : passes) {
            lc::IdTable table;
            std::vector<uint64_t> held;
            for (uint64_t key : keys) {
                uint64_t hash = lc::StateHash(key);
                lc::IdTable::Place place =
                    table.Find(hash, [&](uint32_t id) { return held[id] == key; });
                if (place.Id != lc::NoNode) continue;
                held.push_back(key);
                table.Add(place, hash, [&](uint32_t id) { return lc::StateHash(held[id]); });
            }
            benchmark::DoNotOptimize(table);
            states += static_cast<int64_t>(held.size());
        }
    }
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}

// The looked-up states in a table of 64-bit keys, doubled at half full (all ones stands for a
// free slot: no state's pending key is 7).
void PlainSet(benchmark::State& state, const std::vector<Problem>& problems) {
    constexpr uint64_t Free = ~uint64_t{0};
    std::vector<std::vector<uint64_t>> passes = Passes(problems, false);
    int64_t states = 0;
    for (auto _ : state) {
        for (const std::vector<uint64_t>& keys : passes) {
            std::vector<uint64_t> slots(1024, Free);
            size_t count = 0;
            for (uint64_t key : keys) {
                size_t mask = slots.size() - 1, k = lc::StateHash(key) & mask;
                while (slots[k] != Free && slots[k] != key) k = (k + 1) & mask;
                if (slots[k] == key) continue;
                slots[k] = key;
                if (2 * ++count <= slots.size()) continue;
                std::vector<uint64_t> old(slots.size() * 2, Free);
                old.swap(slots);
                mask = slots.size() - 1;
                for (uint64_t held : old) {
                    if (held == Free) continue;
                    size_t j = lc::StateHash(held) & mask;
                    while (slots[j] != Free) j = (j + 1) & mask;
                    slots[j] = held;
                }
            }
            benchmark::DoNotOptimize(slots);
            states += static_cast<int64_t>(count);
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
void BM_SolveShipped_PlainSet(benchmark::State& state) {
    PlainSet(state, Shipped());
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
void BM_Solve123Blocks_PlainSet(benchmark::State& state) {
    PlainSet(state, Blocks123());
}

BENCHMARK(BM_SolveShipped);
BENCHMARK(BM_SolveShipped_Floor);
BENCHMARK(BM_SolveShipped_FloorLookedUp);
BENCHMARK(BM_SolveShipped_PlainSet);
BENCHMARK(BM_Solve123Blocks);
BENCHMARK(BM_Solve123Blocks_Floor);
BENCHMARK(BM_Solve123Blocks_FloorLookedUp);
BENCHMARK(BM_Solve123Blocks_PlainSet);

} // namespace
