/*
 * Reads a level file the way the game does, notes what is odd in it, and searches each level for
 * the fewest keys that bring the player next to an exit. CheckLevelFile drives this: it carries
 * one row buffer, one map and one player from level to level, because short rows, unset cells and
 * a missing start all inherit from what came before. Solve runs a Search over compact states and
 * plays the result back by the plain rules. The formatting, pass and tape functions then work from
 * the finished Report alone.
 */
#include "check/check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "data/game_state.h"
#include "data/level_loader.h"
#include "platform/textfile.h"

namespace fs = std::filesystem;

namespace levelcheck {

namespace {

constexpr CallSite CheckSite = {0, 0};
// 300 seconds of 101 counted frames make 30300. CheckLevelFile warns about a way that takes this
// many or more.
constexpr int CountdownFrames = 300 * 101; // 4:59 runs out on the 300th counted second
constexpr char StillKey = '5';             // a key that moves nothing
// Stands in a way's string for a frame without a new key, in which the key left by a page flip
// plays again. It counts as a frame but not as a move, so it must differ from StillKey and the
// keys in Steps.
constexpr char RepeatFrame = '+';

// ---------------------------------------------------------------------------------------------
// Words for the author.

std::string CodeName(uint8_t code) {
    switch (code) {
    case Empty:
        return "Empty (0)";
    case Wall:
        return "Wall (1)";
    case Lair:
        return "Lair (3)";
    case Exit:
        return "Exit (4)";
    case Block:
        return "Block (5)";
    case ZombieCell:
        return "zombie cell (6)";
    case OpenLair:
        return "open lair (7)";
    default:
        return "code " + std::to_string(code);
    }
}

// Blank and control characters get words, as they would not show between quotes. The unsigned copy
// makes a byte such as 200 print as 200 where a signed char would give a negative number.
std::string CharName(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if (c == ' ') return "a blank";
    if (c == '\t') return "a tab";
    if (c == '\n') return "a line feed";
    if (c == '\0') return "a zero byte";
    if (b >= 33 && b < 127) return std::string("\"") + c + "\"";
    return "byte " + std::to_string(b);
}

// Escapes the quote and the backslash, and writes bytes outside 32..126 in hex, so a zero byte
// from a never filled buffer column comes out as \x00 and the text stays on one line.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 32 || b >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What cells keep when the level writes nothing there.
std::string KeptCells(const Map& before, int row, int col, int colTo, bool firstLevel) {
    // Looks at the map as it was before this level was loaded. A run of equal cells is named once;
    // a mixed run is shown as digits, so codes 1, 1, 0 give "110". The % 10 holds it to one
    // character a cell.
    if (firstLevel) return "Empty (0), as no level comes before";
    uint8_t first = before.At(col, row);
    bool same = true;
    std::string digits;
    for (int c = col; c <= colTo; ++c) {
        same = same && before.At(c, row) == first;
        digits += static_cast<char>('0' + before.At(c, row) % 10);
    }
    return same ? CodeName(first) : "\"" + digits + "\"";
}

// '2' is left out on purpose: it moves the player and does not write a code, so callers that
// accept it test for it on their own.
bool IsCellChar(char c) {
    return c == '0' || c == '1' || c == '3' || c == '4' || c == '5' || c == '6' || c == '7';
}

// Gives OutsideMap for a position off the map, so callers can ask about any neighbour without a
// bounds test of their own.
uint8_t CodeAt(const Map& map, Position p) {
    return InMap(p.Col, p.Row) ? map.At(p.Col, p.Row) : OutsideMap;
}

bool Walkable(uint8_t code) {
    return code == Empty || code == ZombieCell;
}

// Columns count from 1, so with pages 16 wide column 16 gives 15 / 16 = 0 and column 17 gives 16 /
// 16 = 1: a step between them is a page flip.
bool SamePage(Position a, Position b) {
    return (a.Col - 1) / PageColumns == (b.Col - 1) / PageColumns &&
           (a.Row - 1) / PageRows == (b.Row - 1) / PageRows;
}

// A direction is known by its index in Steps, and a pending key by that index plus 1, so that 0
// can mean no key. Changing the order changes both numbers throughout the search.
struct Step {
    char Key;
    int DCol, DRow;
};
// The order the game tries them in: down, up, left, right.
constexpr Step Steps[4] = {{'2', 0, 1}, {'8', 0, -1}, {'4', -1, 0}, {'6', 1, 0}};

// ---------------------------------------------------------------------------------------------
// The file's lines as the game's reader splits them, each in full.

struct RawFile {
    // Lines, LineStarts and LoneLf run parallel, one entry a line. Positions in LoneLf count from
    // 0 at the line's start, not at the file's.
    std::string Bytes;
    size_t ContentEnd = 0;                   // where the readable content ends
    bool Stopped = false;                    // a byte 26 ended it
    std::vector<std::string> Lines;          // the readable content's lines, line ends taken off
    std::vector<size_t> LineStarts;          // byte offsets
    std::vector<std::vector<size_t>> LoneLf; // per line: positions of line feeds without CR
};

// Cuts at carriage returns, each with the line feed that may follow it, and stops at the first
// byte 26. A line feed without a carriage return stays inside its line. Content that closes with a
// line end gives no extra empty line: "ab", CR, LF is one line, and with "cd" after it two.
void SplitLines(RawFile& raw) {
    const std::string& b = raw.Bytes;
    size_t stop = b.find('\x1A');
    raw.Stopped = stop != std::string::npos;
    raw.ContentEnd = raw.Stopped ? stop : b.size();
    size_t i = 0;
    while (i < raw.ContentEnd) {
        size_t start = i;
        std::vector<size_t> lf;
        while (i < raw.ContentEnd && b[i] != '\r') {
            if (b[i] == '\n') lf.push_back(i - start);
            ++i;
        }
        raw.Lines.push_back(b.substr(start, i - start));
        raw.LineStarts.push_back(start);
        raw.LoneLf.push_back(std::move(lf));
        if (i < raw.ContentEnd) {
            ++i; // the CR
            if (i < raw.ContentEnd && b[i] == '\n') ++i;
        }
    }
}

// The regular-file test comes first, so a folder or a device is turned down without being opened.
bool ReadableFile(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    return static_cast<bool>(in);
}

// The game reads its three picture files into the same line buffer before the first level; a
// short row of the first level shows what they left there.
void SeedFromPictures(const fs::path& dir, LineText& buffer) {
    struct Picture {
        const char* Name;
        int Lines;
    };
    // The order is part of the result, since a later file overwrites what an earlier one left. The
    // line counts are 20 a picture: 5, 6 and 12 pictures.
    const Picture pictures[] = {{"OUT_TEXT.txt", 100}, {"picture.txt", 120}, {"actor.txt", 240}};
    for (const Picture& pic : pictures) {
        fs::path p = dir / pic.Name;
        if (!ReadableFile(p)) return; // the game would stop here; the levels are never read
        TextFile file;
        OpenTextFile(file, p.string().c_str(), CheckSite);
        for (int j = 0; j < pic.Lines; ++j) ReadLine(file, buffer, CheckSite);
        CloseTextFile(file, CheckSite);
    }
}

// ---------------------------------------------------------------------------------------------
// The level as the game loads it.

// The loader's rules over the taken characters. The start's own cell becomes Empty and its page
// is the one shown first; without a start the player stays where he was.
void LoadTaken(const Level& level, Map& map, Position& player) {
    // Map and player come in holding the level before and are changed in place. A character that
    // is neither a cell code nor '2' leaves its cell alone.
    bool started = false;
    for (int j = 1; j <= Rows; ++j)
        for (int i = 1; i <= Columns; ++i) {
            char c = level.Taken[j - 1][i - 1];
            if (IsCellChar(c))
                map.At(i, j) = static_cast<uint8_t>(c - '0');
            else if (c == '2') {
                started = true;
                player = {i, j};
            }
        }
    // Runs after the scan, when player is the last start read. The cells of earlier starts are not
    // written and keep what the level before had there.
    if (started) map.At(player.Col, player.Row) = Empty;
}

struct RowRead {
    std::string Raw; // the whole line; empty for a row read after the content ended
    bool PastEnd = false;
    int Reach = 0; // how far rows of this file had filled the line buffer before this one
};

void NameFindings(Level& level, const std::vector<size_t>& loneLf) {
    // The zeros say that the finding has no line, row or column of its own and concerns the level
    // as a whole.
    auto warn = [&](std::string text) { level.Findings.push_back({false, 0, 0, 0, 0, 0, text}); };
    const std::string& name = level.Name;
    if (!loneLf.empty())
        level.Findings.push_back({true, 0, 0, 0, 0, 0,
                                  "the name line holds a line feed without a carriage return: "
                                  "the game reads on to the next carriage return as one line"});
    if (name.empty()) warn("the name is empty: the intro screen stays black");
    if (name.size() > static_cast<size_t>(LineLimit))
        warn("the name is " + std::to_string(name.size()) +
             " characters long (the game shows the first 60)");
    // Drops blanks and tabs and lowers the case, so "END ." becomes "end.". The true terminator
    // ended the reading loop before this call, so a match here is a near miss.
    std::string folded;
    for (char c : name)
        if (c != ' ' && c != '\t') folded += static_cast<char>(std::tolower(c));
    if (folded == "end.")
        warn("the name reads almost like the terminator \"End.\", but is a level to the game");
    // A name of 60 digits from 0 to 7 suggests that the block before lacked a row and the reading
    // slipped by one line.
    if (name.size() == static_cast<size_t>(Columns) &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '7'; }))
        warn("the name looks like a row of the map: is the block before it a row short?");
}

