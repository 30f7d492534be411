// lairs-check: what it reports about malformed level files, the fewest keys its solver finds,
// and that its solution tapes play the real game to the end.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

#include "check/check.h"
#include "check/internal.h"
#include "data/game_state.h"
#include "generated_levels.h"
#include "support.h"

namespace lc = levelcheck;
namespace fs = std::filesystem;

namespace {

// A closed level with its start at (3, 3) and an exit at (10, 3).
LevelMap Plain() {
    // The default LevelMap brings its own outer ring of walls; LevelMap(false) leaves it open. Set
    // returns the map itself, so tests chain further cells onto Plain() and overwrite its start or
    // exit with another character.
    LevelMap m;
    m.Set(3, 3, '2').Set(10, 3, '4');
    return m;
}

// Writes the bytes as the level file of the game directory and checks that very file, so a later
// dir.Run plays exactly what the report is about. The next call with the same directory puts its
// own bytes in the place of these.
lc::Report Check(const GameDir& dir, const std::string& bytes, lc::CheckOptions options = {}) {
    dir.Write("Chars/levels.txt", bytes);
    return lc::CheckLevelFile(dir.Path() + "/Chars/levels.txt", options);
}

// Splits the report as a user reads it, so that a test can ask for a text within one line and
// never match across two.
std::vector<std::string> ReportLines(const lc::Report& report) {
    std::vector<std::string> lines;
    std::istringstream in(lc::FormatReport(report));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Joins blocks of lines into a level file. A block is the name at index 0 and rows 1 to 40 at
// indices 1 to 40, so b[5] is row 5; tests damage such a block before it comes here. With
// terminator false the "End." line is left out.
std::string Blocks(const std::vector<std::vector<std::string>>& blocks, bool terminator = true) {
    std::vector<std::string> lines;
    for (const auto& b : blocks) lines.insert(lines.end(), b.begin(), b.end());
    if (terminator) lines.push_back("End.");
    return CrLf(lines);
}

// A corridor along row `row` from column 2 to column `last`, walls above and below it.
LevelMap Corridor(int row, int last) {
    // The walls run one column past `last`, so the closing wall at (last + 1, row) has no gap at
    // its corners; on the left the outer ring closes column 1. Corridor(5, 30) walls rows 4 and 6
    // over columns 2 to 31, and (31, 5). Tests then put an exit into one of those walls by a later
    // Set.
    LevelMap m;
    for (int c = 2; c <= last + 1; ++c) m.Set(c, row - 1, '1').Set(c, row + 1, '1');
    m.Set(last + 1, row, '1');
    return m;
}

// The reference case: with nothing wrong there is no finding on the file or on a level, and both
// levels are solved, which together make the report pass.
TEST(CheckFile, AWellFormedFileHasNothingToReport) {
    GameDir dir;
    lc::Report r = Check(dir, LevelFile({Plain().Block("One"), Plain().Block("Two")}));
    ASSERT_EQ(r.Levels.size(), 2u);
    EXPECT_TRUE(r.FileFindings.empty());
    for (const lc::Level& level : r.Levels) {
        EXPECT_TRUE(level.Findings.empty()) << lc::FormatReport(r);
        EXPECT_EQ(level.Result.Result, lc::Outcome::Solved);
    }
    EXPECT_TRUE(lc::ReportPasses(r));
    EXPECT_EQ(r.Levels[1].Line, 42);
    EXPECT_EQ(r.Levels[1].Name, "Two");
}

// Runs a table of damaged files. Each case lists texts that must turn up, each within a single
// line of the report; further findings are allowed, as one fault in a file often causes several.
TEST(CheckFile, ReportsWhatTheGameWouldTakeSilently) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> expected; // each a part of one line of the report
    };
    std::vector<Case> cases;
    {
        auto third = Plain().Block("The long hall");
        // Index 12 is row 12, since the name holds index 0. One more character makes the row 61
        // long, and the finding points at column 61, the first one past the 60 in use.
        third[12] += "0";
        cases.push_back(
            {"an over-long row",
             Blocks({Plain().Block("One"), Plain().Block("Two"), third}),
             {"error: level 3 \"The long hall\": row 12, column 61: row is 61 characters long "
              "(the game uses the first 60)"}});
    }
    {
        auto b = Plain().Block("One");
        // The line buffer still holds row 4 when row 5 is read, so columns 46 to 60 take row 4's
        // last 15 characters: 14 zeros and the "1" of the outer ring.
        b[5].resize(45);
        cases.push_back({"a short row takes the rest from the line buffer",
                         Blocks({b}),
                         {"error: level 1 \"One\": row 5, column 46: row is 45 characters long "
                          "(for columns 46..60 the game takes what the line buffer still holds: "
                          "\"000000000000001\")"}});
    }
    {
        auto b = Plain().Block("One");
        // No row comes before row 1, so the buffer holds what the picture files left. That reaches
        // to column 20; from column 21 on there are zero bytes, which stand for no cell, and the
        // cells stay as they were.
        b[1].resize(10);
        cases.push_back(
            {"a short first row shows what the picture files left",
             Blocks({b}),
             {"row 1, column 11: row is 10 characters long",
              "left there by the picture files read before the levels)",
              "warning: level 1 \"One\": row 1, columns 21..60: the cells carry over from the "
              "level before, as the line buffer holds a zero byte there: Empty (0), as no level "
              "comes before"}});
    }
    // "8" changes nothing in the map, so (20, 7) in level 2 still holds the wall that level 1 put
    // there. The report has to name that inherited cell, which it can do only by carrying the map
    // from level to level.
    cases.push_back(
        {"a character for no cell keeps the level before's cell",
         Blocks({Plain().Set(20, 7, '1').Block("One"), Plain().Set(20, 7, '8').Block("Two")}),
         {"error: level 2 \"Two\": row 7, column 20: \"8\" stands for no cell, so the "
          "game leaves the cell as it was: Wall (1)"}});
    // Three blanks side by side make one finding with a range of columns, not three. As this is
    // the first level, the cells they leave alone are Empty.
    cases.push_back({"a run of blanks",
                     Blocks({Plain().Set(12, 7, ' ').Set(13, 7, ' ').Set(14, 7, ' ').Block("One")}),
                     {"error: level 1 \"One\": row 7, columns 12..14: a blank stands for no cell, "
                      "so the game leaves the cells as they were: Empty (0), as no level comes "
                      "before"}});
    {
        // Row 7 is cut to 45 characters, so its column 50 repeats the "8" from row 6 through the
        // line buffer. Row 6 gets the error, as the character stands in the file there; row 7 gets
        // a warning for the cell carried over.
        LevelMap m = Plain();
        m.Set(50, 6, '8');
        auto b = m.Block("One");
        b[7].resize(45);
        cases.push_back({"a cell carried over through the line buffer",
                         Blocks({b}),
                         {"error: level 1 \"One\": row 6, column 50: \"8\" stands for no cell",
                          "warning: level 1 \"One\": row 7, column 50: the cell carries over from "
                          "the level before, as the line buffer holds \"8\" there"}});
    }
    // Without a "2" the player keeps his position from the level before. Here no level comes
    // before, so he has no place on the map and the solver has nothing to start from.
    cases.push_back({"no start",
                     Blocks({Plain().Set(3, 3, '0').Block("One")}),
                     {"error: level 1 \"One\": no start (\"2\"): the player starts where the level "
                      "before left him",
                      "level 1 \"One\": unsolvable: the player stands outside the map"}});
    // Plain's own start is cleared first, which leaves exactly two. The later one in reading order
    // wins, so the finding sits on (9, 8) and refers back to the one at row 3.
    cases.push_back({"two starts: the later one is pointed at",
                     Blocks({Plain().Set(3, 3, '0').Set(4, 3, '2').Set(9, 8, '2').Block("One")}),
                     {"error: level 1 \"One\": row 8, column 9: another start after the one at "
                      "row 3, column 4: the game uses the last one, this one"}});
    // Reading goes row by row, so the start at row 2 comes first although (3, 3) lies further
    // left. Each later start gets its own error: the middle one points on to row 8, and the last
    // one says that it is the one used.
    cases.push_back({"three starts",
                     Blocks({Plain().Set(4, 2, '2').Set(9, 8, '2').Block("One")}),
                     {"error: level 1 \"One\": row 3, column 3: another start after the one at "
                      "row 2, column 4: the game uses the last one, at row 8, column 9",
                      "error: level 1 \"One\": row 8, column 9: another start after the one at "
                      "row 2, column 4: the game uses the last one, this one"}});
    // Column 20 is past 16 and row 12 is past 10, so the start is off the first page both ways.
    // The level is solved all the same: the exit at column 25 ends it from column 24, four steps
    // away.
    cases.push_back(
        {"a start outside the first page",
         Blocks({Plain().Set(3, 3, '0').Set(20, 12, '2').Set(25, 12, '4').Block("One")}),
         {"error: level 1 \"One\": row 12, column 20: the start lies outside the first "
          "page (columns 1..16, rows 1..10)",
          "level 1 \"One\": solved in 4 moves"}});
    {
        // Columns 10 to 26 hold 17 lairs, and the error points at the last of them, in column 26.
        LevelMap m = Plain();
        for (int c = 10; c <= 26; ++c) m.Set(c, 20, '3');
        cases.push_back({"seventeen lairs",
                         Blocks({m.Block("One")}),
                         {"error: level 1 \"One\": row 20, column 26: lair 17 of 17"}});
    }
    cases.push_back({"no terminator",
                     Blocks({Plain().Block("One")}, false),
                     {"error: the file: line 42: the file ends without the line \"End.\" after "
                      "level 1"}});
    {
        auto b = Plain().Block("One");
        // The line feed goes in after 30 characters, so it is character 31 of the row and makes it
        // 61 long. Both findings are expected: the stray line feed itself and the length it
        // causes.
        b[5] = b[5].substr(0, 30) + "\n" + b[5].substr(30);
        cases.push_back(
            {"a line feed alone inside a row",
             Blocks({b}),
             {"error: level 1 \"One\": row 5, column 31: a line feed without a carriage "
              "return: the game reads it as a character",
              "row 5, column 61: row is 61 characters long"}});
    }
    {
        auto b = Plain().Block("One");
        b[20] = b[20].substr(0, 10) + "\x1A" + b[20].substr(10);
        cases.push_back(
            {"a byte 26 inside the block",
             Blocks({b}),
             {"error: the file: line 21: byte 26 ends the file for the game: the ",
              "row 20, column 11: row is 10 characters long",
              "error: level 1 \"One\": rows 21..40: the file ends after row 20: the game "
              "reads rows 21..40 as empty lines",
              "the file ends without the line \"End.\" after level 1"}});
    }
    {
        // Without row 40 the reader takes "End." for that row and then finds no terminator. That
        // second error only follows from the first, so it is counted in the note and not listed.
        auto b = Plain().Block("One");
        b.pop_back();
        cases.push_back(
            {"a block a row short takes the terminator as its last row",
             Blocks({b}),
             {"error: level 1 \"One\": row 40: \"End.\" stands where row 40 is due: the "
              "block is 1 row short",
              "  from here on the game reads every line out of step, so 1 error and 0 warnings "
              "after this row are not listed: mend this first and check again"}});
        // With another block behind it, the name "Two" becomes row 40, three characters long, and
        // the first row of that block, 60 wall characters, becomes the name of level 2.
        cases.push_back({"and the next block's first row as its name",
                         Blocks({b, Plain().Block("Two")}),
                         {"error: level 1 \"One\": row 40, column 4: row is 3 characters long",
                          "warning: level 2 \"111111111111111111111111111111111111111111111111111"
                          "111111111\": the name looks like a row of the map"}});
    }
    cases.push_back({"a byte-order mark before the first name",
                     "\xEF\xBB\xBF" + Blocks({Plain().Block("One")}),
                     {"warning: the file: line 1: the file begins with a UTF-8 byte-order mark"}});
    // Neighbouring open cells are gathered into ranges. The top row takes the corners with it,
    // which is why the range in column 60 begins at row 2 and ends at row 39.
    cases.push_back({"an open outer ring",
                     Blocks({LevelMap(false).Set(3, 3, '2').Set(10, 3, '4').Block("One")}),
                     {"warning: level 1 \"One\": row 1, columns 1..60: the outer ring is open here "
                      "(Empty (0)): nothing stops the player at the map's edge",
                      "warning: level 1 \"One\": rows 2..39, column 60: the outer ring is open"}});
    // A block and a lair in the ring have warnings of their own. Zombie cells count as an opening,
    // and the two below each other in column 60 make one range of rows.
    cases.push_back({"a block, a lair and zombie cells on the edge",
                     Blocks({Plain()
                                 .Set(30, 1, '5')
                                 .Set(1, 20, '3')
                                 .Set(60, 7, '6')
                                 .Set(60, 8, '6')
                                 .Block("One")}),
                     {"warning: level 1 \"One\": row 1, column 30: a block on the map's edge",
                      "warning: level 1 \"One\": row 20, column 1: a lair on the map's edge",
                      "warning: level 1 \"One\": rows 7..8, column 60: the outer ring is open here "
                      "(zombie cell (6))"}});
    // The three names are empty, nearly the terminator ("end. " differs by a small letter and a
    // trailing blank, so it stays a name), and one character longer than the 60 shown.
    cases.push_back(
        {"names that mislead",
         Blocks({Plain().Block(""), Plain().Block("end. "), Plain().Block(std::string(61, 'x'))}),
         {"warning: level 1 \"\": the name is empty",
          "warning: level 2 \"end. \": the name reads almost like the terminator",
          "warning: level 3 \"" + std::string(60, 'x') +
              "\": the name is 61 characters long (the game shows the first 60)"}});
    cases.push_back({"lines after the terminator",
                     Blocks({Plain().Block("One")}) + CrLf({"Two", "more"}),
                     {"warning: the file: line 43: 2 lines after \"End.\" the game never reads"}});
    // (4, 4) touches (3, 3) at a corner, and that is enough to end the level. It still takes a
    // move and a frame, so the solver reports 1 and not 0.
    cases.push_back({"an exit next to the start",
                     Blocks({Plain().Set(4, 4, '4').Block("One")}),
                     {"warning: level 1 \"One\": an exit is next to the start: the level ends at "
                      "once",
                      "level 1 \"One\": solved in 1 move (1 frame)"}});
    // The file is put together by hand here, since Blocks would give its lines carriage returns.
    cases.push_back({"line feeds alone as line ends",
                     [] {
                         std::string s;
                         for (const std::string& l : Plain().Block("One")) s += l + "\n";
                         return s + "End.\n";
                     }(),
                     {"error: the file: line 1: the lines end with line feeds alone: the game "
                      "needs a carriage return before each, and reads this whole file as one "
                      "line"}});

