// The solver: the fewest keys from the start to an exit, and frames played by the plain rules.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "check/id_table.h"
#include "check/internal.h"
#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "play/moves.h"

namespace levelcheck {

namespace {

constexpr int CellCount = Columns * Rows;
constexpr int Outside = CellCount;

int Index(int col, int row) {
    return (row - 1) * Columns + (col - 1);
}

// The rules of a frame over a compact state: the position, the blocks that can move (a set
// kept once per distinct set, as the set it was first made from and the one push that made it)
// and the key a page flip left in FrameKey.
class Search {
  public:
    struct Try;
    // With states, each pass's states go there: every state it looked up in its table, in
    // order, those it had already met again too. With lookups, the keys a pass of the search
    // as it always runs looks up in its table, in order.
    Search(const Map& map, Position start, std::vector<std::vector<uint64_t>>* states,
           std::vector<std::vector<uint64_t>>* lookups = nullptr)
        : map(map), start(start), states(states), lookups(lookups) {
        Prepare();
    }

    // How a pass of the search ended.
    enum class End { Found, Exhausted, Stopped };
    struct Pass {
        End Result = End::Stopped;
        std::string Frames;    // when Found
        bool Complete = false; // not stopped by a bound: a way found is the fewest
        int64_t States = 0;
        std::string Why; // when Stopped
    };
    // A* over keys typed, ordered by keys * gWeight + estimate * hWeight: equal weights give
    // the fewest keys, a heavier estimate some way sooner. Only ways of fewer than below keys
    // are looked for (NoNode: any). Exhausted says there is none.
    // The pass stops once it holds maxStates states, the clock passes deadline or the search
    // would hold more than limits.MaxMegabytes.
    using Clock = std::chrono::steady_clock;
    Pass Run(int gWeight, int hWeight, uint32_t below, int64_t maxStates,
             Clock::time_point deadline, const SolveLimits& limits);
    // The bytes the block sets and the tables of the map's cells hold.
    size_t Bytes() const;
    // No way at all leads to an exit, whatever happens to the blocks.
    bool Hopeless() const { return Estimate(startNode) == NoNode; }
    // A cell a block may reach is of a kind other than Empty, which it leaves behind when it
    // moves on: the search, which keeps only where the blocks are, cannot follow that map.
    // The kind's name then, else null.
    const char* Unfollowed() const { return unfollowed; }

  private:
    struct Node {
        uint64_t Key; // block set << 15 | position << 3 | the key a page flip left (0 none)
        uint32_t Parent;
        uint32_t Dist;
    };
    struct Moved {
        int Pos;
        bool Flipped;
        int From = -1, To = -1; // the block pushed
    };

    void Prepare();
    void PrepareEstimates();
    Moved Frame(int pos, int dir) const;
    bool Occupied(int i) const { return (occupied[i >> 6] >> (i & 63)) & 1; }
    void Flip(uint16_t cell) { occupied[cell >> 6] ^= uint64_t{1} << (cell & 63); }
    void ShowConfig(uint32_t config);
    void InternFirstConfig();
    uint32_t PushedConfig(uint32_t config, uint16_t from, uint16_t to, bool make = true);
    bool SameAsPushed(uint32_t id, uint32_t config, uint16_t from, uint16_t to);
    // The key typed from state key that led to state next, the first tried that does.
    char KeyBetween(uint64_t key, uint64_t next);
    bool WalkAt(int col, int row) const { return InMap(col, row) && walk[Index(col, row)]; }
    bool TakesAt(int col, int row) const { return InMap(col, row) && takes[Index(col, row)]; }
    // The player may stand here: walking, or pushing a block that stood here.
    bool RoomAt(int col, int row) const { return WalkAt(col, row) || TakesAt(col, row); }
    uint32_t Estimate(int node) const { return estimate[static_cast<size_t>(node)]; }