// Compares three things for each row: the raw line, the 60 characters the game took from the
// buffer, and how far earlier rows had filled that buffer. It must run before the level is loaded
// into the map, as before supplies the codes that unset cells keep.
void RowFindings(Level& level, const std::vector<RowRead>& rows,
                 const std::vector<std::vector<size_t>>& loneLf, const Map& before,
                 bool firstLevel) {
    // A run of one column is passed as col = colTo and stored with ColTo 0, the form in which
    // FormatFinding writes a single column.
    auto add = [&](bool error, int row, int col, int colTo, std::string text) {
        level.Findings.push_back({error, 0, row, 0, col, colTo == col ? 0 : colTo, text});
    };
    for (int j = 1; j <= Rows; ++j) {
        // One finding covers the first missing row and the rest of the block, so the loop ends
        // there.
        const RowRead& r = rows[j - 1];
        if (r.PastEnd) {
            std::string text = j == 1 ? "the file ends before the block's first row"
                                      : "the file ends after row " + std::to_string(j - 1);
            text += ": the game reads rows " + std::to_string(j) + "..40 as empty lines, each ";
            text += "repeating what the line buffer holds";
            level.Findings.push_back({true, 0, j, Rows, 0, 0, text});
            break;
        }
    }
    for (int j = 1; j <= Rows; ++j) {
        const RowRead& r = rows[j - 1];
        const auto& taken = level.Taken[j - 1];
        int len = r.PastEnd ? 0 : static_cast<int>(r.Raw.size());
        int own = std::min(len, Columns); // columns that this row's own characters fill
        if (!r.PastEnd) {
            // The rows still due count this one: "End." in place of row 38 of 40 means 3 rows
            // short, 38, 39 and 40.
            if (r.Raw == "End.")
                add(true, j, 0, 0,
                    "\"End.\" stands where row " + std::to_string(j) + " is due: the block is " +
                        Plural(Rows + 1 - j, "row", "rows") +
                        " short, and the game reads the terminator as a row");
            else if (len > Columns)
                add(true, j, Columns + 1, 0,
                    "row is " + std::to_string(len) +
                        " characters long (the game uses the first 60)");
            else if (len < Columns) {
                std::string held(taken.begin() + len, taken.end());
                std::string text =
                    "row is " + std::to_string(len) + " characters long (for " +
                    (len + 1 == Columns ? "column 60"
                                        : "columns " + std::to_string(len + 1) + "..60") +
                    " the game takes what the line buffer still holds: " + Quoted(held);
                // Positions no row of this file has reached hold what the picture files
                // left there, or nothing.
                size_t fresh = static_cast<size_t>(std::max(r.Reach, len));
                if (fresh < static_cast<size_t>(Columns)) {
                    bool none = std::all_of(taken.begin() + static_cast<long>(fresh), taken.end(),
                                            [](char c) { return c == '\0'; });
                    text += none ? (r.Reach > len ? ", partly never filled by any line"
                                                  : ", never filled by any line")
                                 : ", left there by the picture files read before the levels";
                }
                add(true, j, len + 1, 0, text + ")");
            }
            for (size_t p : loneLf[j - 1])
                add(true, j, static_cast<int>(p) + 1, 0,
                    "a line feed without a carriage return: the game reads it as a character "
                    "and takes the next line as part of this row");
        }
        // Characters that stand for no cell, in runs of the same character.
        for (int i = 1; i <= Columns;) {
            char c = taken[i - 1];
            if (IsCellChar(c) || c == '2') {
                ++i;
                continue;
            }
            // A run also ends where the row's own characters end, because the two sides get
            // different findings: an error for what the row itself says, a warning for what the
            // buffer carried over. Index to in the loop condition is column to + 1.
            bool fromRow = i <= own;
            int to = i;
            while (to < Columns && taken[to] == c && (to + 1 <= own) == fromRow) ++to;
            std::string kept = KeptCells(before, j, i, to, firstLevel);
            if (fromRow) {
                // Line feeds were reported from loneLf above, so they are passed over here.
                if (c != '\n')
                    add(true, j, i, to,
                        CharName(c) + " stands for no cell, so the game leaves " +
                            (to > i ? "the cells as they were: " : "the cell as it was: ") + kept);
            } else {
                add(false, j, i, to,
                    std::string(to > i ? "the cells carry" : "the cell carries") +
                        " over from the level before, as the line buffer holds " + CharName(c) +
                        " there: " + kept);
            }
            i = to + 1;
        }
    }
}