    // One directory serves all cases, each overwriting the level file of the one before. A text
    // that is not found is shown with the whole report, so a failure can be read without running
    // the case again.
    GameDir dir;
    for (const Case& c : cases) {
        lc::Report r = Check(dir, c.file);
        std::vector<std::string> lines = ReportLines(r);
        std::string all = lc::FormatReport(r);
        for (const std::string& want : c.expected) {
            bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(want) != std::string::npos;
            });
            EXPECT_TRUE(found) << c.what << ": missing\n  " << want << "\nin\n" << all;
        }
        // A report that lists an error must not pass. A case with warnings alone is not held to
        // either outcome here.
        EXPECT_FALSE(lc::ReportPasses(r) && all.find("error:") != std::string::npos) << c.what;
    }
}

// A carriage return lost inside a block joins two rows into one line: every line after it is
// read one out of step (the next level's name as a row, its first row as the name), and what
// that causes is counted once, not listed letter by letter.
// The first page is columns 1..16 and rows 1..10, its last column and row included.
TEST(CheckFile, AStartOnTheFirstPagesLastColumnOrRowIsOnTheFirstPage) {
    // The corner (16, 10) and (16, 1) are still on the page; (17, 1) is one column past it and (1,
    // 11) one row past it, so an error of one in either bound shows up. Starts in row 1 or column
    // 1 replace a wall of the ring.
    const struct {
        int col, row;
        bool outside;
    } cases[] = {{16, 10, false}, {16, 1, false}, {17, 1, true}, {1, 11, true}};
    GameDir dir;
    // Only the finding about the start is looked at, so this test asks for findings alone.
    lc::CheckOptions findingsOnly;
    findingsOnly.FindingsOnly = true;
    for (const auto& c : cases) {
        LevelMap m;
        m.Set(c.col, c.row, '2').Set(30, 20, '4');
        lc::Report r = Check(dir, LevelFile({m.Block("One")}), findingsOnly);
        ASSERT_EQ(r.Levels.size(), 1u);
        bool flagged = false;
        for (const lc::Finding& f : r.Levels[0].Findings)
            flagged |= f.Text.find("outside the first page") != std::string::npos;
        EXPECT_EQ(flagged, c.outside) << "column " << c.col << ", row " << c.row;
    }
}