    const Map& map;
    Position start;
    std::vector<std::vector<uint64_t>>* states;
    std::vector<std::vector<uint64_t>>* lookups;
    int startNode = 0;
    // The player walks here, a block goes here, where no block is. A block's own cell counts as
    // the Empty it leaves when it moves on; a block that can never move is a wall.
    // Cell Outside stands for every cell off the map: no walk, no block, never occupied.
    std::array<uint8_t, CellCount + 1> walk{}, takes{};
    // The cell one step on in each direction (Outside off the map, and from Outside), and the
    // page each cell is on.
    std::array<std::array<uint16_t, CellCount + 1>, 4> steps{};
    std::array<uint8_t, CellCount + 1> page{};
    std::array<uint8_t, CellCount> exitNear{};
    std::array<uint8_t, CellCount> blockMayReach{};
    const char* unfollowed = nullptr;
    // For each position * 5 + pending key: the fewest keys to an exit when blocks were
    // wherever they would help most; never more than the real number (NoNode: no way).
    std::vector<uint32_t> estimate;
    size_t blockCount = 0;
    std::vector<uint16_t> initialBlocks;
    // Each block set as first made: from which set, by a push from which cell to which (the
    // first set, initialBlocks: from none); beside it how many pushes from the first set that
    // makes, and its hash, the xor of its cells' keys, which a push changes by two xors. The
    // cells shown turn into another set by two flips a push, along the pushes that made each
    // back to the set both came from.
    struct Made {
        uint32_t From;
        uint16_t Cell, To;
    };
    Chunked<Made> made;
    Chunked<uint32_t> depths;
    Chunked<uint64_t> configHashes;
    // Few blocks: each set is kept whole as well, its cells in ascending order, one set after
    // another, for sets far apart along their pushes (a few bytes a set).
    static constexpr size_t SmallSet = 24;
    bool keepSets = false;
    std::vector<uint16_t> sets;
    const uint16_t* Set(uint32_t id) const { return &sets[size_t{id} * blockCount]; }
    std::array<uint64_t, CellCount> cellKeys{};
    IdTable configIndex;
    // The cells of the set shownConfig (NoNode: none yet).
    using Cells = std::array<uint64_t, (CellCount + 1 + 63) / 64>;
    Cells occupied{};
    uint32_t shownConfig = NoNode;
    // Cells flipped an odd number of times along two sets' pushes, while they are compared,
    // and which cells those were.
    Cells marks{};
    std::vector<uint16_t> marked;
};

void Search::Prepare() {
    std::vector<int> blocks;
    for (int j = 1; j <= Rows; ++j)
        for (int i = 1; i <= Columns; ++i) {
            uint8_t c = map.At(i, j);
            uint8_t lasting = c == Block ? static_cast<uint8_t>(Empty) : c;
            walk[Index(i, j)] = Walkable(lasting);
            takes[Index(i, j)] = TakesBlock(lasting);
            exitNear[Index(i, j)] = ExitNear(map, {i, j});
            if (c == Block) blocks.push_back(Index(i, j));
        }
    // A block that can be pushed along neither axis, because a wall closes one side of each,
    // never moves: it is a wall to the search. Frozen blocks freeze others in turn.
    for (bool changed = true; changed;) {
        changed = false;
        for (int& b : blocks) {
            if (b < 0) continue;
            int col = b % Columns + 1, row = b / Columns + 1;
            auto along = [&](int dc, int dr) {
                return (WalkAt(col - dc, row - dr) && TakesAt(col + dc, row + dr)) ||
                       (WalkAt(col + dc, row + dr) && TakesAt(col - dc, row - dr));
            };
            if (!along(0, 1) && !along(1, 0)) {
                walk[b] = takes[b] = 0;
                b = -1;
                changed = true;
            }
        }
    }
    // The cells a block may ever reach, each block pushed alone.
    std::vector<int> todo;
    for (int b : blocks)
        if (b >= 0) {
            initialBlocks.push_back(static_cast<uint16_t>(b));
            if (!blockMayReach[b]) todo.push_back(b);
            blockMayReach[b] = 1;
        }
    while (!todo.empty()) {
        int b = todo.back();
        todo.pop_back();
        int col = b % Columns + 1, row = b / Columns + 1;
        for (const Direction& s : Directions) {
            int tc = col + s.StepCol, tr = row + s.StepRow;
            if (WalkAt(col - s.StepCol, row - s.StepRow) && TakesAt(tc, tr) &&
                !blockMayReach[Index(tc, tr)]) {
                blockMayReach[Index(tc, tr)] = 1;
                todo.push_back(Index(tc, tr));
            }
        }
    }
    const CellKind& left = *KindOfCode(Empty);
    for (int i = 0; i < CellCount && !unfollowed; ++i) {
        const CellKind* kind = KindOfCode(map.Cells[i % Columns][i / Columns]);
        if (blockMayReach[i] && kind && kind->Code != Block &&
            (kind->Code == Exit || kind->Walkable != left.Walkable ||
             kind->TakesBlock != left.TakesBlock))
            unfollowed = kind->Name;
    }
    for (int d = 0; d < 4; ++d) {
        const Direction& s = Directions[d];
        std::array<uint16_t, CellCount + 1>& step = steps[static_cast<size_t>(d)];
        step.fill(Outside);
        for (int i = 0; i < CellCount; ++i) {
            int col = i % Columns + 1 + s.StepCol, row = i / Columns + 1 + s.StepRow;
            if (InMap(col, row))
                step[static_cast<size_t>(i)] = static_cast<uint16_t>(Index(col, row));
        }
    }
    for (int i = 0; i < CellCount; ++i)
        page[static_cast<size_t>(i)] =
            static_cast<uint8_t>(i % Columns / PageColumns * 16 + i / Columns / PageRows);
    blockCount = initialBlocks.size();
    InternFirstConfig();
    startNode = InMap(start.Col, start.Row) ? Index(start.Col, start.Row) * 5 : 0;
    PrepareEstimates();
}

// The estimates come from a looser game: a key may carry the player one cell on, or two
// where a block could stand on the second with room beyond it, or leave him where he is. Every
// real frame is one of these, so the fewest keys there never exceed the real fewest.
void Search::PrepareEstimates() {
    constexpr int Goal = CellCount * 5;
    // The edges into each node, (from, cost), in one array: counted first, then placed.
    struct Edge {
        int From;
        uint8_t Cost;
    };
    std::vector<uint32_t> first(Goal + 2, 0);
    std::vector<Edge> edges;
    bool placing = false;
    auto target = [&](Position p, bool flipped, int dir) {
        if (flipped) return Index(p.Col, p.Row) * 5 + dir + 1;
        if (exitNear[Index(p.Col, p.Row)]) return Goal;
        return Index(p.Col, p.Row) * 5;
    };
    for (int round = 0; round < 2; ++round, placing = true) {
        if (round == 1) {
            for (size_t v = 1; v < first.size(); ++v) first[v] += first[v - 1];
            edges.resize(first.back());
        }
        for (int i = 1; i <= Columns; ++i)
            for (int j = 1; j <= Rows; ++j) {
                if (!RoomAt(i, j)) continue;
                Position p{i, j};
                for (int pending = 0; pending <= 4; ++pending) {
                    int from = Index(i, j) * 5 + pending;
                    // Counting, each edge goes to first[to + 1]; placing, first[to] walks on.
                    auto edge = [&](int to, uint8_t cost) {
                        if (placing)
                            edges[first[static_cast<size_t>(to)]++] = {from, cost};
                        else
                            ++first[static_cast<size_t>(to) + 1];
                    };
                    edge(target(p, false, 0), 1); // a key that moves nothing
                    for (int d = 0; d < 4; ++d) {
                        uint8_t cost = pending == d + 1 ? 0 : 1;
                        const Direction& s = Directions[d];
                        edge(target(p, false, 0), cost);
                        Position q{i + s.StepCol, j + s.StepRow};
                        if (!RoomAt(q.Col, q.Row)) continue;
                        bool flip = !SamePage(p, q);
                        edge(target(q, flip, d), cost);
                        Position r{q.Col + s.StepCol, q.Row + s.StepRow};
                        if (!flip && RoomAt(r.Col, r.Row) && blockMayReach[Index(r.Col, r.Row)] &&
                            TakesAt(r.Col + s.StepCol, r.Row + s.StepRow))
                            edge(target(r, !SamePage(q, r), d), cost);
                    }
                }
            }
    }
    // Placing moved each first[v] on to where the edges of v + 1 begin.
    for (size_t v = first.size() - 1; v > 0; --v) first[v] = first[v - 1];
    first[0] = 0;
    estimate.assign(Goal + 1, NoNode);
    estimate[Goal] = 0;
    std::deque<int> queue{Goal};
    while (!queue.empty()) {
        int v = queue.front();
        queue.pop_front();
        for (uint32_t e = first[static_cast<size_t>(v)]; e < first[static_cast<size_t>(v) + 1];
             ++e) {
            auto [u, cost] = edges[e];
            uint32_t d = estimate[v] + cost;
            if (d >= estimate[u]) continue;
            estimate[u] = d;
            if (cost == 0)
                queue.push_front(u);
            else
                queue.push_back(u);
        }
    }
}

void Search::InternFirstConfig() {
    if (blockCount == 0) return; // no block moves: one set for the whole search, id 0
    for (int i = 0; i < CellCount; ++i) cellKeys[static_cast<size_t>(i)] = Mix(~uint64_t(i));
    uint64_t hash = 0;
    for (uint16_t b : initialBlocks) hash ^= cellKeys[b];
    configHashes.push_back(hash);
    made.push_back({NoNode, 0, 0});
    keepSets = blockCount <= SmallSet;
    if (keepSets) sets = initialBlocks; // in ascending order, as Prepare found them
    depths.push_back(0);
    configIndex.Add(configIndex.Find(hash, [](uint32_t) { return false; }), hash,
                    [&](uint32_t id) { return configHashes[id]; });
}

// Set id is config with the block at from pushed to to: walked back along the pushes that made
// each to the set both came from, the cells flipped an odd number of times are from and to.
bool Search::SameAsPushed(uint32_t id, uint32_t config, uint16_t from, uint16_t to) {
    const Made& m = made[id];
    if (m.From == config) return m.Cell == from && m.To == to;
    if (keepSets) { // every cell of set id in the one pushed, which has as many
        const uint16_t* b = Set(id);
        for (size_t i = 0; i < blockCount; ++i)
            if (!(b[i] == to || (b[i] != from && Occupied(b[i])))) return false;
        return true;
    }
    auto mark = [&](uint16_t cell) {
        uint64_t& word = marks[cell >> 6];
        uint64_t bit = uint64_t{1} << (cell & 63);
        if (!(word & bit)) marked.push_back(cell);
        word ^= bit;
    };
    mark(from);
    mark(to);
    uint32_t a = id, b = config;
    while (a != b) {
        uint32_t& deeper = depths[a] >= depths[b] ? a : b;
        mark(made[deeper].Cell);
        mark(made[deeper].To);
        deeper = made[deeper].From;
    }
    bool same = true;
    for (uint16_t cell : marked) same = same && !(marks[cell >> 6] & uint64_t{1} << (cell & 63));
    for (uint16_t cell : marked) marks[cell >> 6] = 0;
    marked.clear();
    return same;
}

// The set of config, the one shown, with the block at from pushed to to (a free cell): its id,
// NoNode when the search may hold no more sets (or, with make false, when the set is not yet
// known), FaultyConfig when no block stands at from.
constexpr uint32_t FaultyConfig = NoNode - 1;
uint32_t Search::PushedConfig(uint32_t config, uint16_t from, uint16_t to, bool make) {
    if (config != shownConfig || !Occupied(from) || Occupied(to)) return FaultyConfig;
    uint64_t hash = configHashes[config] ^ cellKeys[from] ^ cellKeys[to];
    IdTable::Place found =
        configIndex.Find(hash, [&](uint32_t id) { return SameAsPushed(id, config, from, to); });
    if (found.Id != NoNode || !make || configIndex.Size() >= IdTable::MaxIds) return found.Id;
    uint32_t id = configIndex.Size();
    configHashes.push_back(hash);
    made.push_back({config, from, to});
    depths.push_back(depths[config] + 1);
    if (keepSets) {
        size_t at = sets.size();
        sets.resize(at + blockCount);
        uint16_t* out = &sets[at];
        std::copy(Set(config), Set(config) + blockCount, out);
        *std::find(out, out + blockCount, from) = to;
        std::sort(out, out + blockCount);
    }
    configIndex.Add(found, hash, [&](uint32_t i) { return configHashes[i]; });
    return id;
}

size_t Search::Bytes() const {
    return made.Bytes() + depths.Bytes() + configHashes.Bytes() + configIndex.Bytes() +
           sets.capacity() * sizeof(uint16_t) + estimate.capacity() * sizeof(uint32_t) +
           sizeof(Search);
}

// The occupied cells become config's, by the pushes that made each back to the set both came
// from: two flips a push.
void Search::ShowConfig(uint32_t config) {
    if (config == shownConfig) return;
    if (shownConfig == NoNode) {
        for (uint16_t b : initialBlocks) Flip(b);
        shownConfig = 0;
    }
    // With the sets kept whole, only sets near each other along their pushes are walked to.
    uint32_t a = shownConfig, b = config;
    const size_t near = keepSets ? blockCount / 4 + 2 : SIZE_MAX;
    size_t pushes = 0;
    for (; a != b && pushes <= near; ++pushes) {
        uint32_t& deeper = depths[a] >= depths[b] ? a : b;
        deeper = made[deeper].From;
    }
    if (a == b) {
        for (uint32_t c : {shownConfig, config})
            for (; c != a; c = made[c].From) {
                Flip(made[c].Cell);
                Flip(made[c].To);
            }
        shownConfig = config;
        return;
    }
    // Else the cells of both sets, in ascending order: only those that differ flipped.
    const uint16_t *x = Set(shownConfig), *y = Set(config);
    size_t i = 0, j = 0, n = blockCount;
    while (i < n && j < n) {
        if (x[i] == y[j]) {
            ++i;
            ++j;
        } else if (x[i] < y[j]) {
            Flip(x[i++]);
        } else {
            Flip(y[j++]);
        }
    }
    for (; i < n; ++i) Flip(x[i]);
    for (; j < n; ++j) Flip(y[j]);
    shownConfig = config;
}

// One frame's movement with the key of direction dir (-1: a key that moves nothing).
Search::Moved Search::Frame(int pos, int dir) const {
    if (dir < 0) return {pos, false};
    const std::array<uint16_t, CellCount + 1>& step = steps[static_cast<size_t>(dir)];
    int p = pos;
    int n = step[static_cast<size_t>(p)];
    if (walk[static_cast<size_t>(n)] && !Occupied(n)) {
        if (page[static_cast<size_t>(n)] != page[static_cast<size_t>(p)]) return {n, true};
        p = n;
        n = step[static_cast<size_t>(p)];
    }
    int beyond = step[static_cast<size_t>(n)];
    if (Occupied(n) && takes[static_cast<size_t>(beyond)] && !Occupied(beyond))
        return {n, page[static_cast<size_t>(n)] != page[static_cast<size_t>(p)], n, beyond};
    return {p, false};
}

// The keys tried from a state, by the key a page flip left there (0: none), in the order they
// are tried: after a page flip the frame key stays, and a frame with no key plays it again,
// for free; then the four directions and the key that moves nothing.
struct Search::Try {
    char Key;
    int8_t Dir;
    uint8_t Cost;
};
using Try = Search::Try;
constexpr std::array<std::array<Try, 6>, 5> TriesAfter = [] {
    std::array<std::array<Try, 6>, 5> all{};
    for (int pending = 0; pending <= 4; ++pending) {
        int n = 0;
        if (pending) all[pending][n++] = {RepeatFrame, static_cast<int8_t>(pending - 1), 0};
        for (int d = 0; d < 4; ++d)
            all[pending][n++] = {Directions[d].Key, static_cast<int8_t>(d), 1};
        all[pending][n++] = {StillKey, -1, 1};
    }
    return all;
}();

char Search::KeyBetween(uint64_t key, uint64_t next) {
    uint32_t config = static_cast<uint32_t>(key >> 15);
    int pos = static_cast<int>((key >> 3) & 0xFFF);
    int pending = static_cast<int>(key & 7);
    if (blockCount) ShowConfig(config);
    const std::array<Try, 6>& tries = TriesAfter[static_cast<size_t>(pending)];
    for (int t = 0; t < (pending ? 6 : 5); ++t) {
        const Try& k = tries[static_cast<size_t>(t)];
        Moved m = Frame(pos, k.Dir);
        if (!m.Flipped && exitNear[static_cast<size_t>(m.Pos)]) continue;
        uint64_t nextConfig = config;
        if (m.From >= 0)
            nextConfig = PushedConfig(config, static_cast<uint16_t>(m.From),
                                      static_cast<uint16_t>(m.To), false);
        uint64_t pendingNext = m.Flipped ? static_cast<uint64_t>(k.Dir + 1) : 0;
        if ((nextConfig << 15 | static_cast<uint64_t>(m.Pos) << 3 | pendingNext) == next)
            return k.Key;
    }
    return 0; // none: the way then fails its play back, said as a fault
}

Search::Pass Search::Run(int gWeight, int hWeight, uint32_t below, int64_t maxStates,
                         Clock::time_point deadline, const SolveLimits& limits) {
    bool exact = gWeight == hWeight;
    Pass pass;
    Chunked<Node> nodes;
    IdTable nodeIndex;
    std::vector<uint64_t>* looked = nullptr;
    if (states) looked = &states->emplace_back();
    std::vector<uint64_t>* lookedUp = lookups && !states ? &lookups->emplace_back() : nullptr;
    // A new state, into the free slot the table gave for it.
    auto addNode = [&](IdTable::Place place, uint64_t hash, uint64_t key, uint32_t parent,
                       uint32_t dist) {
        uint32_t id = static_cast<uint32_t>(nodes.size());
        nodes.push_back({key, parent, dist});
        nodeIndex.Add(place, hash, [&](uint32_t i) { return StateHash(nodes[i].Key); });
        return id;
    };
    uint64_t startKey = static_cast<uint64_t>(startNode / 5) << 3;
    addNode(nodeIndex.Find(StateHash(startKey), [](uint32_t) { return false; }),
            StateHash(startKey), startKey, NoNode, 0);

    // Buckets by estimated total; the last in is taken first, so that ties go deep. A state
    // whose estimated total has changed since it went in is taken from its old bucket and let
    // be. In chunks, the buckets never hold their states twice while they grow.
    auto total = [&](uint64_t key, uint32_t dist) {
        uint32_t h = Estimate(static_cast<int>((key >> 3) & 0xFFF) * 5 + static_cast<int>(key & 7));
        return size_t{dist} * static_cast<size_t>(gWeight) +
               size_t{h} * static_cast<size_t>(hWeight);
    };
    std::vector<std::deque<uint32_t>> buckets(total(startKey, 0) + 1);
    buckets.back().push_back(0);
    size_t bucketed = 1;
    uint32_t best = below, bestParent = NoNode;
    char bestAction = 0;
    occupied.fill(0); // the blocks of the set shown last, none yet
    shownConfig = NoNode;
    int64_t pops = 0;
    bool stopped = false, done = false;

    for (size_t f = 0; f < buckets.size() && !stopped && !done;) {
        if (buckets[f].empty()) {
            ++f;
            continue;
        }
        if (exact && best != NoNode && f >= size_t{best} * static_cast<size_t>(gWeight))
            break; // nothing shorter is left
        uint32_t u = buckets[f].back();
        buckets[f].pop_back();
        --bucketed;
        uint32_t du = nodes[u].Dist;
        if (total(nodes[u].Key, du) != f) continue;
        if ((++pops & 255) == 0) {
            if (Clock::now() > deadline) {
                stopped = true;
                char buf[96];
                std::snprintf(buf, sizeof buf, "gave up after %.0f s, the --time-limit bound",
                              limits.Seconds);
                pass.Why = buf;
                break;
            }
            // What the search will hold after the states of the next 256 states taken.
            constexpr size_t Coming = 256 * 6;
            size_t held = Bytes() + nodes.Bytes() + nodeIndex.BytesAfter(Coming) +
                          (bucketed + Coming) * sizeof(uint32_t) +
                          buckets.capacity() * sizeof(buckets[0]) + Coming * sizeof(Node) +
                          Coming * 3 * sizeof(uint64_t);
            if (static_cast<double>(held) > limits.MaxMegabytes * 1048576) {
                stopped = true;
                char buf[96];
                std::snprintf(buf, sizeof buf, "gave up at %.0f MB, the --max-memory bound",
                              limits.MaxMegabytes);
                pass.Why = buf;
                break;
            }
        }
        uint64_t key = nodes[u].Key;
        // The state this one was reached from: its node is asked for now and its key read
        // once the keys are played, by when it has come from memory.
        const uint32_t parent = nodes[u].Parent;
        if (parent != NoNode) __builtin_prefetch(&nodes[parent]);
        uint32_t config = static_cast<uint32_t>(key >> 15);
        int pos = static_cast<int>((key >> 3) & 0xFFF);
        int pending = static_cast<int>(key & 7);
        // The slots of the cells round, where most keys lead, asked for first of all.
        const uint64_t setHash = BlockSetHash(key);
        for (const std::array<uint16_t, CellCount + 1>& step : steps) {
            uint16_t q = step[static_cast<size_t>(pos)];
            if (walk[q]) nodeIndex.Prefetch(setHash + (uint64_t{q} << 3));
        }
        if (blockCount) ShowConfig(config);
        const std::array<Try, 6>& tries = TriesAfter[static_cast<size_t>(pending)];
        const int n = pending ? 6 : 5;
        // First what each key does, in order, with the exit found and the block sets made;
        // then each state is looked up, its table slot fetched from memory meanwhile. A state
        // met again among these, this state itself or the one it was reached from, is known
        // without a look: it is no nearer than it was (the keys are tried cheapest first).
        enum Kind : uint8_t { State, Known, ExitNear, Fault, Full };
        struct Next {
            uint64_t Key, Hash;
            uint32_t Dist, Estimate;
            int8_t Try;
            Kind What;
        };
        Next next[6];
        int count = 0;
        uint32_t bestSoFar = best;
        // When the states reached are not kept, what is known to change nothing is not even
        // played: after a page flip, the key it left typed again, which does what the frame
        // with no key did for one key more.
        const int again = looked || !pending ? -1 : pending;
        for (int t = 0; t < n; ++t) {
            if (t == again) continue;
            Moved m = Frame(pos, tries[static_cast<size_t>(t)].Dir);
            uint32_t dist = du + tries[static_cast<size_t>(t)].Cost;
            if (!m.Flipped && exitNear[static_cast<size_t>(m.Pos)]) {
                next[count++] = {0, 0, dist, 0, static_cast<int8_t>(t), ExitNear};
                bestSoFar = std::min(bestSoFar, dist);
                if (!exact) break; // any shorter way will do
                continue;
            }
            // Nor a key that leaves the state as it was.
            if (!looked && m.Pos == pos && !m.Flipped && m.From < 0 && pending == 0) continue;
            int pendingNext = m.Flipped ? tries[static_cast<size_t>(t)].Dir + 1 : 0;
            uint32_t h = Estimate(m.Pos * 5 + pendingNext);
            if (h == NoNode || (bestSoFar != NoNode && dist + h >= bestSoFar)) continue;
            uint32_t nextConfig = config;
            if (m.From >= 0) {
                nextConfig = PushedConfig(config, static_cast<uint16_t>(m.From),
                                          static_cast<uint16_t>(m.To));
                if (nextConfig == FaultyConfig || nextConfig == NoNode) {
                    next[count++] = {
                        0, 0, 0, 0, static_cast<int8_t>(t), nextConfig == NoNode ? Full : Fault};
                    break;
                }
            }
            uint64_t nextKey = static_cast<uint64_t>(nextConfig) << 15 |
                               static_cast<uint64_t>(m.Pos) << 3 |
                               static_cast<uint64_t>(pendingNext);
            Kind what = nextKey == key ? Known : State;
            for (int k = 0; k < count && what == State; ++k)
                if (next[k].What <= Known && next[k].Key == nextKey) what = Known;
            if (what == Known) {
                // Nothing to do but be among the states reached, when those are kept.
                if (looked) next[count++] = {nextKey, 0, dist, h, static_cast<int8_t>(t), Known};
                continue;
            }
            uint64_t hash =
                nextConfig == config ? setHash + (nextKey & 0x7FFF) : StateHash(nextKey);
            nodeIndex.Prefetch(hash);
            next[count++] = {nextKey, hash, dist, h, static_cast<int8_t>(t), State};
        }
        // No state has pending key 7.
        const uint64_t parentKey = parent == NoNode ? ~uint64_t{0} : nodes[parent].Key;
        for (int k = 0; k < count && !stopped && !done; ++k) {
            const Next& x = next[k];
            const Try& t = tries[static_cast<size_t>(x.Try)];
            uint32_t dist = x.Dist, h = x.Estimate;
            if (x.What == ExitNear) {
                if (dist < best) {
                    best = dist;
                    bestParent = u;
                    bestAction = t.Key;
                }
                if (!exact) done = true;
                continue;
            }
            if (x.What == Fault) { // the cells shown disagree with the set
                stopped = true;
                pass.Why = "gave up: a fault in lairs-check's block sets";
                break;
            }
            if (x.What == Full) {
                stopped = true;
                pass.Why = "gave up after " + std::to_string(IdTable::MaxIds) +
                           " block sets, the most the search keeps apart";
                break;
            }
            uint64_t nextKey = x.Key;
            if (looked) looked->push_back(nextKey);
            if (x.What == Known || nextKey == parentKey) continue;
            if (lookedUp) lookedUp->push_back(nextKey);
            IdTable::Place seen =
                nodeIndex.Find(x.Hash, [&](uint32_t id) { return nodes[id].Key == nextKey; });
            uint32_t v = seen.Id;
            if (v == NoNode) {
                if (static_cast<int64_t>(nodes.size()) >= maxStates) {
                    stopped = true;
                    pass.Why = "gave up after " + std::to_string(limits.MaxStates) +
                               " states, the --max-states bound";
                    break;
                }
                if (nodes.size() >= IdTable::MaxIds) {
                    stopped = true;
                    pass.Why = "gave up after " + std::to_string(IdTable::MaxIds) +
                               " states, the most the search keeps apart";
                    break;
                }
                v = addNode(seen, x.Hash, nextKey, u, dist);
            } else if (dist < nodes[v].Dist) {
                nodes[v].Dist = dist;
                nodes[v].Parent = u;
            } else {
                continue;
            }
            size_t fv = size_t{dist} * static_cast<size_t>(gWeight) +
                        size_t{h} * static_cast<size_t>(hWeight);
            if (fv >= buckets.size()) buckets.resize(fv + 1);
            buckets[fv].push_back(v);
            ++bucketed;
            if (fv <= f) {
                // Taken soon, most likely next: the slots of the cells round it are asked for.
                uint64_t base = x.Hash - (nextKey & 0x7FFF);
                int q0 = static_cast<int>((nextKey >> 3) & 0xFFF);
                for (const std::array<uint16_t, CellCount + 1>& step : steps) {
                    uint16_t q = step[static_cast<size_t>(q0)];
                    if (walk[q] && q != pos) nodeIndex.Prefetch(base + (uint64_t{q} << 3));
                }
            }
            if (fv < f) f = fv; // a heavier estimate may step back
        }
    }
    pass.States = static_cast<int64_t>(nodes.size());
    pass.Complete = !stopped;
    if (bestParent == NoNode) {
        pass.Result = stopped ? End::Stopped : End::Exhausted;
        return pass;
    }
    std::string frames(1, bestAction);
    for (uint32_t v = bestParent; nodes[v].Parent != NoNode; v = nodes[v].Parent)
        frames += KeyBetween(nodes[nodes[v].Parent].Key, nodes[v].Key);
    std::reverse(frames.begin(), frames.end());
    pass.Result = End::Found;
    pass.Frames = frames;
    return pass;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames played by the plain rules on the map itself.

int PlayFramesCounting(Map& map, Position& player, const std::string& frames, int& flips) {
    char frameKey = ' ';
    flips = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] != RepeatFrame) frameKey = frames[i];
        bool flipped = false;
        for (const Direction& d : Directions) {
            if (frameKey != d.Key) continue;
            if (CanWalk(map.Cells, player.Col, player.Row, d)) {
                Position before = player;
                player = {player.Col + d.StepCol, player.Row + d.StepRow};
                flipped = !SamePage(before, player);
            }
            if (flipped) break;
            if (CanPush(map.Cells, player.Col, player.Row, d)) {
                PushBlock(map.Cells, player.Col, player.Row, d);
                Position before = player;
                player = {player.Col + d.StepCol, player.Row + d.StepRow};
                flipped = !SamePage(before, player);
            }
            break;
        }
        if (flipped) {
            ++flips; // the frame ends early; the key stays for the next one
            continue;
        }
        if (ExitNear(map, player)) return static_cast<int>(i + 1);
        frameKey = ' ';
    }
    return -1;
}