// Works on the taken characters and not on the raw lines, so a start or lair that a short row
// repeats from the buffer counts as it does in the game.
void StartFindings(Level& level) {
    std::vector<Position> starts;
    std::vector<Position> lairs;
    for (int j = 1; j <= Rows; ++j)
        for (int i = 1; i <= Columns; ++i) {
            char c = level.Taken[j - 1][i - 1];
            if (c == '2') starts.push_back({i, j});
            if (c == '3') lairs.push_back({i, j});
        }
    if (lairs.size() > static_cast<size_t>(MaxZombies)) {
        // Index MaxZombies is the first lair beyond the limit, the 17th in reading order.
        Position p = lairs[MaxZombies];
        level.Findings.push_back({true, 0, p.Row, 0, p.Col, 0,
                                  "lair 17 of " + std::to_string(lairs.size()) +
                                      ": a level holds at most 16 lairs, and the game gives no "
                                      "zombie to the 17th and later ones"});
    }
    if (starts.empty()) {
        level.Findings.push_back(
            {true, 0, 0, 0, 0, 0,
             "no start (\"2\"): the player starts where the level before left him"});
        return;
    }
    Position last = starts.back();
    // Written as k + 1 < size so that the last start, the one that counts, is left out.
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        level.Findings.push_back({true, 0, starts[k].Row, 0, starts[k].Col, 0,
                                  "another start: the game uses the last one, at row " +
                                      std::to_string(last.Row) + ", column " +
                                      std::to_string(last.Col)});
    if (last.Col > PageColumns || last.Row > PageRows)
        level.Findings.push_back({true, 0, last.Row, 0, last.Col, 0,
                                  "the start lies outside the first page (columns 1..16, rows "
                                  "1..10); the game opens on the page that holds it"});
}

// The outer ring: open cells let the player walk along the edge; blocks and lairs there sit
// where a push or a zombie step would leave the map.
void RingFindings(Level& level) {
    // Reads level.Loaded, so the caller must have loaded the level and stored the map first.
    // Carried-over cells are thus judged like written ones.
    const Map& m = level.Loaded;
    // Sorts a ring cell into 0 nothing to say, 1 open, 2 block, 3 lair. Neighbours of one kind are
    // later joined into one finding.
    auto kindOf = [&](int col, int row) -> int {
        uint8_t c = m.At(col, row);
        if (Walkable(c)) return 1;
        if (c == Block) return 2;
        if (c == Lair) return 3;
        return 0;
    };
    auto text = [&](int kind, uint8_t code, bool many) -> std::string {
        if (kind == 1)
            return std::string("the outer ring is open here (") + CodeName(code) +
                   "): nothing stops the player at the map's edge";
        if (kind == 2) return many ? "blocks on the map's edge" : "a block on the map's edge";
        return many ? "lairs on the map's edge: their zombies start at the edge"
                    : "a lair on the map's edge: its zombie starts at the edge";
    };
    for (int row : {1, Rows})
        for (int i = 1; i <= Columns;) {
            int kind = kindOf(i, row);
            int to = i;
            // Open cells join only with the same code, because their text names it; blocks and
            // lairs need no such test.
            while (to < Columns && kindOf(to + 1, row) == kind &&
                   (kind != 1 || m.At(to + 1, row) == m.At(i, row)))
                ++to;
            if (kind)
                level.Findings.push_back(
                    {false, 0, row, 0, i, to == i ? 0 : to, text(kind, m.At(i, row), to > i)});
            i = to + 1;
        }
    // The side columns run from row 2 to the last but one, as the corners were covered with the
    // top and bottom rows.
    for (int col : {1, Columns})
        for (int j = 2; j < Rows;) {
            int kind = kindOf(col, j);
            int to = j;
            while (to < Rows - 1 && kindOf(col, to + 1) == kind &&
                   (kind != 1 || m.At(col, to + 1) == m.At(col, j)))
                ++to;
            if (kind)
                level.Findings.push_back(
                    {false, 0, j, to == j ? 0 : to, col, 0, text(kind, m.At(col, j), to > j)});
            j = to + 1;
        }
}

// ---------------------------------------------------------------------------------------------
// The search.

constexpr int CellCount = Columns * Rows;
// One value with three uses: no node or block set, no way in an estimate, and no bound on the keys
// in Run.
constexpr uint32_t NoNode = std::numeric_limits<uint32_t>::max();
constexpr size_t MaxBlockBytes = size_t{512} << 20;

// Row by row from 0: column 1 of row 1 is 0, and column 60 of row 40 is 39 * 60 + 59 = 2399. That
// fits the 12 bits a node key keeps for it.
int Index(int col, int row) {
    return (row - 1) * Columns + (col - 1);
}

// Spreads near-equal keys over the whole range. IdTable takes its slot from the low bits alone,
// and raw node keys that share a position and a pending key would agree there.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Open addressing over ids; the caller keeps the keys and says when two are the same.
class IdTable {
  public:
    // The size must stay a power of two, since the slot is found by masking with size - 1. Grow
    // doubles it and so keeps this.
    IdTable() : slots(1 << 16) {}
    // Starts at the slot the hash names and walks on until the id is found or an empty slot shows
    // it is absent. The loop ends because Insert keeps at least half of the slots empty. The short
    // hash is compared first to spare most calls of same.
    template <class Same> uint32_t Find(uint64_t hash, Same same) const {
        size_t mask = slots.size() - 1;
        for (size_t k = hash & mask;; k = (k + 1) & mask) {
            const Slot& s = slots[k];
            if (s.Id == NoNode) return NoNode;
            if (s.Hash == static_cast<uint32_t>(hash) && same(s.Id)) return s.Id;
        }
    }
    // Does not look for an equal entry, so callers add an id after Find has returned NoNode. The
    // table doubles before it would be more than half full: with 65536 slots, at the 32769th
    // entry.
    void Insert(uint64_t hash, uint32_t id) {
        if (2 * (count + 1) > slots.size()) Grow();
        Put({id, static_cast<uint32_t>(hash)});
        ++count;
    }

  private:
    struct Slot {
        // NoNode marks an empty slot, so it can never be inserted as an id.
        uint32_t Id = NoNode;
        uint32_t Hash = 0;
    };
    void Put(Slot s) {
        size_t mask = slots.size() - 1;
        size_t k = s.Hash & mask;
        while (slots[k].Id != NoNode) k = (k + 1) & mask;
        slots[k] = s;
    }
    // A new mask sends entries to other slots, so each one is put in again from its stored hash;
    // the callers' keys are not needed.
    void Grow() {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& s : old)
            if (s.Id != NoNode) Put(s);
    }
    std::vector<Slot> slots;
    size_t count = 0;
};

// The rules of a frame over a compact state: the position, the blocks that can move (a sorted
// list of cells, kept once per distinct set) and the key a page flip left in FrameKey.
class Search {
  public:
    // Keeps a reference to the map, not a copy, so the map must outlive the search and stay as it
    // is meanwhile.
    Search(const Map& map, Position start) : map(map), start(start) { Prepare(); }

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
    Pass Run(int gWeight, int hWeight, uint32_t below, int64_t maxStates, double seconds);
    // No way at all leads to an exit, whatever happens to the blocks.
    bool Hopeless() const { return Estimate(startNode) == NoNode; }

  private:
    // One state of the search. Parent leads back towards the start, which has NoNode, and Dist is
    // the number of keys typed so far. Both may be replaced later when a shorter way to the same
    // state turns up.
    struct Node {
        uint64_t Key; // block set << 15 | position << 3 | the key a page flip left (0 none)
        uint32_t Parent;
        uint32_t Dist;
    };
    struct Moved {
        int Pos;
        // The frame ended early at a page change: no exit test was made, and the key stays for the
        // next frame.
        bool Flipped;
        int From = -1, To = -1; // the block pushed
    };