// Checks that a fault which puts the reader out of step is listed once with a note, while the
// findings it causes are still counted in the totals and still make the report fail.
TEST(CheckFile, AFindingThatShiftsTheReadingSumsUpWhatFollows) {
    auto one = Plain().Block("One");
    // Row 5 becomes 60 + 1 + 60 = 121 characters with the line feed at column 61, and the block is
    // left one line short. From then on each line is taken for the one before it, and level 2's
    // name is read as a row of the map.
    one[5] += "\n" + one[6];
    one.erase(one.begin() + 6);
    GameDir dir;
    lc::Report r =
        Check(dir, Blocks({one, Plain().Block("A name of many letters"), Plain().Block("Three")}));
    std::vector<std::string> lines = ReportLines(r);
    std::string all = lc::FormatReport(r);
    // Counts the lines that begin as a finding. The note on what is left out begins with two
    // blanks, so it does not count as one.
    int listed = 0;
    for (const std::string& l : lines)
        listed += l.rfind("error: ", 0) == 0 || l.rfind("warning: ", 0) == 0;
    EXPECT_EQ(listed, 2) << all; // the line feed, and the over-long row it makes
    EXPECT_NE(all.find("error: level 1 \"One\": row 5, column 61: a line feed without a carriage "
                       "return"),
              std::string::npos)
        << all;
    size_t note = all.find("  from here on the game reads every line out of step, so ");
    ASSERT_NE(note, std::string::npos) << all;
    EXPECT_NE(all.find(" after this row are not listed: mend this first and check again", note),
              std::string::npos);
    // The letters of "A name of many letters" are no cells; read as a row they would fill the
    // report with this text if they were listed.
    EXPECT_EQ(all.find("stands for no cell"), std::string::npos) << all;
    // The closing count still counts every finding.
    int errors = 0;
    // Adds up the errors held in the report itself, to compare them with the closing line. More
    // than 20 errors against two lines listed shows that they were held back and not dropped.
    for (const lc::Level& level : r.Levels)
        for (const lc::Finding& f : level.Findings) errors += f.Error;
    for (const lc::Finding& f : r.FileFindings) errors += f.Error;
    EXPECT_GT(errors, 20);
    EXPECT_NE(all.find(", " + std::to_string(errors) + " errors, "), std::string::npos) << all;
    EXPECT_FALSE(lc::ReportPasses(r));
}

// Past the first few findings of one kind, and levels unsolved for one reason, the report
// counts the rest in a line under the last one listed; the closing count still counts them all.
// A compact report keeps only what is listed, and its report reads the same.
TEST(CheckFile, FindingsOfOneKindAreSummedPastTheFirstFew) {
    auto shortRows = Plain().Block("Short");
    for (int row = 10; row < 20; ++row) shortRows[row].pop_back();
    std::vector<std::vector<std::string>> blocks = {shortRows};
    for (int k = 0; k < 7; ++k) blocks.push_back(LevelMap().Set(3, 3, '2').Block("Closed"));
    auto shifted = Plain().Block("One");
    shifted[5] += "\n" + shifted[6];
    shifted.erase(shifted.begin() + 6);
    GameDir dir;
    lc::Report r = Check(dir, Blocks(blocks));
    std::vector<std::string> lines = ReportLines(r);
    auto count = [&](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
    };
    std::string all = lc::FormatReport(r);
    EXPECT_EQ(count("row is 59 characters long"), lc::ListedAlike) << all;
    EXPECT_EQ(count(": unsolvable: the map has no exit"), lc::ListedAlike) << all;
    // The line a note stands under.
    auto above = [&](const std::string& note) {
        auto at = std::find(lines.begin(), lines.end(), note);
        return at == lines.end() || at == lines.begin() ? std::string() : *(at - 1);
    };
    EXPECT_NE(above("  6 more errors like this one follow, not listed").find("row 13, column 60"),
              std::string::npos)
        << all;
    EXPECT_NE(above("  3 more levels like this one follow, not listed")
                  .find("level 5 \"Closed\": unsolvable"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("8 levels, 10 errors, 0 warnings; 1 solved, 7 unsolvable"),
              std::string::npos)
        << all;

    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> blocks;
        int onlyLevel;
    } const cases[] = {
        {"alike findings and outcomes", blocks, 0},
        {"a level alone", blocks, 1},
        {"a shift", {shortRows, shifted, shortRows, Plain().Block("Three")}, 0},
        {"a shift in the level alone", {shortRows, shifted, shortRows}, 2},
    };
    for (const Case& c : cases) {
        lc::CheckOptions options, compact;
        options.OnlyLevel = compact.OnlyLevel = c.onlyLevel;
        compact.Compact = true;
        lc::Report whole = Check(dir, Blocks(c.blocks), options);
        lc::Report kept = Check(dir, Blocks(c.blocks), compact);
        EXPECT_EQ(lc::FormatReport(kept), lc::FormatReport(whole)) << c.what;
        EXPECT_EQ(lc::ReportPasses(kept), lc::ReportPasses(whole)) << c.what;
        std::string error;
        EXPECT_EQ(lc::SolutionTape(kept, c.onlyLevel, error),
                  lc::SolutionTape(whole, c.onlyLevel, error))
            << c.what;
        size_t findings = 0;
        for (const lc::Level& level : kept.Levels) {
            findings += level.Findings.size();
            EXPECT_TRUE(level.Taken.empty() && level.RowLengths.empty()) << c.what;
            EXPECT_EQ(level.Loaded.Get(), lc::Map{}) << c.what;
        }
        EXPECT_LE(findings, 3u * lc::ListedAlike) << c.what;
    }

    // Summed in each level, for a page that lists every level's findings: one finding under
    // the last one kept counts the others, and the closing count is the same.
    lc::CheckOptions summing;
    summing.SumInLevel = true;
    lc::Report summed = Check(dir, Blocks(blocks), summing);
    const std::vector<lc::Finding>& kept = summed.Levels[0].Findings;
    ASSERT_EQ(kept.size(), lc::ListedAlike + 1u) << lc::FormatReport(summed);
    EXPECT_EQ(kept.back().Count, 6);
    EXPECT_EQ(
        lc::FormatFinding(&summed.Levels[0], kept.back()),
        "error: level 1 \"Short\": rows 14..19: 6 more errors like the one above, not listed");
    EXPECT_NE(lc::FormatReport(summed).find("8 levels, 10 errors, 0 warnings"), std::string::npos);
}

