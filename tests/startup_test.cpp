// Start-up: the title screen, the menu, the picture files and their shared line buffer, the
// end screen, and the file errors that end the program.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "data/game_state.h"
#include "data/pictures.h"
#include "shell/stage.h"
#include "support.h"

namespace {
// A picture file of n lines, each the given text.
std::string Lines(int n, const std::string& line) {
    return CrLf(std::vector<std::string>(static_cast<size_t>(n), line));
}

TEST(Title, PicturesTwoApartInsideTheGreenFrameAndTheMenu) {
    GameDir dir;
    // Five pictures whose every pixel is colour 9 except column 20, colour 5.
    dir.Write("Chars/OUT_TEXT.txt", Lines(100, std::string(19, '9') + "5"));
    RunResult r = dir.Run("wait\n");
    EXPECT_EQ(r.End, RunEnd::Tape);
    EXPECT_EQ(r.Frames, 0);
    for (int k = 1; k <= 5; ++k) {
        int x0 = 200 + 50 * (k - 1);
        EXPECT_EQ(PixelAt(x0 + 2, 102), 9);
        EXPECT_EQ(PixelAt(x0 + 3, 102), 0) << "pixels lie two apart";
        EXPECT_EQ(PixelAt(x0 + 2, 103), 0);
        EXPECT_EQ(PixelAt(x0 + 36, 140), 9);
        if (k < 5) {
            EXPECT_EQ(PixelAt(x0 + 40, 120), 5);
        }
    }
    // The frame's right edge covers the fifth picture's 19th column; its 20th stays outside.
    EXPECT_EQ(PixelAt(438, 120), 2);
    EXPECT_EQ(PixelAt(440, 120), 5);
    EXPECT_EQ(PixelAt(200, 100), 2);
    EXPECT_EQ(PixelAt(438, 145), 2);
    EXPECT_EQ(PixelAt(300, 146), 0);
    // Small green menu texts at their places.
    auto greenIn = [](int x0, int y0, int w) {
        int n = 0;
        for (int y = y0; y < y0 + 8; ++y)
            for (int x = x0; x < x0 + w; ++x) n += PixelAt(x, y) == 2;
        return n;
    };
    EXPECT_GT(greenIn(300, 200, 7 * 8), 0);
    EXPECT_GT(greenIn(280, 260, 12 * 8), 0);
    EXPECT_GT(greenIn(280, 270, 6 * 8), 0);
    EXPECT_EQ(greenIn(280, 280, 100), 0);
}

TEST(Menu, TwoEndsTheGameAndTheNextKeyStaysWaiting) {
    GameDir dir;
    // Neither picture file nor the level file is opened after "2".
    dir.Remove("Chars/picture.txt");
    dir.Remove("Chars/levels.txt");
    RunResult r = dir.Run("type 2\nwait\ntype x\nwait\n");
    EXPECT_EQ(r.End, RunEnd::Exit);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.KeysWaiting, "x");
    EXPECT_EQ(Game.FrameKey, '2');
    EXPECT_EQ(Game.GameComplete, 0);
}

TEST(Menu, EveryOtherKeyStartsAGame) {
    struct Case {
        const char* name;
        std::string keys;
        std::string waitingAfterIntro;
    };
    const Case cases[] = {
        {"one", "1", ""},
        {"a letter", "x", ""},
        {"a blank", " ", ""},
        {"Escape", "\\x1B", ""},
        // An arrow key's 0 starts the game; its scan code waits for the first frame of play.
        {"an arrow key", "\\x00H", "H"},
    };
    for (const Case& c : cases) {
        GameDir dir;
        dir.Write("Chars/levels.txt", LevelFile({LevelMap().Set(3, 3, '2').Block("Menu")}));
        // The run stops just before the level intro's 200 seconds are over.
        RunResult r = dir.Run("type " + c.keys + "\nms 199999\n");
        EXPECT_EQ(r.End, RunEnd::Tape) << c.name;
        EXPECT_STREQ(std::string(Game.LevelName.Chars, Game.LevelName.Length).c_str(), "Menu")
            << c.name;
        EXPECT_EQ(r.KeysWaiting, c.waitingAfterIntro) << c.name;
        EXPECT_EQ(r.ClockMs, 200000) << c.name;
    }
}