    void Prepare();
    void PrepareEstimates();
    Moved Frame(int pos, int dir) const;
    bool Occupied(int i) const { return (occupied[i >> 6] >> (i & 63)) & 1; }
    void SetOccupied(uint32_t config, bool on);
    uint32_t InternConfig(const std::vector<uint16_t>& blocks);
    // The pointer goes stale as soon as configs grows, so Run copies the cells out before it calls
    // InternConfig.
    const uint16_t* Config(uint32_t id) const { return &configs[size_t{id} * blockCount]; }
    bool OpenAt(int col, int row) const { return InMap(col, row) && open[Index(col, row)]; }
    uint32_t Estimate(int node) const { return estimate[static_cast<size_t>(node)]; }

    const Map& map;
    Position start;
    int startNode = 0;
    std::array<uint8_t, CellCount> open{}; // a player may stand and a block may go here
    std::array<uint8_t, CellCount> exitNear{};
    std::array<uint8_t, CellCount> blockMayReach{};
    // For each position * 5 + pending key: the fewest keys to an exit when blocks were
    // wherever they would help most; never more than the real number (NoNode: no way).
    std::vector<uint32_t> estimate;
    size_t blockCount = 0;
    std::vector<uint16_t> initialBlocks;
    // The block sets back to back, blockCount cells each, so set 3 with 10 blocks begins at entry
    // 30.
    std::vector<uint16_t> configs;
    IdTable configIndex;
    // One bit a cell for the block set at hand. Frame reads it, and Run must switch it to the
    // right set before asking.
    std::array<uint64_t, (CellCount + 63) / 64> occupied{};
};