TEST(CheckFile, AHugeLineIsReadThroughAFixedBufferAndItsLineFeedsSummedUp) {
    // A row of 200000 characters holding 50000 line feeds, and a name of a megabyte: the
    // reader keeps a few hundred bytes of each line, names the first eight line feeds and
    // counts the rest.
    auto one = Plain().Block(std::string(1 << 20, 'N'));
    // Each piece is four characters with its line feed second, so the row is 4 * 50000 = 200000
    // long with line feeds at columns 2, 6, 10 and so on. Eight are named one by one, which leaves
    // 50000 - 8 = 49992 for the summary.
    std::string row;
    for (int k = 0; k < 50000; ++k) row += "0\n01";
    one[3] = row;
    GameDir dir;
    lc::Report r = Check(dir, Blocks({one}));
    std::string all = lc::FormatReport(r);
    EXPECT_EQ(r.Levels.size(), 1u) << all.substr(0, 2000);
    // The name kept is cut at 256 bytes, while its full length is still counted and reported. The
    // same goes for the row below.
    EXPECT_EQ(r.Levels[0].Name.size(), 256u) << "a name of its first bytes";
    EXPECT_NE(all.find("the name is 1048576 characters long"), std::string::npos);
    EXPECT_NE(all.find("row 3: 49992 more line feeds without a carriage return in this row"),
              std::string::npos)
        << all.substr(0, 3000);
    EXPECT_NE(all.find("row 3, column 2: a line feed without a carriage return"),
              std::string::npos);
    // RowLengths counts from 0, so row 3 is at index 2, unlike in the block, where the name takes
    // index 0.
    EXPECT_EQ(r.Levels[0].RowLengths[2], 200000);
    EXPECT_LT(all.size(), 20000u) << "the report does not grow with the line";
}

// The checker's map is the game's at every level's start: the same rows, what the picture files
// left in the line buffer, carried-over cells, blocks moved in the level before, the start's
// own cell, and the start where the level before left the player when a block has none.
TEST(CheckFile, TheMapAsPlayBeginsIsTheGamesOwn) {
    // The first level leaves something behind for each thing the second one inherits: a pushed
    // block in row 5, a wall at (40, 20) and a block at (41, 20). Its exit replaces a corridor
    // wall at (12, 6).
    LevelMap one = Corridor(5, 30);
    one.Set(3, 5, '2').Set(5, 5, '5').Set(12, 6, '4').Set(40, 20, '1').Set(41, 20, '5');
    auto first = one.Block("One");
    first[1].resize(12); // the last sprite line fills columns 13..20 of row 1 with blocks
    LevelMap two;
    // "8", "9" and the blank stand for no cell, so these places show what the first level left.
    // The wall at (4, 4) is there for the third level, whose start lies on it.
    two.Set(20, 5, '8').Set(12, 5, '9').Set(40, 20, '9').Set(41, 20, ' ').Set(8, 7, '4');
    two.Set(4, 4, '1');
    auto second = two.Block("Two"); // with no start: the player stays where the first left him
    second[25].resize(30);          // the rest of row 25 comes from the line buffer
    LevelMap three;
    three.Set(4, 4, '2').Set(30, 30, '4'); // on the wall the level before left
    GameDir dir;
    // The picture line is 20 characters of "5", so after the 12 of row 1 columns 13 to 20 turn
    // into blocks. Nothing was written past column 20, so column 21 stays Empty, which the checks
    // below tell apart.
    dir.Write("Chars/actor.txt", CrLf(std::vector<std::string>(240, std::string(20, '5'))));
    lc::Report r = Check(dir, Blocks({first, second, three.Block("Three")}));
    ASSERT_EQ(r.Levels.size(), 3u);
    EXPECT_EQ(r.Levels[0].Loaded.At(13, 1), Block);
    EXPECT_EQ(r.Levels[0].Loaded.At(21, 1), Empty);
    EXPECT_EQ(r.Levels[1].Loaded.At(12, 5), Block); // pushed there in the first level
    EXPECT_EQ(r.Levels[1].Loaded.At(41, 20), Block);
    EXPECT_EQ(r.Levels[1].Loaded.At(40, 20), Wall);
    // The start's cell is Empty in the loaded map although a wall stood there in the level before:
    // the "2" does not leave the old cell in place.
    EXPECT_EQ(r.Levels[2].Loaded.At(4, 4), Empty);

    // The tape grows by one solved level each time round, and each run plays it from the
    // beginning. The added "wait" stops the game just as the next level has begun, before a move
    // could change its map.
    std::string tape = "type 1\n";
    for (const lc::Level& level : r.Levels) {
        RunResult run = dir.Run(tape + "wait\n", 100000);
        ASSERT_EQ(run.End, RunEnd::Tape);
        ASSERT_EQ(std::string(Game.LevelName.Chars, Game.LevelName.Length), level.Name);
        // Compares the whole map, not just the cells set above, so anything else that carries over
        // differently shows up with its place.
        for (int col = 1; col <= MapColumns; ++col)
            for (int row = 1; row <= MapRows; ++row)
                ASSERT_EQ(Cell(col, row), level.Loaded.At(col, row))
                    << level.Name << ": column " << col << ", row " << row;
        EXPECT_EQ(PlayerMapCol(), level.Start.Col) << level.Name;
        EXPECT_EQ(PlayerMapRow(), level.Start.Row) << level.Name;
        ASSERT_EQ(level.Result.Result, lc::Outcome::Solved) << level.Name;
        tape += "wait\n" + lc::TapeSteps(level.Result.Frames);
    }
    // Level 2 has no start, so this is where level 1's solution left the player. The exit at (12,
    // 6) touches (11, 5) at a corner and ends the level there, with the pushed block one cell
    // ahead at (12, 5).
    EXPECT_EQ(r.Levels[1].Start, (lc::Position{11, 5}));

    // And the whole tape plays all three to the end.
    std::string error;
    // Level number 0 asks for one tape through all levels. It comes back empty, with the reason in
    // `error`, when no such tape can be made.
    std::string all = lc::SolutionTape(r, 0, error);
    ASSERT_FALSE(all.empty()) << error;
    RunResult run = dir.Run(all, 100000);
    EXPECT_EQ(run.End, RunEnd::Tape);
    EXPECT_EQ(Game.GameComplete, 1);
    // After the last level the game has read on to the terminator, and its text stands where the
    // level's name was.
    EXPECT_EQ(std::string(Game.LevelName.Chars, Game.LevelName.Length), "End.");
}

