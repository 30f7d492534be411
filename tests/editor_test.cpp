// The level editor's reading, writing and solving: what the page shows is what the game reads.
#include <filesystem>
#include <gtest/gtest.h>

#include "art/art.h"
#include "editor/editor.h"
#include "json.h"
#include "support.h"

namespace le = leveledit;
namespace lc = levelcheck;

namespace {

std::string Shipped() {
    return ReadAll(SourceDir() + "/game/Chars/levels.txt");
}

// A workspace in a scratch game folder, its pictures those of the shipped game.
struct Fixture {
    GameDir dir;
    le::Workspace ws{dir.Path() + "/edit", dir.Path() + "/Chars"};
};

std::string Row(const le::EditLevel& level, int row) {
    return std::string(level.Cells[row - 1].begin(), level.Cells[row - 1].end());
}

TEST(EditorFile, TheShippedFileRoundTripsByteForByte) {
    Fixture f;
    std::string bytes = Shipped();
    le::Opened opened = f.ws.Open(bytes);
    ASSERT_TRUE(opened.Ok) << opened.Why;
    EXPECT_EQ(opened.Levels.size(), 13u);
    EXPECT_EQ(opened.Levels[0].Name, "First Steps");
    for (const le::EditLevel& level : opened.Levels)
        for (int j = 0; j < le::Rows; ++j)
            for (int i = 0; i < le::Columns; ++i) {
                ASSERT_TRUE(le::WritesCell(level.Cells[j][i]) || level.Cells[j][i] == '2');
                ASSERT_FALSE(level.Borrowed[j][i]);
            }
    std::string saved, why;
    ASSERT_TRUE(le::Save(opened.Levels, saved, why)) << why;
    EXPECT_EQ(saved, bytes);
}

// Short rows, stray characters and a missing terminator open as the game would read them; the
// saved file then holds every cell written out, and reads back to the same cells.
TEST(EditorFile, BrokenRowsOpenAsTheGameReadsThemAndSaveSo) {
    Fixture f;
    LevelMap first, second;
    first.Set(3, 3, '2').Set(10, 3, '4');
    second.Set(4, 4, '2').Set(12, 4, '4');
    first.Rows[0] = "1";      // row 1: only the pictures' 20 digits are in the buffer yet
    first.Rows[4] = "1111";   // row 5: row 4 filled it
    second.Rows[1] = "111";   // row 2: the buffer holds row 1's "1"s
    second.Rows[6][20] = '8'; // (21, 7) stands for no cell
    second.Rows[7][30] = ' '; // (31, 8) too
    std::vector<std::string> lines = first.Block("A");
    std::vector<std::string> more = second.Block("B");
    lines.insert(lines.end(), more.begin(), more.end()); // and no "End."
    std::string bytes = CrLf(lines);

    le::Opened opened = f.ws.Open(bytes);
    ASSERT_TRUE(opened.Ok) << opened.Why;
    ASSERT_EQ(opened.Levels.size(), 2u);
    const le::EditLevel& a = opened.Levels[0];
    const le::EditLevel& b = opened.Levels[1];
    // Level 1, row 1: past the pictures' width no line had reached: unwritten, borrowed.
    EXPECT_EQ(Row(a, 1).substr(20), std::string(40, le::Unwritten));
    EXPECT_TRUE(a.Borrowed[0][1]);
    // Row 5: four walls, then row 4's cells.
    EXPECT_EQ(Row(a, 5), "1111" + Row(a, 4).substr(4));
    EXPECT_FALSE(a.Borrowed[4][3]);
    EXPECT_TRUE(a.Borrowed[4][4]);
    EXPECT_TRUE(a.Borrowed[4][59]);
    EXPECT_FALSE(a.Borrowed[3][59]);
    // Level 2, row 2: the rest of the line buffer is row 1's wall.
    EXPECT_EQ(Row(b, 2), std::string(60, '1'));
    EXPECT_TRUE(b.Borrowed[1][3]);
    EXPECT_EQ(b.Cells[6][20], '8');
    EXPECT_EQ(b.Cells[7][30], ' ');
    EXPECT_FALSE(b.Borrowed[6][20]);

    std::string saved, why;
    ASSERT_TRUE(le::Save(opened.Levels, saved, why)) << why;
    le::Opened again = f.ws.Open(saved);
    ASSERT_TRUE(again.Ok);
    ASSERT_EQ(again.Levels.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(again.Levels[k].Name, opened.Levels[k].Name);
        EXPECT_EQ(again.Levels[k].Cells, opened.Levels[k].Cells) << "level " << k + 1;
    }
    EXPECT_EQ(saved.substr(saved.size() - 6), "End.\r\n");
    // Nothing is borrowed any more: every row is written in full.
    lc::CheckOptions options;
    options.FindingsOnly = true;
    lc::Report report = f.ws.Check(saved, options);
    for (const lc::Level& level : report.Levels)
        for (int len : level.RowLengths) EXPECT_EQ(len, 60);
}

TEST(EditorFile, FilesThatAreNoLevelFileAreRefusedWithTheReason) {
    Fixture f;
    std::string big(le::MaxFileBytes + 1, '0');
    std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    struct Case {
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {big, "16,777,217 bytes (16.00 MB), more than the 16,777,216 bytes (16 MB)"},
        {png, "binary file"},
        {"", "empty"},
        {"End.\r\n", "no level"},
        {"Name\nrow\nrow\n", "line feeds alone"},
    };
    for (const Case& c : cases) {
        le::Opened opened = f.ws.Open(c.Bytes);
        EXPECT_FALSE(opened.Ok) << c.Says;
        EXPECT_NE(opened.Why.find(c.Says), std::string::npos) << opened.Why;
        EXPECT_EQ(opened.Why.back(), '.') << opened.Why;
        EXPECT_TRUE(opened.Levels.empty());
    }
}

TEST(EditorFile, AZeroByteInANameIsReadAsTheGameReadsIt) {
    Fixture f;
    std::string bytes = Shipped();
    // Zero bytes in every name: what the editor saves it opens again.
    std::string shipped = bytes;
    bytes.clear();
    size_t line = 0;
    for (size_t at = 0; at < shipped.size(); ++line) {
        size_t end = shipped.find("\r\n", at);
        std::string text = shipped.substr(at, end - at);
        bytes += text +
                 (line % (le::Rows + 1) == 0 && text != "End." ? std::string(100, '\0') : "") +
                 "\r\n";
        at = end + 2;
    }
    le::Opened opened = f.ws.Open(bytes);
    ASSERT_TRUE(opened.Ok) << opened.Why;
    EXPECT_EQ(opened.Levels.front().Name, "First Steps" + std::string(100, '\0'));
    std::string saved, why;
    ASSERT_TRUE(le::Save(opened.Levels, saved, why)) << why;
    EXPECT_EQ(saved, bytes);
    EXPECT_TRUE(f.ws.Open(saved).Ok);
}

TEST(EditorFile, NamesThatWouldBreakTheFileAreNotSaved) {
    le::EditLevel level;
    for (auto& row : level.Cells) row.fill('0');
    std::string bytes, why;
    for (const char* name : {"End.", "two\rlines", "stop\x1Ahere"}) {
        level.Name = name;
        EXPECT_FALSE(le::Save({level}, bytes, why)) << name;
        EXPECT_NE(why.find("level 1"), std::string::npos) << why;
    }
    // A lone line feed is an ordinary character of the name line to the game.
    level.Name = "End. \nsoon";
    ASSERT_TRUE(le::Save({level}, bytes, why)) << why;
    EXPECT_EQ(bytes.substr(0, 12), "End. \nsoon\r\n");
}

TEST(EditorFile, UnpackTakesWhatThePageSends) {
    Fixture f;
    le::Opened opened = f.ws.Open(Shipped());
    ASSERT_TRUE(opened.Ok);
    std::string packed;
    for (const le::EditLevel& level : opened.Levels) {
        packed += level.Name + "\r";
        for (const auto& row : level.Cells) packed.append(row.begin(), row.end());
    }
    std::vector<le::EditLevel> levels;
    ASSERT_TRUE(le::Unpack(packed, levels));
    ASSERT_EQ(levels.size(), opened.Levels.size());
    for (size_t k = 0; k < levels.size(); ++k) {
        EXPECT_EQ(levels[k].Name, opened.Levels[k].Name);
        EXPECT_EQ(levels[k].Cells, opened.Levels[k].Cells);
    }
    EXPECT_FALSE(le::Unpack(packed.substr(0, packed.size() - 1), levels));
    EXPECT_FALSE(le::Unpack("no carriage return", levels));
}

// A corridor with a block: the player walks and pushes across the page border (the page flips and
// the key plays again) and ends next to the exit.
TEST(EditorSolve, ThePathShowsEveryFramePushesAndPageFlips) {
    Fixture f;
    LevelMap m;
    for (int c = 14; c <= 20; ++c) m.Set(c, 4, '1').Set(c, 6, '1');
    m.Set(14, 5, '1').Set(20, 5, '1').Set(15, 5, '2').Set(17, 5, '5').Set(19, 4, '4');
    lc::CheckOptions options;
    options.OnlyLevel = 1;
    lc::Report report = f.ws.Check(LevelFile({m.Block("Corridor")}), options);
    ASSERT_EQ(report.Levels.size(), 1u);
    const lc::Level& level = report.Levels[0];
    ASSERT_EQ(level.Result.Result, lc::Outcome::Solved);
    // One key walks to column 16 and pushes on into the next page; the repeat pushes again.
    EXPECT_EQ(level.Result.Frames, "6+");
    std::vector<le::PathStep> path = le::SolutionPath(level);
    ASSERT_EQ(path.size(), 2u);
    auto at = [](const le::PathStep& s) {
        return std::vector<int>{s.Col, s.Row, s.Flipped, s.FromCol, s.FromRow, s.ToCol, s.ToRow};
    };
    EXPECT_EQ(at(path[0]), (std::vector<int>{17, 5, 1, 17, 5, 18, 5}));
    EXPECT_EQ(at(path[1]), (std::vector<int>{18, 5, 0, 18, 5, 19, 5}));
    EXPECT_EQ(path[1].Key, '+');

    // Findings alone: nothing is solved.
    options.FindingsOnly = true;
    lc::Report quick = f.ws.Check(LevelFile({m.Block("Corridor")}), options);
    EXPECT_EQ(quick.Levels[0].Result.Result, lc::Outcome::NotTried);
}

// The page reads the findings and the report through JSON: names with quotes and bytes above
// 126 come through, and every finding keeps its place and the command line's words.
TEST(EditorJson, FindingsAndLevelsCarryTheirPlacesAndWords) {
    Fixture f;
    LevelMap m;
    m.Set(3, 3, '2').Set(10, 3, '4').Set(20, 7, '8');
    LevelMap second = m;
    m.Set(21, 7, '5');
    second.Set(21, 7, '8');
    LevelMap near = second;
    near.Set(4, 3, '4');
    std::string name = "Say \"hi\" \xE9t\xE9";
    std::string bytes = LevelFile({m.Block(name), second.Block("Two"), near.Block("Near")});
    lc::CheckOptions options;
    options.FindingsOnly = true;
    lc::Report report = f.ws.Check(bytes, options);
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(le::ReportJson(report, false), v, error)) << error;
    const JsonValue& level = v.Fields["levels"].Items.at(0);
    const JsonValue& finding = level.Fields.at("findings").Items.at(0);
    EXPECT_EQ(finding.Fields.at("row").Num, 7);
    EXPECT_EQ(finding.Fields.at("col").Num, 20);
    EXPECT_EQ(finding.Fields.at("words").Str,
              lc::FormatFinding(&report.Levels[0], report.Levels[0].Findings[0]));
    EXPECT_EQ(v.Fields["text"].Str, lc::FormatReport(report));
    // A cell a level leaves unwritten keeps what the level before left there: Empty in the
    // first level, the first level's block in the second.
    EXPECT_EQ(level.Fields.at("kept").Str.substr(6 * 60 + 19, 2), "0-");
    const std::string& kept = v.Fields["levels"].Items.at(1).Fields.at("kept").Str;
    ASSERT_EQ(kept.size(), 2400u);
    EXPECT_EQ(kept.substr(6 * 60 + 19, 2), "05");
    EXPECT_EQ(kept[0], '-');
    // Only the level whose start is next to an exit ends in its first frame.
    EXPECT_EQ(level.Fields.at("endsAtOnce").Num, 0);
    EXPECT_EQ(v.Fields["levels"].Items.at(2).Fields.at("endsAtOnce").Num, 1);