bool ExitNear(const Map& map, Position p) {
    return ::ExitNear(map.Cells, p.Col, p.Row);
}

int PlayFrames(Map& map, Position& player, const std::string& frames) {
    int flips = 0;
    return PlayFramesCounting(map, player, frames, flips);
}

Solution Solve(const Map& map, Position start, const SolveLimits& limits) {
    return SolveKeepingStates(map, start, limits, nullptr);
}

Solution SolveKeepingStates(const Map& map, Position start, const SolveLimits& limits,
                            std::vector<std::vector<uint64_t>>* states,
                            std::vector<std::vector<uint64_t>>* lookups) {
    Solution sol;
    if (!InMap(start.Col, start.Row)) {
        // No start was ever read: the player stands outside the map and can only look round.
        if (ExitNear(map, start)) {
            sol.Result = Outcome::Solved;
            sol.Frames = std::string(1, StillKey);
            sol.Moves = sol.CountedFrames = 1;
            sol.ProvedFewest = true;
        } else {
            sol.Result = Outcome::Unsolvable;
            sol.Why = "the player stands outside the map";
        }
        return sol;
    }
    bool anyExit = false;
    for (int i = 1; i <= Columns; ++i)
        for (int j = 1; j <= Rows; ++j) anyExit = anyExit || map.At(i, j) == Exit;
    if (!anyExit) {
        sol.Result = Outcome::Unsolvable;
        sol.Why = "the map has no exit";
        return sol;
    }
    // The bounds hold for the whole search, every pass together: the time from here, and the
    // states of all passes summed.
    auto deadline =
        Search::Clock::now() + std::chrono::duration_cast<Search::Clock::duration>(
                                   std::chrono::duration<double>(std::min(limits.Seconds, 1e9)));
    int64_t statesLeft = limits.MaxStates;
    auto keys = [](const std::string& frames) {
        return static_cast<uint32_t>(
            std::count_if(frames.begin(), frames.end(), [](char c) { return c != RepeatFrame; }));
    };
    // On the heap: its tables of the map's cells are too big for a small stack (a page's).
    std::unique_ptr<Search> held = std::make_unique<Search>(map, start, states, lookups);
    Search& search = *held;
    if (search.Unfollowed()) {
        sol.Result = Outcome::Unsolved;
        sol.Why = std::string("gave up: blocks may go onto ") + search.Unfollowed() +
                  " cells and leave them Empty, which the search does not follow";
        return sol;
    }
    if (search.Hopeless()) {
        sol.Result = Outcome::Unsolvable;
        sol.Why = "no way leads to an exit, wherever the blocks are pushed";
        return sol;
    }
    // First some way, found quickly, then shorter ones with ever lighter estimates, and last
    // the fewest keys. A pass that runs out of ways proves the best found so far the fewest.
    struct Weights {
        int G, H;
    };
    const Weights passes[] = {{1, 3}, {1, 2}, {2, 3}, {1, 1}};
    bool found = false;
    for (const Weights& w : passes) {
        bool last = w.G == w.H;
        if (statesLeft <= 0) { // the passes before used every state allowed
            sol.Why = "gave up after " + std::to_string(limits.MaxStates) +
                      " states, the --max-states bound";
            break;
        }
        Search::Pass pass =
            search.Run(w.G, w.H, found ? keys(sol.Frames) : NoNode, statesLeft, deadline, limits);
        sol.States += pass.States;
        statesLeft -= pass.States;
        if (pass.Result == Search::End::Found) {
            sol.Frames = pass.Frames;
            found = true;
            sol.ProvedFewest = last && pass.Complete;
            if (!last) continue;
        }
        if (pass.Result == Search::End::Exhausted) {
            if (found) {
                sol.ProvedFewest = true;
            } else {
                sol.Result = Outcome::Unsolvable;
                sol.Why = "no way leads to an exit (" + std::to_string(sol.States) + " states)";
                return sol;
            }
        }
        // What stopped the search: for a way found, why it may not be the fewest.
        if (!pass.Complete) sol.Why = pass.Why;
        if (pass.Result != Search::End::Found || last) break;
    }
    if (!found) {
        sol.Result = Outcome::Unsolved;
        return sol;
    }
    // Played again by the plain rules, the way must end at its last frame and not before.
    Map copy = map;
    Position p = start;
    int flips = 0;
    int ended = PlayFramesCounting(copy, p, sol.Frames, flips);
    if (ended != static_cast<int>(sol.Frames.size())) {
        Solution failed;
        failed.Result = Outcome::Unsolved;
        failed.States = sol.States;
        failed.Why = "the way found did not play back to the exit (a fault in lairs-check)";
        return failed;
    }
    sol.Result = Outcome::Solved;
    sol.CountedFrames = static_cast<int>(sol.Frames.size()) - flips;
    sol.Moves = static_cast<int>(keys(sol.Frames));
    return sol;
}

} // namespace levelcheck