// Each case is solved and, if it has a solution, played in the game as well, so that the solver's
// count of frames is held against the real rules and not just against this table.
TEST(Solver, FindsTheFewestKeysAsTheGamePlaysFrames) {
    // `moves` counts the keys pressed and `frames` the frames played. They differ by the frames
    // after a page flip in which the key repeats by itself, written "+" in the keys; "6" goes
    // right and "2" goes down.
    struct Case {
        const char* what;
        LevelMap map;
        lc::Outcome outcome;
        int moves, frames;
        std::string keys; // when only one way is the shortest
    };
    std::vector<Case> cases;
    // There are no diagonal steps: four to the right and four down lead from (3, 3) to (7, 7),
    // which touches the exit at a corner. Their order is free, so no keys are given.
    cases.push_back({"a diagonal exit ends the level one cell early",
                     LevelMap().Set(3, 3, '2').Set(8, 8, '4'), lc::Outcome::Solved, 8, 8, ""});
    // The first key takes the player from column 3 to 4, and on to 5 as he pushes the block to 6.
    // Six more keys bring him to column 11, which touches the exit at (12, 4): seven keys for
    // eight cells.
    cases.push_back({"walking onto a block's side pushes it in the same key",
                     Corridor(3, 20).Set(3, 3, '2').Set(5, 3, '5').Set(12, 4, '4'),
                     lc::Outcome::Solved, 7, 7, "6666666"});
    // The exit is reached from column 20, six cells on. The third key enters column 17, the next
    // page, and the repeat carries the player to 18, so five keys do it in six frames.
    cases.push_back({"a page flip repeats the key for free",
                     LevelMap().Set(14, 5, '2').Set(21, 5, '4'), lc::Outcome::Solved, 5, 6,
                     "666+66"});
    {
        // From (16, 5): to the right two page flips each carry the player a cell for free (the
        // second repeat runs into the wall); the way to the left is shorter but has none.
        LevelMap m;
        // Everything inside the ring is filled with wall and two ways are cut out: row 5 to the
        // right, and row 5 to the left, then down column 2. To the left it takes 14 + 3 = 17 keys
        // in 17 frames, to the right 16 keys in 18 frames. A search for the fewest frames would
        // pick the wrong way.
        for (int c = 2; c <= 59; ++c)
            for (int r = 2; r <= 39; ++r) m.Set(c, r, '1');
        for (int c = 2; c <= 33; ++c) m.Set(c, 5, '0');
        for (int r = 6; r <= 8; ++r) m.Set(2, r, '0');
        m.Set(16, 5, '2').Set(34, 6, '4').Set(1, 9, '4');
        cases.push_back({"two page flips make the longer way the one of fewer keys", m,
                         lc::Outcome::Solved, 16, 18, "6+666666666666666+"});
    }
    // Rows 9, 10 and 11 take three keys. Row 11 is on the next page, so the repeat gives row 12
    // for free, and one more key reaches row 13, next to the exit.
    cases.push_back({"a flip downwards, then walking on", LevelMap().Set(5, 8, '2').Set(5, 14, '4'),
                     lc::Outcome::Solved, 4, 5, "222+2"});
    // The first key covers columns 14 and 15 by walking up to the block and pushing it. Column 17
    // is on the next page, so the repeat pushes on to 18, and two more keys reach 20, beside the
    // exit.
    cases.push_back({"a push across the page border turns the page",
                     Corridor(5, 30).Set(13, 5, '2').Set(15, 5, '5').Set(21, 6, '4'),
                     lc::Outcome::Solved, 5, 6, "666+66"});
    // The block stands next to the player from the beginning, so no key gains a cell: six keys
    // take him from column 3 to 9, with the block ahead of him on the zombie cells up to column
    // 10.
    cases.push_back({"blocks go onto zombie cells, and the player over them",
                     Corridor(3, 10)
                         .Set(3, 3, '2')
                         .Set(4, 3, '5')
                         .Set(5, 3, '6')
                         .Set(6, 3, '6')
                         .Set(7, 3, '6')
                         .Set(8, 3, '6')
                         .Set(9, 3, '6')
                         .Set(10, 3, '6')
                         .Set(10, 4, '4'),
                     lc::Outcome::Solved, 6, 6, "666666"});
    // The corridor is one cell wide, so the pair of blocks cannot be walked around. If the push
    // were allowed, the exit would be within reach and the outcome would change.
    cases.push_back({"a block beyond a block stops the push",
                     Corridor(3, 20).Set(3, 3, '2').Set(5, 3, '5').Set(6, 3, '5').Set(12, 4, '4'),
                     lc::Outcome::Unsolvable, 0, 0, ""});
    // The player is shut in by three walls, and the block to his left stands in column 1 with no
    // cell beyond it. The ring is left open, so it is the map's edge and not a wall that must stop
    // the push.
    cases.push_back({"a block at the map's edge is not pushed off it",
                     LevelMap(false)
                         .Set(2, 2, '2')
                         .Set(1, 2, '5')
                         .Set(2, 1, '1')
                         .Set(3, 2, '1')
                         .Set(2, 3, '1')
                         .Set(2, 5, '4'),
                     lc::Outcome::Unsolvable, 0, 0, ""});
    // All eight neighbours of the exit are walls. One left open, even at a corner, could let the
    // player end the level from there.
    cases.push_back({"an exit walled in",
                     LevelMap()
                         .Set(3, 3, '2')
                         .Set(30, 20, '4')
                         .Set(29, 19, '1')
                         .Set(30, 19, '1')
                         .Set(31, 19, '1')
                         .Set(29, 20, '1')
                         .Set(31, 20, '1')
                         .Set(29, 21, '1')
                         .Set(30, 21, '1')
                         .Set(31, 21, '1'),
                     lc::Outcome::Unsolvable, 0, 0, ""});
    GameDir dir;
    for (const Case& c : cases) {
        lc::Report r = Check(dir, LevelFile({c.map.Block("One")}));
        ASSERT_EQ(r.Levels.size(), 1u) << c.what;
        const lc::Solution& s = r.Levels[0].Result;
        EXPECT_EQ(s.Result, c.outcome) << c.what << "\n" << lc::FormatReport(r);
        if (c.outcome != lc::Outcome::Solved) continue;
        EXPECT_EQ(s.Moves, c.moves) << c.what << ": " << s.Frames;
        EXPECT_EQ(static_cast<int>(s.Frames.size()), c.frames) << c.what << ": " << s.Frames;
        // No bound cuts these small searches short, so the solver must also claim that no way has
        // fewer keys.
        EXPECT_TRUE(s.ProvedFewest) << c.what;
        if (!c.keys.empty()) {
            EXPECT_EQ(s.Frames, c.keys) << c.what;
        }
        // The game itself, played from the tape, ends the level in the frame the solver says.
        std::string error;
        RunResult run = dir.Run(lc::SolutionTape(r, 0, error), 10000);
        EXPECT_EQ(run.End, RunEnd::Tape) << c.what;
        EXPECT_EQ(run.Frames, c.frames) << c.what;
        EXPECT_EQ(Game.GameComplete, 1) << c.what;
    }
}

// A search cut short must say Unsolved, not Unsolvable, since running out of states proves nothing
// about the level. No tape may come of it.
TEST(Solver, GivesUpAtItsBoundWithoutClaimingASolution) {
    LevelMap field;
    field.Set(3, 3, '2').Set(57, 37, '4');
    // Ten blocks lie in a slanting line from (6, 5) to (51, 32). Each can be pushed, which gives
    // the search many more states than the player's position alone would.
    for (int k = 0; k < 10; ++k) field.Set(6 + 5 * k, 5 + 3 * k, '5');
    GameDir dir;
    lc::CheckOptions tiny;
    tiny.Limits.MaxStates = 50;
    lc::Report r = Check(dir, LevelFile({field.Block("Field")}), tiny);
    EXPECT_EQ(r.Levels[0].Result.Result, lc::Outcome::Unsolved);
    EXPECT_NE(lc::FormatReport(r).find("level 1 \"Field\": unsolved: gave up after 50 states"),
              std::string::npos)
        << lc::FormatReport(r);
    EXPECT_FALSE(lc::ReportPasses(r));
    std::string error;
    EXPECT_EQ(lc::SolutionTape(r, 0, error), "");
    EXPECT_EQ(error, "level 1 \"Field\" has no solution");

    // With room enough the same level is solved.
    tiny.Limits.MaxStates = 200000;
    r = Check(dir, LevelFile({field.Block("Field")}), tiny);
    EXPECT_EQ(r.Levels[0].Result.Result, lc::Outcome::Solved);
}

// Calls the solver directly with different limits, where the tests above go through a whole check.
TEST(Solver, BothBoundsHoldForTheWholeSearchAndTheReportNamesTheOneThatStoppedIt) {
    LevelMap field;
    field.Set(3, 3, '2').Set(57, 37, '4');
    for (int k = 0; k < 10; ++k) field.Set(6 + 5 * k, 5 + 3 * k, '5');
    GameDir dir;
    lc::CheckOptions findings;
    findings.FindingsOnly = true;
    lc::Report r = Check(dir, LevelFile({field.Block("Field")}), findings);
    // A reference into the report, so `r` has to stay alive and unchanged while the solver works
    // on this map.
    const lc::Map& map = r.Levels[0].Loaded;
    lc::Position start = r.Levels[0].Start;
    // Every pass of the search together stays within the states allowed; a way found before
    // the bound stopped the last pass is kept, and said to be maybe not the fewest.
    bool stoppedAfterAWay = false;
    // The bounds grow about fivefold, so that at least one falls between the first way found and
    // the proof. A time limit of 1e9 seconds leaves the count of states as the bound that stops
    // the search, on a slow machine too.
    for (int64_t states : {60, 300, 1500, 8000, 40000}) {
        lc::Solution s = lc::Solve(map, start, {states, 1e9});
        EXPECT_LE(s.States, states);
        if (s.Result == lc::Outcome::Solved && !s.ProvedFewest) {
            stoppedAfterAWay = true;
            EXPECT_EQ(s.Why, "gave up after " + std::to_string(states) +
                                 " states, the --max-states bound");
        }
    }
    // Without this check the test could pass with the branch above never taken.
    EXPECT_TRUE(stoppedAfterAWay) << "no bound between a first way and the proof";
    // The time limit, reached at once, stops the whole search and is named.
    lc::Solution quick = lc::Solve(map, start, {5'000'000, 0.0});
    EXPECT_FALSE(quick.ProvedFewest);
    EXPECT_EQ(quick.Why, "gave up after 0 s, the --time-limit bound");
    // Five million states are allowed here, so fewer than 5000 shows that the time limit ended the
    // search and not the other bound.
    EXPECT_LT(quick.States, 5000);

    lc::CheckOptions some;
    // With 1500 states this field has a way but no proof, so the report must give the way and the
    // doubt together. A change in the order of the search may call for another number here.
    some.Limits.MaxStates = 1500;
    std::string report = lc::FormatReport(Check(dir, LevelFile({field.Block("Field")}), some));
    EXPECT_NE(report.find("maybe not the fewest (the search gave up after 1500 states, the "
                          "--max-states bound)"),
              std::string::npos)
        << report;
}