TEST(Menu, KeysTypedBeforeTheMenuIsUpWait) {
    GameDir dir;
    RunResult r = dir.Run("type 2x\nwait\n");
    EXPECT_EQ(r.End, RunEnd::Exit) << "x ends the end screen at once";
    EXPECT_EQ(r.KeysWaiting, "x");
}

std::string ConsoleOf(GameDir& dir, const std::string& tape, RunResult& r) {
    testing::internal::CaptureStdout();
    r = dir.Run(tape);
    return testing::internal::GetCapturedStdout();
}

TEST(FileErrors, ReportTheErrorNumberAndEndTheProgramWithIt) {
    struct Case {
        const char* name;
        void (*prepare)(GameDir&);
        const char* tape;
        int code;
    };
    const Case cases[] = {
        {"title file missing", [](GameDir& d) { d.Remove("Chars/OUT_TEXT.txt"); }, "wait\n", 2},
        {"Chars missing", [](GameDir& d) { d.Remove("Chars"); }, "wait\n", 3},
        {"Chars is a file",
         [](GameDir& d) {
             d.Remove("Chars");
             d.Write("Chars", "x");
         },
         "wait\n", 3},
        {"a directory where the title file should be",
         [](GameDir& d) {
             d.Remove("Chars/OUT_TEXT.txt");
             d.Write("Chars/OUT_TEXT.txt/x", "");
         },
         "wait\n", 5},
        // A FIFO that no one writes to is refused at once, not waited on.
        {"a FIFO as the title file", [](GameDir& d) { d.MakeFifo("Chars/OUT_TEXT.txt"); }, "wait\n",
         5},
        {"a FIFO as the level file", [](GameDir& d) { d.MakeFifo("Chars/levels.txt"); },
         "type 1\nwait\n", 5},
        {"picture file missing after the start", [](GameDir& d) { d.Remove("Chars/picture.txt"); },
         "type 1\nwait\n", 2},
        {"actor file missing after the start", [](GameDir& d) { d.Remove("Chars/actor.txt"); },
         "type 1\nwait\n", 2},
        {"level file missing after the start", [](GameDir& d) { d.Remove("Chars/levels.txt"); },
         "type 1\nwait\n", 2},
    };
    for (const Case& c : cases) {
        GameDir dir;
        c.prepare(dir);
        RunResult r;
        std::string out = ConsoleOf(dir, c.tape, r);
        EXPECT_EQ(r.End, RunEnd::Exit) << c.name;
        EXPECT_EQ(r.ExitCode, c.code) << c.name;
        char code[4];
        std::snprintf(code, sizeof code, "%03d", c.code);
        EXPECT_TRUE(testing::internal::RE::FullMatch(
            out, testing::internal::RE(std::string("Runtime error ") + code +
                                       " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
            << c.name << ": " << out;
    }
}

TEST(Screen, WithoutAScreenTheFirstDrawingEndsTheProgramWithOne) {
    GameDir dir;
    Tape tape;
    std::string error;
    ASSERT_TRUE(ParseTape("wait\n", tape, error));
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    testing::internal::CaptureStdout();
    RunResult r = RunTape(tape, DefaultMaxFrames, false);
    std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(before);
    EXPECT_EQ(r.End, RunEnd::Exit);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(out, "Graphics error: the screen has not been opened\n");
}

TEST(FileErrors, EachPlaceReportsItsOwnLocation) {
    GameDir a, b;
    a.Remove("Chars/picture.txt");
    b.Remove("Chars/levels.txt");
    RunResult r;
    std::string pictures = ConsoleOf(a, "type 1\nwait\n", r);
    std::string levels = ConsoleOf(b, "type 1\nwait\n", r);
    EXPECT_NE(pictures, levels);
    // The title stays on the screen when the level file cannot be opened.
    EXPECT_EQ(PixelAt(200, 100), 2);
}

TEST(DigitColour, DigitsGiveTheirValueEverythingElseBlack) {
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(DigitColour(c), c - '0');
    for (char c : {' ', 'a', 'Z', '+', '-', '$', '\n', '\r', '\0', '\x7F'})
        EXPECT_EQ(DigitColour(c), 0) << int(c);
}

// The banks after a game has started with these picture files.
void StartWith(GameDir& dir) {
    EXPECT_EQ(dir.Run("type 1\nms 1\n").End, RunEnd::Tape);
}

TEST(SpriteBanks, ShortLinesKeepWhatTheSharedBufferHeld) {
    GameDir dir;
    // The title's last line leaves 20 characters "77..." in the buffer.
    dir.Write("Chars/OUT_TEXT.txt", Lines(99, "") + CrLf({std::string(20, '7')}));
    // Line 1 of picture.txt is 10 characters long: columns 11..20 come from the title file.
    // Line 2 is "12 4" and sixteen 9s; line 3 runs 0..9 twice.
    std::vector<std::string> pic = {"0123456789", "12 4" + std::string(16, '9'),
                                    "01234567890123456789"};
    for (int i = 3; i < 119; ++i) pic.push_back(std::string(20, '1'));
    // Only 119 lines: row 20 of tile 6 repeats row 19.
    pic[118] = std::string(19, '1') + "2";
    dir.Write("Chars/picture.txt", CrLf(pic));
    dir.Write("Chars/actor.txt", "");
    StartWith(dir);
    const DigitPicture& t1 = Game.PictureBank[1];
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(t1.At(i, 1), i - 1);
    for (int i = 11; i <= 20; ++i) EXPECT_EQ(t1.At(i, 1), 7) << "left by the title file";
    const int row2[] = {1, 2, 0, 4};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(t1.At(i, 2), row2[i - 1]);
    EXPECT_EQ(t1.At(20, 2), 9);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(t1.At(i, 3), (i - 1) % 10);
    EXPECT_EQ(Game.PictureBank[6].At(20, 19), 2);
    EXPECT_EQ(Game.PictureBank[6].At(20, 20), 2) << "the missing last row repeats the one before";
    // An empty actor file: every sprite row is what picture.txt left in the buffer.
    for (int k = 1; k <= 12; ++k)
        for (int j = 1; j <= 20; ++j) EXPECT_EQ(Game.ActorBank[k].At(20, j), 2);
    EXPECT_EQ(Game.VacatedPicture, 2);
    EXPECT_EQ(Game.PictureBank[0].At(1, 1), 0);
}

TEST(SpriteBanks, FirstTitleLineShortAndLfOnlyFiles) {
    GameDir dir;
    dir.Write("Chars/OUT_TEXT.txt", CrLf({"55"}) + Lines(99, std::string(20, '3')));
    // LF-only lines read as one line: every row repeats the file's first 20 characters.
    std::string lfOnly;
    for (int i = 0; i < 120; ++i) lfOnly += "123456789\n";
    dir.Write("Chars/picture.txt", lfOnly);
    RunResult r = dir.Run("wait\n");
    EXPECT_EQ(PixelAt(202, 102), 5);
    EXPECT_EQ(PixelAt(206, 102), 0) << "nothing was in the buffer before the first line";
    StartWith(dir);
    const uint8_t expected[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 20; ++j)
            for (int i = 1; i <= 20; ++i)
                ASSERT_EQ(Game.PictureBank[k].At(i, j), expected[i - 1])
                    << k << " " << i << " " << j;
    (void)r;
}

TEST(SpriteBanks, TheLastActorPixelPicksTheTileLeftBehindThePlayer) {
    GameDir dir;
    std::ifstream in(SourceDir() + "/game/Chars/actor.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string actor = s.str();
    // The shipped sprites leave black behind the player: line 240 ends in "0".
    ASSERT_GE(actor.size(), 3u);
    EXPECT_EQ(actor.substr(actor.size() - 3), "0\r\n");
    StartWith(dir);
    EXPECT_EQ(Game.VacatedPicture, 0);
    // A '5' there leaves the lair tile behind.
    actor[actor.size() - 3] = '5';
    dir.Write("Chars/actor.txt", actor);
    StartWith(dir);
    EXPECT_EQ(Game.VacatedPicture, 5);
}

// Where the program is, as the page reads it beside the picture: the stage, the intro's delays
// left, and the fields of the JSON it is told in.
TEST(Stage, FollowsTheTitleTheIntroPlayAndTheEndScreen) {
    struct Case {
        const char* name;
        std::string tape;
        Stage stage;
        int delaysLeft;
        std::string json; // with 1234 ms of intro left and no end
    };
    const std::string first = "\"LevelName\": \"Level 1\", \"Minutes\": 4, \"Seconds\": 59";
    const Case cases[] = {
        {"the menu", "wait\n", Stage::Title, 0,
         R"({"Stage": "title", "IntroMsLeft": 0, "LevelName": "", "Minutes": 0, "Seconds": 0, )"
         R"("GameComplete": 0, "ExitCode": null})"},
        {"the intro's first delay", "type 1\nms 1\n", Stage::Intro, 1000,
         R"({"Stage": "intro", "IntroMsLeft": 1234, "LevelName": "Level 1", "Minutes": 0, )"
         R"("Seconds": 0, "GameComplete": 0, "ExitCode": null})"},
        {"a second into the intro", "type 1\nms 1000\n", Stage::Intro, 996, ""},
        {"the intro's last delay", "type 1\nms 199900\n", Stage::Intro, 1, ""},
        {"after the intro", "type 1\nwait\n", Stage::IntroWaits, 0, ""},
        {"playing", "type 1\nwait\ntype 6\nframes 50\n", Stage::Play, 0,
         R"({"Stage": "play", "IntroMsLeft": 0, )" + first +
             R"(, "GameComplete": 0, )"
             R"("ExitCode": null})"},
        {"the next level's intro", "type 1\nwait\ntype jumpy\nframes 5\nms 1000\n", Stage::Intro,
         996, ""},
        {"2 at the menu", "type 2\nwait\n", Stage::EndScreen, 0, ""},
        {"the game complete", "type 1\nwait\ntype champ\nwait\n", Stage::EndScreen, 0,
         R"({"Stage": "end-screen", "IntroMsLeft": 0, )" + first +
             R"(, "GameComplete": 1, )"
             R"("ExitCode": null})"},
    };
    GameDir dir;
    dir.Write("Chars/levels.txt", LevelFile({LevelMap().Set(5, 5, '2').Block("Level 1"),
                                             LevelMap().Set(5, 5, '2').Block("Level 2")}));
    for (const Case& c : cases) {
        dir.Run(c.tape);
        EXPECT_EQ(CurrentStage(), c.stage) << c.name;
        EXPECT_EQ(IntroDelaysLeft(), c.delaysLeft) << c.name;
        if (!c.json.empty()) {
            EXPECT_EQ(StageJson(1234, std::nullopt), c.json) << c.name;
        }
    }
    dir.Run("type 2\nwait\ntype x\nwait\n");
    EXPECT_EQ(StageJson(0, 0), R"({"Stage": "end-screen", "IntroMsLeft": 0, "LevelName": "", )"
                               R"("Minutes": 0, "Seconds": 0, "GameComplete": 0, "ExitCode": 0})");
}
} // namespace