    JsonValue o;
    ASSERT_TRUE(ParseJson(le::OpenedJson(f.ws.Open(bytes)), o, error)) << error;
    const JsonValue& opened = o.Fields["levels"].Items.at(0);
    // Each byte of the name is one character of the JSON string.
    EXPECT_EQ(opened.Fields.at("name").Str, "Say \"hi\" \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(opened.Fields.at("cells").Str.size(), 2400u);
    EXPECT_EQ(opened.Fields.at("cells").Str[6 * 60 + 19], '8');
}

} // namespace

namespace {

// The picture files open as the game reads them and save as the digits it reads back; lairs-art's
// warning on the sprites' last pixel comes with them.
TEST(EditorPictures, ShippedFilesRoundTripAndTheTrailPixelIsWarnedOf) {
    Fixture f;
    for (const char* name : {"OUT_TEXT.txt", "picture.txt", "actor.txt"}) {
        std::string bytes = ReadAll(SourceDir() + "/game/Chars/" + name);
        le::OpenedPictures opened = f.ws.OpenPictures(name, bytes);
        ASSERT_TRUE(opened.Ok) << name << ": " << opened.Why;
        EXPECT_EQ(static_cast<int>(opened.Pictures.size()), PicturesByName(name)) << name;
        EXPECT_TRUE(opened.Warnings.empty()) << name << ": " << opened.Warnings.front();
        EXPECT_EQ(le::SavePictures(opened.Pictures), bytes) << name;
    }
    std::string actor = ReadAll(SourceDir() + "/game/Chars/actor.txt");
    size_t last = actor.rfind("\r\n", actor.size() - 3) + 2 + 19; // line 240, position 20
    actor[last] = '3';
    le::OpenedPictures trail = f.ws.OpenPictures("actor.txt", actor);
    ASSERT_TRUE(trail.Ok);
    ASSERT_EQ(trail.Warnings.size(), 1u);
    EXPECT_NE(trail.Warnings[0].find("last pixel"), std::string::npos) << trail.Warnings[0];
    EXPECT_EQ(trail.Pictures[11].At(20, 20), 3);

    // Refused, and the folder keeps the file it had: the next read starts from it.
    EXPECT_FALSE(f.ws.OpenPictures("tiles.txt", actor).Ok);
    le::OpenedPictures binary = f.ws.OpenPictures("picture.txt", std::string("\x89PNG\0\0", 6));
    EXPECT_FALSE(binary.Ok);
    EXPECT_NE(binary.Why.find("binary"), std::string::npos);
    EXPECT_EQ(ReadAll(f.dir.Path() + "/edit/picture.txt"),
              ReadAll(SourceDir() + "/game/Chars/picture.txt"));
}

} // namespace