// The solver's ways on levels made from seeds stay what they were: the same keys, the same
// proof, and where a bound stops it, the same way found so far (which hangs on the order the
// search takes its states in). LAIRS_UPDATE_SOLUTIONS=1 writes what it finds now instead.
TEST(Solver, FindsTheSameWaysOnGeneratedLevels) {
    const int blocks[] = {0, 3, 10, 25, 60, 123};
    std::vector<std::pair<generated::Recipe, int64_t>> recipes;
    // The numbers follow from the seed alone: seed 5 gives 150 + 37 * 5 = 335 walls, blocks[5] =
    // 123 blocks and 5 % 3 * 12 = 24 zombie cells. Changing a formula here changes the levels, and
    // the recorded solutions no longer fit them.
    for (uint64_t seed = 1; seed <= 48; ++seed)
        recipes.push_back({{seed, static_cast<int>(150 + 37 * (seed % 17)), blocks[seed % 6],
                            static_cast<int>(seed % 3 * 12)},
                           20000});
    // A whole search of 123 blocks, to its proof (about 190,000 states).
    recipes.push_back({{1, 600, 123, 0}, 5'000'000});
    std::string found;
    for (const auto& [recipe, bound] : recipes) {
        generated::Level level = generated::Make(recipe);
        // The time limit is out of reach, so where a search stops depends on its count of states
        // and not on the speed of the machine.
        lc::Solution s = lc::Solve(level.Map, level.Start, {bound, 1e9});
        char head[96];
        std::snprintf(head, sizeof head, "seed %llu, %d walls, %d blocks, %d zombie cells, %lld: ",
                      static_cast<unsigned long long>(recipe.Seed), recipe.Walls, recipe.Blocks,
                      recipe.ZombieCells, static_cast<long long>(bound));
        found += head;
        // "fewest" is a way with its proof, "found" one that a bound left unproved, and "none"
        // carries the solver's reason. Losing a proof thus shows up as a changed line even if the
        // keys stay the same.
        found += s.Result == lc::Outcome::Solved ? (s.ProvedFewest ? "fewest " : "found ")
                                                 : "none: " + s.Why + " ";
        found += s.Frames + "\n";
    }
    std::string path = SourceDir() + "/tests/solutions/generated.txt";
    // The variable's mere presence counts, whatever its value. The test is then reported as
    // skipped, since nothing was compared.
    if (std::getenv("LAIRS_UPDATE_SOLUTIONS")) {
        std::ofstream(path, std::ios::binary) << found;
        GTEST_SKIP() << "written " << path;
    }
    auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    };
    std::vector<std::string> want = lines(ReadAll(path)), got = lines(found);
    // Stops here when the counts differ, as the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), want.size()) << path;
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], want[k]) << "line " << k + 1;
}

// The states each search holds on levels made from seeds stay what they were: a search that
// told two block sets apart wrongly, or kept one set twice, would count others, even where it
// still finds the same way. LAIRS_UPDATE_SOLUTIONS=1 writes what it counts now instead.
TEST(Solver, CountsTheSameStatesOnGeneratedLevels) {
    const int blocks[] = {0, 3, 10, 25, 60, 123};
    std::string found;
    for (uint64_t seed = 1; seed <= 48; ++seed) {
        generated::Level level =
            generated::Make({seed, static_cast<int>(150 + 37 * (seed % 17)), blocks[seed % 6],
                             static_cast<int>(seed % 3 * 12)});
        lc::Solution s = lc::Solve(level.Map, level.Start, {200000, 1e9});
        found += "seed " + std::to_string(seed) + ": " + std::to_string(s.States) + " states\n";
    }
    std::string path = SourceDir() + "/tests/solutions/states.txt";
    if (std::getenv("LAIRS_UPDATE_SOLUTIONS")) {
        std::ofstream(path, std::ios::binary) << found;
        GTEST_SKIP() << "written " << path;
    }
    EXPECT_EQ(found, ReadAll(path));
}

// Handing back the states reached for the benchmark's floor, the search plays the keys it
// skips otherwise: the same way, the same states and the same bound reached all the same.
TEST(Solver, KeepingTheStatesReachedChangesNothingFound) {
    // Runs each level three times, plainly, keeping the states and keeping the lookups, and asks
    // for the same result each time. The extra lists must be a record of the search and have no
    // influence on it.
    const int blocks[] = {0, 3, 10, 25, 60};
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        generated::Level level =
            generated::Make({seed, static_cast<int>(150 + 37 * (seed % 17)), blocks[seed % 5],
                             static_cast<int>(seed % 3 * 12)});
        // Odd seeds may reach 20000 states and even ones 2000, so the comparison covers a tight
        // bound as well as a wide one.
        lc::SolveLimits limits{seed % 2 ? 20000 : 2000, 1e9};
        std::vector<std::vector<uint64_t>> states;
        lc::Solution plain = lc::Solve(level.Map, level.Start, limits);
        lc::Solution kept = lc::SolveKeepingStates(level.Map, level.Start, limits, &states);
        EXPECT_EQ(kept.Frames, plain.Frames) << "seed " << seed;
        EXPECT_EQ(kept.States, plain.States) << "seed " << seed;
        EXPECT_EQ(kept.ProvedFewest, plain.ProvedFewest) << "seed " << seed;
        EXPECT_EQ(kept.Why, plain.Why) << "seed " << seed;
        // The lookups of the search as it runs alone: the same search, and fewer looks than
        // the states it reaches (standing still, for one, leads to the state itself).
        std::vector<std::vector<uint64_t>> lookups;
        // A null pointer for the states leaves the search its usual shortcuts, so the lookups are
        // those of a plain run.
        lc::Solution looked =
            lc::SolveKeepingStates(level.Map, level.Start, limits, nullptr, &lookups);
        EXPECT_EQ(looked.Frames, plain.Frames) << "seed " << seed;
        EXPECT_EQ(looked.States, plain.States) << "seed " << seed;
        // Both lists hold one entry for each pass of the search, so the sums are over the whole
        // search and their sizes must agree.
        size_t reached = 0, looks = 0;
        for (const auto& pass : states) reached += pass.size();
        for (const auto& pass : lookups) looks += pass.size();
        EXPECT_EQ(lookups.size(), states.size()) << "seed " << seed;
        // A search that stays at its first state may have no lookups at all, so the comparison
        // needs more than one state.
        if (plain.States > 1) {
            EXPECT_LT(looks, reached) << "seed " << seed;
            EXPECT_GT(looks, 0u) << "seed " << seed;
        }
    }
}

