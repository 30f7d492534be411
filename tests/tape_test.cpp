// The regression tapes: every folder under tests/tapes holds a tape, the state dump expected at
// its end and, where pixels matter, the expected screen. Each runs through lairs-replay in a
// scratch copy of the game folder (files in the tape's own Chars/ replace the shipped ones) and
// any difference is shown field by field.
//
// LAIRS_UPDATE_TAPES=1 writes the actual dump (and screen, where expected.png exists) back as
// the expectation; look at what changed before committing it.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "json.h"
#include "platform/files/png.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> TapeNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(SourceDir()) / "tests" / "tapes"))
        if (entry.is_directory() && fs::exists(entry.path() / "tape"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Tapes : public testing::TestWithParam<std::string> {};

TEST_P(Tapes, EndsAsExpected) {
    fs::path dir = fs::path(SourceDir()) / "tests" / "tapes" / GetParam();
    GameDir game;
    if (fs::exists(dir / "Chars"))
        for (const auto& f : fs::directory_iterator(dir / "Chars"))
            game.Write("Chars/" + f.path().filename().string(), ReadAll(f.path()));
    std::string args;
    if (fs::exists(dir / "args")) args = " " + ReadAll(dir / "args");
    while (!args.empty() && (args.back() == '\n' || args.back() == '\r')) args.pop_back();
    std::string command = "cd '" + game.Path() + "' && '" LAIRS_REPLAY "' '" +
                          (dir / "tape").string() + "' --dump actual.json --screen actual.png" +
                          args + " >stdout.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::string actualText = ReadAll(fs::path(game.Path()) / "actual.json");
    bool update = std::getenv("LAIRS_UPDATE_TAPES") != nullptr;
    if (update) {
        std::ofstream(dir / "expected.json", std::ios::binary) << actualText;
        if (fs::exists(dir / "expected.png"))
            fs::copy_file(fs::path(game.Path()) / "actual.png", dir / "expected.png",
                          fs::copy_options::overwrite_existing);
    }
    JsonValue expected, actual;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadAll(dir / "expected.json"), expected, error)) << error;
    ASSERT_TRUE(ParseJson(actualText, actual, error)) << error;
    std::vector<std::string> differences;
    JsonDifferences(expected, actual, "", differences);
    for (const std::string& d : differences) ADD_FAILURE() << GetParam() << ": " << d;

    if (fs::exists(dir / "expected-stdout.txt")) {
        EXPECT_EQ(ReadAll(dir / "expected-stdout.txt"),
                  ReadAll(fs::path(game.Path()) / "stdout.txt"));
    }

    if (fs::exists(dir / "expected.png")) {
        RgbImage want, got;
        ASSERT_TRUE(ReadPngRgb((dir / "expected.png").string(), want, error)) << error;
        ASSERT_TRUE(ReadPngRgb(game.Path() + "/actual.png", got, error)) << error;
        ASSERT_EQ(want.Width, got.Width);
        ASSERT_EQ(want.Height, got.Height);
        int wrong = 0;
        for (size_t i = 0; i < want.Pixels.size(); ++i)
            if (want.Pixels[i] != got.Pixels[i] && ++wrong <= 5)
                ADD_FAILURE() << GetParam() << ": pixel (" << i % want.Width << ", "
                              << i / want.Width << ")";
        EXPECT_EQ(wrong, 0) << "pixels that differ from expected.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Replay, Tapes, testing::ValuesIn(TapeNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
} // namespace