// Turns the map into the tables the search reads. The steps build on each other: open cells, then
// frozen blocks, then the cells blocks may reach, then the block count and the first set, and the
// estimates last, as they read all the cell tables.
void Search::Prepare() {
    std::vector<int> blocks;
    for (int j = 1; j <= Rows; ++j)
        for (int i = 1; i <= Columns; ++i) {
            uint8_t c = map.At(i, j);
            // A block's cell counts as open because the block may leave it. Whether one stands
            // there now is a matter for the occupied bits.
            open[Index(i, j)] = Walkable(c) || c == Block;
            // Can be worked out once for the whole search, as pushes move blocks between open
            // cells and never touch an exit.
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
            // A push needs both sides of the block: one for the player to stand on, the other for
            // the block to go to. So one closed side rules out the whole axis.
            bool vertical = OpenAt(col, row - 1) && OpenAt(col, row + 1);
            bool horizontal = OpenAt(col - 1, row) && OpenAt(col + 1, row);
            if (!vertical && !horizontal) {
                // Closing the cell is what makes the block a wall, and it can take an axis from a
                // neighbour already looked at, hence another round after any change.
                open[b] = 0;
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
        for (const Step& s : Steps) {
            int tc = col + s.DCol, tr = row + s.DRow;
            // The same two-sided test as above: room for the player behind the block and an open
            // cell ahead of it. Other blocks are ignored, so the result may be too large but not
            // too small.
            if (OpenAt(col - s.DCol, row - s.DRow) && OpenAt(tc, tr) &&
                !blockMayReach[Index(tc, tr)]) {
                blockMayReach[Index(tc, tr)] = 1;
                todo.push_back(Index(tc, tr));
            }
        }
    }
    // The count must be set before InternConfig, which divides by it. The scan went through the
    // cells in index order, so the first set is already sorted, and it gets id 0, the id Run gives
    // its start node.
    blockCount = initialBlocks.size();
    InternConfig(initialBlocks);
    // Five slots a position, one for each pending key from 0 to 4; the start has none pending.
    startNode = InMap(start.Col, start.Row) ? Index(start.Col, start.Row) * 5 : 0;
    PrepareEstimates();
}

// The estimates come from a looser game: a key may carry the player one cell on, or two
// where a block could stand on the second with room beyond it, or leave him where he is. Every
// real frame is one of these, so the fewest keys there never exceed the real fewest.
void Search::PrepareEstimates() {
    constexpr int Goal = CellCount * 5;
    // The edges are stored backwards, from the state reached to the state left, because the
    // distances are counted from the goal.
    std::vector<std::vector<std::pair<int, uint8_t>>> into(Goal + 1); // (from, cost)
    auto target = [&](Position p, bool flipped, int dir) {
        // Tested before the exit: a frame cut short by a page flip does not end the level, even
        // beside an exit.
        if (flipped) return Index(p.Col, p.Row) * 5 + dir + 1;
        if (exitNear[Index(p.Col, p.Row)]) return Goal;
        return Index(p.Col, p.Row) * 5;
    };
    for (int i = 1; i <= Columns; ++i)
        for (int j = 1; j <= Rows; ++j) {
            if (!open[Index(i, j)]) continue;
            Position p{i, j};
            for (int pending = 0; pending <= 4; ++pending) {
                int from = Index(i, j) * 5 + pending;
                auto edge = [&](int to, uint8_t cost) { into[to].push_back({from, cost}); };
                edge(target(p, false, 0), 1); // a key that moves nothing
                for (int d = 0; d < 4; ++d) {
                    // Playing the pending key again costs nothing, as no new key is typed; any
                    // other direction costs one.
                    uint8_t cost = pending == d + 1 ? 0 : 1;
                    const Step& s = Steps[d];
                    // The move may be blocked by a block the looser game does not see, so staying
                    // in place is always among the results.
                    edge(target(p, false, 0), cost);
                    Position q{i + s.DCol, j + s.DRow};
                    if (!OpenAt(q.Col, q.Row)) continue;
                    bool flip = !SamePage(p, q);
                    edge(target(q, flip, d), cost);
                    Position r{q.Col + s.DCol, q.Row + s.DRow};
                    // A frame can take a step and then push, two cells in all. That needs a first
                    // step without a flip, a cell beyond it that a block may reach, and an open
                    // cell for the block to go to.
                    if (!flip && OpenAt(r.Col, r.Row) && blockMayReach[Index(r.Col, r.Row)] &&
                        OpenAt(r.Col + s.DCol, r.Row + s.DRow))
                        edge(target(r, !SamePage(q, r), d), cost);
                }
            }
        }
    estimate.assign(Goal + 1, NoNode);
    estimate[Goal] = 0;
    // With costs of 0 and 1 alone, a double-ended queue serves for a shortest-way search: free
    // edges go to the front, others to the back, so states come out in order of distance.
    std::deque<int> queue{Goal};
    while (!queue.empty()) {
        int v = queue.front();
        queue.pop_front();
        for (auto [u, cost] : into[v]) {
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

// Gives equal sets the same id and stores a set when it is new. The cells must be sorted, or one
// arrangement would get several ids. NoNode says the memory bound is reached, and Run then stops.
uint32_t Search::InternConfig(const std::vector<uint16_t>& blocks) {
    if (blockCount == 0) return 0; // no block moves: one set for the whole search
    uint64_t hash = blocks.size();
    for (uint16_t b : blocks) hash = Mix(hash ^ b);
    uint32_t found = configIndex.Find(
        hash, [&](uint32_t id) { return std::equal(blocks.begin(), blocks.end(), Config(id)); });
    if (found != NoNode) return found;
    if (configs.size() * sizeof(uint16_t) > MaxBlockBytes) return NoNode;
    // The number of sets stored so far, taken before the new one is appended.
    uint32_t id = static_cast<uint32_t>(configs.size() / blockCount);
    configs.insert(configs.end(), blocks.begin(), blocks.end());
    configIndex.Insert(hash, id);
    return id;
}

void Search::SetOccupied(uint32_t config, bool on) {
    if (blockCount == 0) return;
    const uint16_t* b = Config(config);
    for (size_t k = 0; k < blockCount; ++k) {
        uint64_t bit = uint64_t{1} << (b[k] & 63);
        if (on)
            occupied[b[k] >> 6] |= bit;
        else
            occupied[b[k] >> 6] &= ~bit;
    }
}

// One frame's movement with the key of direction dir (-1: a key that moves nothing).
Search::Moved Search::Frame(int pos, int dir) const {
    // Needs the occupied bits of the state's own block set. It changes nothing itself: the caller
    // learns the new position, whether the page flipped and which block moved.
    if (dir < 0) return {pos, false};
    const Step& s = Steps[dir];
    Position p{pos % Columns + 1, pos / Columns + 1};
    auto free = [&](Position q) { return OpenAt(q.Col, q.Row) && !Occupied(Index(q.Col, q.Row)); };
    Position n{p.Col + s.DCol, p.Row + s.DRow};
    // First a plain step, then a possible push from the new place. With the player in column 5 and
    // a block in column 7, key 6 steps to 6, pushes the block to 8 and leaves the player in 7.
    if (free(n)) {
        Position before = p;
        p = n;
        // A flip ends the frame here, before any push.
        if (!SamePage(before, p)) return {Index(p.Col, p.Row), true};
    }
    n = {p.Col + s.DCol, p.Row + s.DRow};
    Position beyond{p.Col + 2 * s.DCol, p.Row + 2 * s.DRow};
    if (InMap(n.Col, n.Row) && Occupied(Index(n.Col, n.Row)) && free(beyond)) {
        Position before = p;
        p = n;
        // The block has moved even when this step flips the page, so both facts are returned
        // together.
        return {Index(p.Col, p.Row), !SamePage(before, p), Index(n.Col, n.Row),
                Index(beyond.Col, beyond.Row)};
    }
    return {Index(p.Col, p.Row), false};
}

Search::Pass Search::Run(int gWeight, int hWeight, uint32_t below, int64_t maxStates,
                         double seconds) {
    // With equal weights the first total that reaches the best way proves it the fewest. Otherwise
    // the first way found ends the pass.
    bool exact = gWeight == hWeight;
    Pass pass;
    std::vector<Node> nodes;
    std::vector<char> actions;
    IdTable nodeIndex;
    auto addNode = [&](uint64_t key, uint32_t parent, uint32_t dist, char action) {
        nodes.push_back({key, parent, dist});
        actions.push_back(action);
        nodeIndex.Insert(Mix(key), static_cast<uint32_t>(nodes.size() - 1));
        return static_cast<uint32_t>(nodes.size() - 1);
    };
    // Block set 0 and no pending key leave the position as the one part of the key to fill in. The
    // action 0 is a filler that the way never includes.
    addNode(static_cast<uint64_t>(startNode / 5) << 3, NoNode, 0, 0);

    // Buckets by estimated total; the last in is taken first, so that ties go deep.
    struct Entry {
        uint32_t Node, Dist;
    };
    std::vector<std::vector<Entry>> buckets(1);
    buckets[0].push_back({0, 0});
    // Starting at below means that only a way with fewer keys is ever recorded. bestParent stays
    // NoNode until that happens, which is how the end of the pass tells success.
    uint32_t best = below, bestParent = NoNode;
    char bestAction = 0;
    auto began = std::chrono::steady_clock::now();
    occupied.fill(0); // the blocks of the set shown last, none yet
    uint32_t shownConfig = NoNode;
    std::vector<uint16_t> moved;
    int64_t pops = 0;
    bool stopped = false, done = false;

    for (size_t f = 0; f < buckets.size() && !stopped && !done;) {
        if (buckets[f].empty()) {
            ++f;
            continue;
        }
        // In equal-weight passes, a bucket's number is keys plus estimate, and the estimate never
        // exceeds the truth. With a best of 12 keys and weight 1, the search can stop at bucket
        // 12.
        if (exact && best != NoNode && f >= size_t{best} * static_cast<size_t>(gWeight))
            break; // nothing shorter is left
        Entry e = buckets[f].back();
        buckets[f].pop_back();
        uint32_t u = e.Node, du = e.Dist;
        // The state was reached with fewer keys after this entry was filed; the newer entry does
        // the work.
        if (du != nodes[u].Dist) continue;
        // The clock is looked at once in 256 states, as asking each time would cost more than it
        // tells.
        if ((++pops & 255) == 0) {
            std::chrono::duration<double> spent = std::chrono::steady_clock::now() - began;
            if (spent.count() > seconds) {
                stopped = true;
                char buf[64];
                std::snprintf(buf, sizeof buf, "gave up after %.0f s", spent.count());
                pass.Why = buf;
                break;
            }
        }
        // Takes the key apart as it was packed: 3 bits for the pending key, 12 for the position,
        // the rest for the block set.
        uint64_t key = nodes[u].Key;
        uint32_t config = static_cast<uint32_t>(key >> 15);
        int pos = static_cast<int>((key >> 3) & 0xFFF);
        int pending = static_cast<int>(key & 7);
        // Neighbouring states often share a set, so the bits change only when it differs. The old
        // set is cleared first: done the other way round, cells common to both would end up empty.
        if (config != shownConfig) {
            if (shownConfig != NoNode) SetOccupied(shownConfig, false);
            SetOccupied(config, true);
            shownConfig = config;
        }
        struct Try {
            char Key;
            int Dir, Cost;
        };
        // Room for the largest case: the pending key again, four directions and the key that moves
        // nothing.
        Try tries[6];
        int n = 0;
        // After a page flip the frame key stays: a frame with no key plays it again, for free.
        if (pending) tries[n++] = {RepeatFrame, pending - 1, 0};
        for (int d = 0; d < 4; ++d) tries[n++] = {Steps[d].Key, d, 1};
        tries[n++] = {StillKey, -1, 1};
        for (int t = 0; t < n && !stopped && !done; ++t) {
            Moved m = Frame(pos, tries[t].Dir);
            uint32_t dist = du + static_cast<uint32_t>(tries[t].Cost);
            // The level ends here, so the way is recorded without making a node for it.
            if (!m.Flipped && exitNear[m.Pos]) {
                if (dist < best) {
                    best = dist;
                    bestParent = u;
                    bestAction = tries[t].Key;
                }
                if (!exact) done = true; // any shorter way will do
                continue;
            }
            int pendingNext = m.Flipped ? tries[t].Dir + 1 : 0;
            uint32_t h = Estimate(m.Pos * 5 + pendingNext);
            // Drops states from which no exit can be reached, and those that could at best equal
            // the best way. The estimate is never too high, so no shorter way is lost.
            if (h == NoNode || (best != NoNode && dist + h >= best)) continue;
            uint32_t nextConfig = config;
            if (m.From >= 0) {
                const uint16_t* b = Config(config);
                moved.assign(b, b + blockCount);
                auto it = std::find(moved.begin(), moved.end(), static_cast<uint16_t>(m.From));
                if (it == moved.end()) { // the cells shown disagree with the set: a fault
                    stopped = true;
                    pass.Why = "gave up: a fault in lairs-check's block sets";
                    break;
                }
                *it = static_cast<uint16_t>(m.To);
                // Moving one block can upset the order, and InternConfig finds equal sets only
                // when both are sorted.
                std::sort(moved.begin(), moved.end());
                nextConfig = InternConfig(moved);
                if (nextConfig == NoNode) {
                    stopped = true;
                    pass.Why = "gave up: the block positions filled 512 MB";
                    break;
                }
            }
            // Set 2, position 61 and pending key 1 give 65536 + 488 + 1 = 66025.
            uint64_t nextKey = static_cast<uint64_t>(nextConfig) << 15 |
                               static_cast<uint64_t>(m.Pos) << 3 |
                               static_cast<uint64_t>(pendingNext);
            uint32_t v =
                nodeIndex.Find(Mix(nextKey), [&](uint32_t id) { return nodes[id].Key == nextKey; });
            if (v == NoNode) {
                if (static_cast<int64_t>(nodes.size()) >= maxStates) {
                    stopped = true;
                    pass.Why = "gave up after " + std::to_string(nodes.size()) + " states";
                    break;
                }
                v = addNode(nextKey, u, dist, tries[t].Key);
            } else if (dist < nodes[v].Dist) {
                // A known state reached with fewer keys gets the new count, parent and action, and
                // is filed again below. Its old entry stays in its bucket and is skipped there by
                // the Dist test.
                nodes[v].Dist = dist;
                nodes[v].Parent = u;
                actions[v] = tries[t].Key;
            } else {
                continue;
            }
            size_t fv = size_t{dist} * static_cast<size_t>(gWeight) +
                        size_t{h} * static_cast<size_t>(hWeight);
            // The loop runs to buckets.size(), so growing the list here also lengthens the search.
            if (fv >= buckets.size()) buckets.resize(fv + 1);
            buckets[fv].push_back({v, dist});
            if (fv < f) f = fv; // a heavier estimate may step back
        }
    }
    pass.States = static_cast<int64_t>(nodes.size());
    pass.Complete = !stopped;
    // A way found before a bound stopped the pass still counts as Found, with Complete false.
    if (bestParent == NoNode) {
        pass.Result = stopped ? End::Stopped : End::Exhausted;
        return pass;
    }
    // Collected from the exit backwards: the last key first, then the action that led to each
    // parent. The start has no action of its own, so the walk ends before it, and the string is
    // turned round.
    std::string frames(1, bestAction);
    for (uint32_t v = bestParent; nodes[v].Parent != NoNode; v = nodes[v].Parent)
        frames += actions[v];
    std::reverse(frames.begin(), frames.end());
    pass.Result = End::Found;
    pass.Frames = frames;
    return pass;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames played by the plain rules on the map itself.

namespace {

// Moves the player and blocks on the map itself, without the search's tables, so that it can serve
// as a check on them. Returns the number, from 1, of the frame that ends beside an exit, or -1 if
// none does. Frames after that one are not played.
int PlayFramesCounting(Map& map, Position& player, const std::string& frames, int& flips) {
    char frameKey = ' ';
    flips = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // A '+' leaves frameKey as it is: the key kept from a page flip, or a blank if the frame
        // before ran to its end.
        if (frames[i] != RepeatFrame) frameKey = frames[i];
        bool flipped = false;
        for (const Step& s : Steps) {
            if (frameKey != s.Key) continue;
            Position n{player.Col + s.DCol, player.Row + s.DRow};
            if (Walkable(CodeAt(map, n))) {
                Position before = player;
                player = n;
                flipped = !SamePage(before, player);
            }
            if (flipped) break;
            // Taken from the player's place after the step, so that one frame can step and then
            // push.
            n = {player.Col + s.DCol, player.Row + s.DRow};
            Position beyond{player.Col + 2 * s.DCol, player.Row + 2 * s.DRow};
            if (CodeAt(map, n) == Block && Walkable(CodeAt(map, beyond))) {
                map.At(n.Col, n.Row) = Empty;
                map.At(beyond.Col, beyond.Row) = Block;
                Position before = player;
                player = n;
                flipped = !SamePage(before, player);
            }
            // One key has one direction, so the remaining steps need no look.
            break;
        }
        if (flipped) {
            ++flips; // the frame ends early; the key stays for the next one
            continue;
        }
        // Reached only in frames without a flip, the same rule the search follows.
        if (ExitNear(map, player)) return static_cast<int>(i + 1);
        frameKey = ' ';
    }
    return -1;
}

std::string LevelTitle(const Level& level) {
    return "level " + std::to_string(level.Number) + " " +
           Quoted(level.Name.substr(0, static_cast<size_t>(LineLimit)));
}

// A to of 0 or equal to from gives the single form: "row 4", against "rows 4..7".
std::string Range(const char* one, const char* many, int from, int to) {
    if (to > from)
        return std::string(many) + " " + std::to_string(from) + ".." + std::to_string(to);
    return std::string(one) + " " + std::to_string(from);
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool ExitNear(const Map& map, Position p) {
    // Looks at the cell itself and its eight neighbours, diagonals included. CodeAt keeps this
    // valid at the map's edge and for a player outside it.
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (CodeAt(map, {p.Col + dc, p.Row + dr}) == Exit) return true;
    return false;
}

int PlayFrames(Map& map, Position& player, const std::string& frames) {
    int flips = 0;
    return PlayFramesCounting(map, player, frames, flips);
}

// Settles the plain cases first, then runs the passes and plays the result back. Unsolvable means
// proved to have no way, while Unsolved means that a bound or a failed check left the question
// open. Why says which in both cases.
Solution Solve(const Map& map, Position start, const SolveLimits& limits) {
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
    // Saves building the search tables for a map where no key could help.
    bool anyExit = false;
    for (int i = 1; i <= Columns; ++i)
        for (int j = 1; j <= Rows; ++j) anyExit = anyExit || map.At(i, j) == Exit;
    if (!anyExit) {
        sol.Result = Outcome::Unsolvable;
        sol.Why = "the map has no exit";
        return sol;
    }
    // One clock for all passes, so limits.Seconds bounds them together and not each alone.
    auto began = std::chrono::steady_clock::now();
    auto secondsLeft = [&] {
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - began;
        return limits.Seconds - spent.count();
    };
    // Counts typed keys, the measure the search works in: "66+2" is four frames but three keys.
    auto keys = [](const std::string& frames) {
        return static_cast<uint32_t>(
            std::count_if(frames.begin(), frames.end(), [](char c) { return c != RepeatFrame; }));
    };
    Search search(map, start);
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
    // The estimate weighs 3, 2, 1.5 and at last 1 times as much as the keys already typed.
    const Weights passes[] = {{1, 3}, {1, 2}, {2, 3}, {1, 1}};
    bool found = false;
    for (const Weights& w : passes) {
        bool last = w.G == w.H;
        // With a limit of 60 seconds the three early passes get at most 10 each, so about 30
        // remain for the exact one.
        double seconds = last ? secondsLeft() : std::min(secondsLeft(), limits.Seconds / 6);
        // The best way so far becomes the bound, so a later pass either finds a shorter one or
        // shows there is none.
        Search::Pass pass =
            search.Run(w.G, w.H, found ? keys(sol.Frames) : NoNode, limits.MaxStates, seconds);
        sol.States += pass.States;
        if (pass.Result == Search::End::Found) {
            sol.Frames = pass.Frames;
            found = true;
            // An early pass ends at the first way it meets, so its result proves nothing about
            // fewer keys.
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
        if (pass.Result == Search::End::Stopped) sol.Why = pass.Why;
        // A pass that found nothing ends the search: either no shorter way exists, or a bound
        // stopped it and the best way so far is kept.
        if (pass.Result != Search::End::Found || last) break;
    }
    if (!found) {
        sol.Result = Outcome::Unsolved;
        return sol;
    }
    // Played again by the plain rules, the way must end at its last frame and not before.
    Map copy = map;
    // Copies of map and start are played on, as the caller's own must stay untouched.
    Position p = start;
    int flips = 0;
    int ended = PlayFramesCounting(copy, p, sol.Frames, flips);
    // A way that ends early is refused like one that never ends, since its frame and move counts
    // would be wrong.
    if (ended != static_cast<int>(sol.Frames.size())) {
        Solution failed;
        failed.Result = Outcome::Unsolved;
        failed.States = sol.States;
        failed.Why = "the way found did not play back to the exit (a fault in lairs-check)";
        return failed;
    }
    sol.Result = Outcome::Solved;
    // Frames cut short by a page flip are taken off: 50 frames with 2 flips leave 48.
    sol.CountedFrames = static_cast<int>(sol.Frames.size()) - flips;
    sol.Moves = static_cast<int>(keys(sol.Frames));
    return sol;
}

// Goes through the file twice side by side: with the game's reader for what the game sees, and as
// raw lines for what the author wrote. Levels are handled strictly in file order, because each one
// starts from the map and player the one before left.
Report CheckLevelFile(const std::string& path, const CheckOptions& options) {
    Report report;
    report.Path = path;
    auto fileError = [&](int line, std::string text) {
        report.FileFindings.push_back({true, line, 0, 0, 0, 0, std::move(text)});
    };
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        report.Readable = false;
        fileError(0, "is a directory, not a level file");
        return report;
    }
    RawFile raw;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            report.Readable = false;
            fileError(0, std::string("cannot be read: ") + std::strerror(errno));
            return report;
        }
        raw.Bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    SplitLines(raw);
    std::string content = raw.Bytes.substr(0, raw.ContentEnd);
    // Checked before the reading starts, as such a file would come out as one endless name line
    // and bury the author in findings that follow from it.
    if (content.find('\n') != std::string::npos && content.find('\r') == std::string::npos) {
        fileError(1, "the lines end with line feeds alone: the game needs a carriage return "
                     "before each, and reads this whole file as one line");
        return report;
    }

    // Two buffers, so that a level's name does not overwrite the characters that short rows pick
    // up.
    LineText rowBuffer, nameBuffer;
    // Must come before the first row is read; the seed shows in the short rows of the first level.
    SeedFromPictures(fs::path(path).parent_path(), rowBuffer);
    TextFile file;
    OpenTextFile(file, path.c_str(), CheckSite);
    size_t consumed = 0; // lines of the readable content the reader has taken
    // Reads as the game reads; raw is the whole line, pastEnd a read after the content ended.
    auto read = [&](LineText& into, std::string& line, bool& pastEnd) {
        // Asked before the read, which may itself use up the last of the content.
        pastEnd = ContentEnded(file);
        ReadLine(file, into, CheckSite);
        line.clear();
        if (pastEnd) return;
        // consumed moves on with each real read and not after the end, which keeps the raw lines
        // in step with the game's reader.
        if (consumed < raw.Lines.size()) line = raw.Lines[consumed];
        ++consumed;
    };

    Map world;
    Position player;
    int reach = 0;
    bool terminated = false;
    std::vector<int> lineLevel; // for each line read: its level, 0 for the terminator
    for (;;) {
        if (ContentEnded(file)) {
            std::string text = "the file ends without the line \"End.\"";
            text +=
                report.Levels.empty() ? "" : " after level " + std::to_string(report.Levels.size());
            text += " (the game ends the levels here as it would at \"End.\")";
            fileError(static_cast<int>(consumed) + 1, text);
            break;
        }
        Level level;
        bool pastEnd = false;
        size_t nameLine = consumed;
        read(nameBuffer, level.Name, pastEnd);
        if (IsLevelTerminator(nameBuffer)) {
            terminated = true;
            break;
        }
        level.Number = static_cast<int>(report.Levels.size()) + 1;
        level.Line = static_cast<int>(nameLine) + 1;
        std::vector<RowRead> rows(Rows);
        std::vector<std::vector<size_t>> rowLf(Rows);
        for (int j = 0; j < Rows; ++j) {
            size_t lineNo = consumed;
            // Noted before the read, because RowFindings needs to know how far the earlier rows
            // alone had filled the buffer.
            rows[j].Reach = reach;
            read(rowBuffer, rows[j].Raw, rows[j].PastEnd);
            if (!rows[j].PastEnd && lineNo < raw.LoneLf.size()) rowLf[j] = raw.LoneLf[lineNo];
            reach = std::max(reach, static_cast<int>(rowBuffer.Length));
            // Takes all 60 columns whatever the line's length, old characters included, as the
            // game does.
            std::copy(rowBuffer.Chars, rowBuffer.Chars + Columns, level.Taken[j].begin());
        }
        // Loading overwrites world, and RowFindings has to name the codes that unset cells keep.
        Map before = world;
        NameFindings(level,
                     nameLine < raw.LoneLf.size() ? raw.LoneLf[nameLine] : std::vector<size_t>{});
        RowFindings(level, rows, rowLf, before, level.Number == 1);
        StartFindings(level);
        // From here on world and player are this level's own. The ring findings, the exit test and
        // the solver below depend on it.
        LoadTaken(level, world, player);
        level.Loaded = world;
        level.Start = player;
        RingFindings(level);
        level.EndsAtOnce = ExitNear(world, player);
        if (level.EndsAtOnce)
            level.Findings.push_back(
                {false, 0, 0, 0, 0, 0, "an exit is next to the start: the level ends at once"});
        // With one level asked for, the others are still read and checked, as their cells and rows
        // carry over, but their result stays NotTried.
        if (options.OnlyLevel == 0 || options.OnlyLevel == level.Number) {
            level.Result = Solve(world, player, options.Limits);
            if (level.Result.Result == Outcome::Solved) {
                // Leaves world and player as the solved level ends, with blocks pushed and the
                // player at the exit, since the next level inherits both. A level without a
                // solution hands on its starting state.
                PlayFrames(world, player, level.Result.Frames);
                if (level.Result.CountedFrames >= CountdownFrames)
                    level.Findings.push_back(
                        {false, 0, 0, 0, 0, 0,
                         "the way takes " + std::to_string(level.Result.CountedFrames) +
                             " counted frames: the countdown runs out after " +
                             std::to_string(CountdownFrames) +
                             " and the zombies, which the solver leaves out, come out"});
            }
        }
        // Top to bottom, left to right; what concerns the whole level first.
        std::stable_sort(level.Findings.begin(), level.Findings.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
                         });
        report.Levels.push_back(std::move(level));
    }
    CloseTextFile(file, CheckSite);

    if (terminated && consumed < raw.Lines.size()) {
        size_t unread = raw.Lines.size() - consumed;
        // Empty lines after the terminator are passed over in silence; one line with text in it is
        // enough for a warning.
        bool blank = std::all_of(raw.Lines.begin() + static_cast<long>(consumed), raw.Lines.end(),
                                 [](const std::string& l) { return l.empty(); });
        if (!blank)
            report.FileFindings.push_back({false, static_cast<int>(consumed) + 1, 0, 0, 0, 0,
                                           Plural(static_cast<int>(unread), "line", "lines") +
                                               " after \"End.\" the game never reads"});
    }
    // The + 1 steps over the byte 26 itself, so a file that has it as its very last byte gets no
    // finding.
    if (raw.Stopped && raw.ContentEnd + 1 < raw.Bytes.size()) {
        size_t line = raw.Lines.empty() ? 1 : raw.Lines.size();
        if (!raw.Lines.empty() && raw.LineStarts.back() + raw.Lines.back().size() < raw.ContentEnd)
            ++line; // the byte 26 opens a line of its own
        fileError(static_cast<int>(line),
                  "byte 26 ends the file for the game: the " +
                      std::to_string(raw.Bytes.size() - raw.ContentEnd - 1) +
                      " bytes after it are never read");
    }
    return report;
}

// Puts the severity first, then the level or the file, the place and the text. A null level means
// a finding about the file. Places with value 0 are left out, so row 4, columns 5..9 reads ": row
// 4, columns 5..9".
std::string FormatFinding(const Level* level, const Finding& f) {
    std::string out = f.Error ? "error: " : "warning: ";
    std::vector<std::string> where;
    if (f.Line) where.push_back("line " + std::to_string(f.Line));
    if (f.Row) where.push_back(Range("row", "rows", f.Row, f.RowTo));
    if (f.Col) where.push_back(Range("column", "columns", f.Col, f.ColTo));
    out += level ? LevelTitle(*level) : "the file";
    // The address comparison picks out the first place, which follows a colon; the others follow a
    // comma.
    for (const std::string& w : where) out += (&w == &where.front() ? ": " : ", ") + w;
    return out + ": " + f.Text;
}

// Writes each level's findings and then its result, next the findings on the file, and last one
// line of totals. An unreadable file gets its reason alone, without totals.
std::string FormatReport(const Report& report) {
    std::ostringstream out;
    int errors = 0, warnings = 0;
    int solved = 0, unsolved = 0, unsolvable = 0;
    auto count = [&](const Finding& f) { ++(f.Error ? errors : warnings); };
    if (!report.Readable) {
        for (const Finding& f : report.FileFindings) out << report.Path << ": " << f.Text << "\n";
        return out.str();
    }
    for (const Level& level : report.Levels) {
        for (const Finding& f : level.Findings) {
            out << FormatFinding(&level, f) << "\n";
            count(f);
        }
        const Solution& s = level.Result;
        out << LevelTitle(level) << ": ";
        switch (s.Result) {
        case Outcome::NotTried:
            out << "not solved (only one level was asked for)\n";
            // Inside the switch, continue goes on with the next level. This result enters none of
            // the three counters.
            continue;
        case Outcome::Solved:
            ++solved;
            out << "solved in " << Plural(s.Moves, "move", "moves") << " ("
                << Plural(static_cast<int>(s.Frames.size()), "frame", "frames") << ")";
            if (!s.ProvedFewest) out << ", maybe not the fewest (the search stopped at its bound)";
            out << "\n  keys: " << s.Frames << "\n";
            continue;
        case Outcome::Unsolved:
            ++unsolved;
            out << "unsolved: " << s.Why << "\n";
            continue;
        case Outcome::Unsolvable:
            ++unsolvable;
            out << "unsolvable: " << s.Why << "\n";
            continue;
        }
    }
    for (const Finding& f : report.FileFindings) {
        out << FormatFinding(nullptr, f) << "\n";
        count(f);
    }
    out << report.Path << ": " << Plural(static_cast<int>(report.Levels.size()), "level", "levels")
        << ", " << Plural(errors, "error", "errors") << ", "
        << Plural(warnings, "warning", "warnings");
    out << "; " << solved << " solved";
    // The last two counts are shown when they are not zero; the solved count always is.
    if (unsolved) out << ", " << unsolved << " unsolved";
    if (unsolvable) out << ", " << unsolvable << " unsolvable";
    out << "\n";
    return out.str();
}

// Errors fail a file and warnings do not. A level left unsolved by a bound fails just like a
// proved unsolvable one, while a level that was not tried passes.
bool ReportPasses(const Report& report) {
    if (!report.Readable) return false;
    for (const Finding& f : report.FileFindings)
        if (f.Error) return false;
    for (const Level& level : report.Levels) {
        for (const Finding& f : level.Findings)
            if (f.Error) return false;
        if (level.Result.Result != Outcome::Solved && level.Result.Result != Outcome::NotTried)
            return false;
    }
    return true;
}

// Each frame gives a "frames 1" line, and a typed key comes before its own: "6+" becomes type 6,
// frames 1, frames 1.
std::string TapeSteps(const std::string& frames) {
    std::string out;
    for (char c : frames) {
        if (c != RepeatFrame) out += std::string("type ") + c + "\n";
        out += "frames 1\n";
    }
    return out;
}

// Builds the body first, because the head states the total number of frames. onlyLevel 0 plays
// every level in turn. On failure the tape is empty and error holds the reason.
std::string SolutionTape(const Report& report, int onlyLevel, std::string& error) {
    error.clear();
    int count = static_cast<int>(report.Levels.size());
    if (onlyLevel < 0 || onlyLevel > count) {
        error = "the file has " + Plural(count, "level", "levels");
        return "";
    }
    int64_t frames = 0;
    std::string body;
    auto comment = [](const Level& level, const std::string& what) {
        std::string title = LevelTitle(level);
        for (char& c : title)
            if (c == '\n' || c == '\r') c = ' ';
        return "# " + title + ": " + what + "\n";
    };
    for (const Level& level : report.Levels) {
        // Levels after the one asked for are not needed, so they may lack a solution.
        if (onlyLevel && level.Number > onlyLevel) break;
        if (onlyLevel && level.Number < onlyLevel) {
            // The skip word, typed once the intro waits; its first letter ends the wait. A
            // level whose start is next to an exit ends by itself in its first frame.
            if (level.EndsAtOnce) {
                body += comment(level, "ends at once") + "wait\ntype 5\nframes 1\n";
                // This sum must match the "frames" lines written into the body, here 1 and below
                // 5, or the head would state a wrong total.
                frames += 1;
            } else {
                body += comment(level, "skipped") + "wait\ntype jumpy\nframes 5\n";
                frames += 5;
            }
            continue;
        }
        const Solution& s = level.Result;
        // One level without a solution fails the tape, as those after it could not be reached.
        if (s.Result != Outcome::Solved) {
            error = LevelTitle(level) + " has no solution";
            return "";
        }
        body += comment(level, Plural(s.Moves, "move", "moves")) + "wait\n" + TapeSteps(s.Frames);
        frames += static_cast<int64_t>(s.Frames.size());
    }
    std::string head = "# Written by lairs-check for " + report.Path + ": ";
    head += onlyLevel ? "level " + std::to_string(onlyLevel) + " played, the ones before skipped"
                      : "every level played in turn";
    // A path may hold a line break, which would end the comment early and leave the rest to be
    // read as a tape step.
    for (char& c : head)
        if (c == '\n' || c == '\r') c = ' ';
    head += "\n# frames: " + std::to_string(frames) + "\ntype 1\n";
    // After the last level of the file comes the end screen, otherwise the next level's intro;
    // both tails wait once more.
    bool last = onlyLevel == 0 || onlyLevel == count;
    std::string tail = last ? "# the end screen\nwait\n" : "# the next level's intro\nwait\n";
    return head + body + tail;
}

} // namespace levelcheck