// The memory bound stops a search that the bounds on states and time would let run for
// gigabytes, says so, and a bound twice as high lets the search hold about twice the states.
TEST(Solver, TheMemoryBoundStopsAHardSearchAndIsNamed) {
    generated::Level hard = generated::Make({4, 600, 240, 0});
    int64_t states[2] = {};
    for (int k = 0; k < 2; ++k) {
        double megabytes = 24 << k;
        lc::Solution s = lc::Solve(hard.Map, hard.Start, {1'000'000'000, 1e9, megabytes});
        char why[80];
        std::snprintf(why, sizeof why, "gave up at %.0f MB, the --max-memory bound", megabytes);
        EXPECT_EQ(s.Why, why);
        EXPECT_FALSE(s.ProvedFewest);
        states[k] = s.States;
    }
    // A state, with its share of the block sets and the tables, takes under 40 bytes.
    EXPECT_GT(states[0], 300'000);
    EXPECT_GT(states[1], states[0] * 3 / 2);
    EXPECT_GT(states[1], (int64_t{40} << 20) / 40);
}

struct ToolRun {
    int Status;
    std::string Out, Err;
    // The checker's own peak memory, in megabytes, not that of any run before it. A process
    // forked from this one counts this one's pages among its own until it runs another
    // program, so the checker is started and measured by a small Python of its own.
    long PeakMb;
};

ToolRun RunCheck(const GameDir& dir, const std::string& args) {
    const char* measure = "import resource, subprocess, sys\n"
                          "code = subprocess.call(sys.argv[1], shell=True)\n"
                          "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                          "open('check-peak.txt', 'w').write(str(peak))\n"
                          "sys.exit(code)\n";
    dir.Write("check-peak.py", measure);
    std::string command = "cd '" + dir.Path() + "' && python3 check-peak.py \"'" LAIRS_CHECK "' " +
                          args + " >check-out.txt 2>check-err.txt\"";
    int status = std::system(command.c_str());
    std::string peak = ReadAll(dir.Path() + "/check-peak.txt");
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir.Path() + "/check-out.txt"),
            ReadAll(dir.Path() + "/check-err.txt"), peak.empty() ? -1 : std::stol(peak) / 1024};
}

TEST(CheckTool, ExitCodesAndRefusals) {
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({Plain().Block("One"), Plain().Block("Two")}));
    // The "9" stands for no cell and is an error, but the level can still be solved: the status
    // must be 1 for the finding alone.
    dir.Write("bad.txt", LevelFile({Plain().Set(5, 5, '9').Block("One")}));
    // The exit is overwritten with a wall. The file has nothing malformed in it, so here it is the
    // missing solution that gives status 1.
    dir.Write("stuck.txt", LevelFile({Plain().Set(10, 3, '1').Block("One")}));
    struct Case {
        const char* args;
        int status;
        const char* out; // part of stdout, or of stderr for status 2
    };
    // Status 0 means no errors and all solved, 1 that the file was checked but has an error, no
    // solution or no tape to give, and 2 that the request could not be carried out: wrong
    // arguments, an unreadable file or a tape that cannot be written.
    const Case cases[] = {
        {"Chars/levels.txt", 0, "Chars/levels.txt: 2 levels, 0 errors, 0 warnings; 2 solved"},
        {"bad.txt", 1, "bad.txt: 1 level, 1 error, 0 warnings; 1 solved"},
        {"stuck.txt", 1, "level 1 \"One\": unsolvable: the map has no exit"},
        {"missing.txt", 2, "lairs-check: missing.txt: cannot be read: No such file or directory"},
        {"Chars", 2, "lairs-check: Chars: is a directory, not a level file"},
        {"", 2, "lairs-check: which level file?\nusage: lairs-check LEVELS_FILE"},
        {"Chars/levels.txt --level 0", 2,
         "lairs-check: --level takes a whole number from 1, not \"0\"\nusage:"},
        {"Chars/levels.txt --level", 2, "lairs-check: --level needs a value\nusage:"},
        // Not taken modulo 2^32 (which would be level 1).
        {"Chars/levels.txt --level 4294967297", 2,
         "lairs-check: --level takes a whole number from 1, not \"4294967297\""},
        {"Chars/levels.txt --bogus", 2, "lairs-check: unknown option --bogus\nusage:"},
        {"Chars/levels.txt bad.txt", 2,
         "one level file at a time: Chars/levels.txt and bad.txt\nusage:"},
        {"Chars/levels.txt --level 3", 2, "Chars/levels.txt has 2 levels, no level 3"},
        {"bad.txt --level 1", 1, "bad.txt: level 1 of 1, 1 error, 0 warnings; 1 solved"},
        {"Chars/levels.txt --solution no/such/dir/t.tape", 2, "cannot write no/such/dir/t.tape"},
        {"stuck.txt --solution t.tape", 1, "no tape written: level 1 \"One\" has no solution"},
        // Refused at once, not waited on.
        {"fifo.txt", 2, "lairs-check: fifo.txt: cannot be read: is not a regular file (a FIFO"},
        // The game reads a file of line feeds alone as one long line: no tape plays that.
        {"lf.txt --solution lf.tape", 1,
         "no tape written: the file was not read as the game reads it"},
    };
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. If the
    // tool opened it that way, this test would hang instead of failing.
    dir.MakeFifo("fifo.txt");
    // A name, 40 empty rows and the terminator: the right number of lines, so it is the line ends
    // that stand in the way of a tape.
    dir.Write("lf.txt", "One\n" + std::string(40, '\n') + "End.\n");
    for (const Case& c : cases) {
        ToolRun run = RunCheck(dir, c.args);
        EXPECT_EQ(run.Status, c.status) << c.args << "\n" << run.Out << run.Err;
        // Looks in both streams at once; the check below adds that stdout stays empty for usage
        // errors.
        EXPECT_NE((run.Out + run.Err).find(c.out), std::string::npos) << c.args << "\n"
                                                                      << run.Out << run.Err;
        // A usage error goes to stderr alone.
        if (std::string(c.out).find("usage:") != std::string::npos) {
            EXPECT_EQ(run.Out, "") << c.args;
        }
    }
    // A refusal must not leave an empty or partial tape behind, which a later step could take for
    // a solution.
    EXPECT_FALSE(fs::exists(dir.Path() + "/t.tape"));
    EXPECT_FALSE(fs::exists(dir.Path() + "/lf.tape"));

    // Help that was asked for is a success and goes to stdout, unlike the usage text after a wrong
    // argument.
    ToolRun help = RunCheck(dir, "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind("usage: lairs-check LEVELS_FILE", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("--level N        report on level N alone and solve only it"),
              std::string::npos)
        << help.Out;

    // --level alone reports the level asked for and nothing of the others.
    ToolRun only = RunCheck(dir, "Chars/levels.txt --level 2");
    EXPECT_EQ(only.Status, 0) << only.Out << only.Err;
    EXPECT_NE(only.Out.find("level 2 \"Two\": solved in"), std::string::npos) << only.Out;
    EXPECT_NE(only.Out.find("Chars/levels.txt: level 2 of 2, 0 errors"), std::string::npos)
        << only.Out;
    EXPECT_EQ(only.Out.find("\"One\""), std::string::npos) << only.Out;
}

// The tape never takes the place of a file the check reads, by any spelling, link or hard
// link: refused before anything is read or written, with exit code 2.
TEST(CheckTool, TheTapeIsNeverWrittenOverAFileTheCheckReads) {
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({Plain().Block("One")}));
    const std::string d = dir.Path();
    fs::create_directory(d + "/sub");
    fs::create_symlink("Chars/levels.txt", d + "/link.txt");
    fs::create_hard_link(d + "/Chars/levels.txt", d + "/hard.txt");
    fs::create_directory_symlink("Chars", d + "/c");
    const std::string levels = ReadAll(d + "/Chars/levels.txt"),
                      actor = ReadAll(d + "/Chars/actor.txt");
    struct Case {
        std::string levels, tape;
        std::string input; // as the message names it
    } const cases[] = {
        {"Chars/levels.txt", "Chars/levels.txt", "Chars/levels.txt"},
        {"Chars/levels.txt", "./Chars//levels.txt", "Chars/levels.txt"},
        {"Chars/levels.txt", "sub/../Chars/levels.txt", "Chars/levels.txt"},
        {"Chars/levels.txt", d + "/Chars/levels.txt", "Chars/levels.txt"},
        {"Chars/levels.txt", "link.txt", "Chars/levels.txt"},
        {"Chars/levels.txt", "hard.txt", "Chars/levels.txt"},
        {"hard.txt", "c/levels.txt", "hard.txt"},
        {"link.txt", "Chars/levels.txt", "link.txt"},
        // The picture files beside it fill the line buffer before the first level.
        {"Chars/levels.txt", "c/actor.txt", "Chars/actor.txt"},
        {"c/levels.txt", "Chars/OUT_TEXT.txt", "c/OUT_TEXT.txt"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunCheck(dir, c.levels + " --level 1 --solution " + c.tape);
        EXPECT_EQ(run.Status, 2) << c.tape << ": " << run.Err;
        EXPECT_EQ(run.Err, "lairs-check: cannot write --solution " + c.tape + ": it is " + c.input +
                               ", which the check reads; nothing was written\n");
        EXPECT_EQ(run.Out, "") << c.tape;
        EXPECT_EQ(ReadAll(d + "/Chars/levels.txt"), levels) << c.tape;
        EXPECT_EQ(ReadAll(d + "/Chars/actor.txt"), actor) << c.tape;
    }
    ToolRun other = RunCheck(dir, "link.txt --solution sub/t.tape");
    EXPECT_EQ(other.Status, 0) << other.Err;
    EXPECT_NE(ReadAll(d + "/sub/t.tape"), "");
}

// A megabyte of levels that are each a name and 40 empty rows finds a million things to say:
// the check's memory and its report follow the file's size, not the number of its findings.
TEST(CheckTool, MemoryAndTheReportFollowTheFileNotItsFindings) {
    GameDir dir;
    std::string level = "a\r\n", file;
    for (int row = 0; row < lc::Rows; ++row) level += "\r\n";
    while (file.size() < (1u << 20)) file += level;
    dir.Write("many.txt", file + "End.\r\n");
    ToolRun run = RunCheck(dir, "many.txt");
    EXPECT_EQ(run.Status, 1) << run.Err;
    // The closing count still counts every one of them.
    size_t levels = file.size() / level.size(), last = run.Out.rfind("many.txt: ");
    ASSERT_NE(last, std::string::npos) << run.Out.substr(0, 2000);
    long counted = 0, errors = 0, warnings = 0, solved = -1, unsolvable = 0;
    EXPECT_EQ(std::sscanf(run.Out.c_str() + last,
                          "many.txt: %ld levels, %ld errors, %ld warnings; %ld solved, %ld "
                          "unsolvable\n",
                          &counted, &errors, &warnings, &solved, &unsolvable),
              5)
        << run.Out.substr(last);
    EXPECT_EQ(counted, static_cast<long>(levels));
    EXPECT_EQ(unsolvable, static_cast<long>(levels));
    EXPECT_EQ(solved, 0);
    EXPECT_GT(errors + warnings, static_cast<long>(80 * levels));
    EXPECT_LT(run.Out.size(), 16u << 10);
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed memory aside and shadows all of it, so the checker's own
    // peak is measured in the plain build only.
    EXPECT_LT(run.PeakMb, 96) << "megabytes at the peak";
#endif

    // Levels of lone carriage returns, 41 bytes each, are the most levels a megabyte holds:
    // each is kept in a few hundred bytes, and none keeps its own copy of why it cannot be won
    // (one small string a level, left among the solver's passing buffers, held 45 MB).
    std::string returns;
    while (returns.size() < (1u << 20)) returns += std::string(lc::Rows + 1, '\r');
    dir.Write("returns.txt", returns + "End.\r");
    ToolRun bare = RunCheck(dir, "returns.txt");
    EXPECT_EQ(bare.Status, 1) << bare.Err;
    EXPECT_NE(bare.Out.find(std::to_string(returns.size() / (lc::Rows + 1)) + " levels, "),
              std::string::npos);
    EXPECT_LT(bare.Out.size(), 16u << 10);
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(bare.PeakMb, 32) << "megabytes at the peak";
#endif
}

// Takes the number from the tape's "# frames: " line, whose label is 10 characters long. Without
// such a line the result is empty, which equals no frame count, so the comparison fails instead of
// passing by chance.
std::string FramesInHeader(const std::string& tape) {
    size_t at = tape.find("# frames: ");
    return at == std::string::npos ? "" : tape.substr(at + 10, tape.find('\n', at) - at - 10);
}

// A hard level in the tool: the memory bound named on the command line stops it, is said in the
// level's line, and the tool's peak memory follows the bound.
TEST(CheckTool, TheMemoryBoundIsSaidAndHeld) {
    GameDir dir;
    generated::Level hard = generated::Make({4, 600, 240, 0});
    LevelMap level(false);
    for (int c = 1; c <= lc::Columns; ++c)
        for (int r = 1; r <= lc::Rows; ++r)
            level.Set(c, r, KindOfCode(hard.Map.At(c, r))->LevelChar);
    level.Set(hard.Start.Col, hard.Start.Row, '2');
    dir.Write("hard.txt", LevelFile({level.Block("Hard")}));
    ToolRun run = RunCheck(dir, "hard.txt --max-states 1000000000 --max-memory 48");
    // A way found before the bound stopped the search counts: solved, maybe not the fewest.
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("gave up at 48 MB, the --max-memory bound"), std::string::npos)
        << run.Out;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(run.PeakMb, 48 + 24) << "megabytes at the peak";
#endif
    for (const char* bad : {"0", "many"}) {
        ToolRun refused = RunCheck(dir, std::string("hard.txt --max-memory ") + bad);
        EXPECT_EQ(refused.Status, 2);
        EXPECT_NE(refused.Err.find(std::string("--max-memory takes a whole number from 1, not \"") +
                                   bad + "\""),
                  std::string::npos)
            << refused.Err;
    }
}

// Two levels that need every rule of movement: a push across the page border with the key
// repeated after the flip, walking on after flips down two pages, and diagonal exits.
TEST(CheckTool, ItsSolutionTapesPlayTheGameToItsEnd) {
    // The exit at (22, 6) ends the level from column 21. On the way the player pushes the block
    // from the first page onto the second.
    LevelMap across = Corridor(5, 30);
    across.Set(3, 5, '2').Set(5, 5, '5').Set(22, 6, '4');
    LevelMap down;
    // Two walls make a shaft of column 8. The exit replaces a piece of its right wall at row 24,
    // so the level ends from row 23, after flips on entering rows 11 and 21.
    for (int r = 2; r <= 26; ++r) down.Set(7, r, '1').Set(9, r, '1');
    down.Set(8, 3, '2').Set(9, 24, '4').Set(8, 26, '1');
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({across.Block("Across"), down.Block("Down")}));

    // A tape for one level leaves the game wherever that level's exit leads: after level 1 that is
    // the start of "Down", with the game not yet complete.
    struct Case {
        const char* args;
        const char* levelName; // where the tape leaves the game
        int complete;
    };
    const Case cases[] = {
        {"", "End.", 1},
        {" --level 2", "End.", 1},
        {" --level 1", "Down", 0},
    };
    for (const Case& c : cases) {
        ToolRun check = RunCheck(dir, std::string("Chars/levels.txt --solution t.tape") + c.args);
        ASSERT_EQ(check.Status, 0) << check.Out << check.Err;
        EXPECT_NE(check.Out.find("tape written to t.tape"), std::string::npos);
        std::string tape = ReadAll(dir.Path() + "/t.tape");
        RunResult run = dir.Run(tape, 100000);
        EXPECT_EQ(run.End, RunEnd::Tape) << c.args;
        // The header's count must be what the game really took, and no key may be left over; a
        // tape one frame out of step would fail one of the two.
        EXPECT_EQ(std::to_string(run.Frames), FramesInHeader(tape)) << c.args;
        EXPECT_EQ(run.KeysWaiting, "") << c.args;
        EXPECT_EQ(std::string(Game.LevelName.Chars, Game.LevelName.Length), c.levelName) << c.args;
        EXPECT_EQ(Game.GameComplete, c.complete) << c.args;
    }
    ToolRun check = RunCheck(dir, "Chars/levels.txt");
    // From column 3 to 21 is 18 cells. The first key covers two by walking up to the block and
    // pushing it, which makes 17 frames, and the one page flip saves a key: 16 moves.
    EXPECT_NE(check.Out.find("level 1 \"Across\": solved in 16 moves (17 frames)"),
              std::string::npos)
        << check.Out;
    // From row 3 to 23 is 20 cells in 20 frames. Two of them are repeats after the two page flips,
    // which leaves 18 keys.
    EXPECT_NE(check.Out.find("level 2 \"Down\": solved in 18 moves (20 frames)"), std::string::npos)
        << check.Out;
}

} // namespace
