// The line reader and the two loaders, from one fuzzed file. The reader is held against a
// model of its rules (a line ends at CR, a LF right after the CR belongs to it, byte 26 ends the
// content, 60 characters are kept and the rest of the buffer stays); the picture loader against
// the same model; the level loader against the rules that always hold after a level is read.
#include <cstring>
#include <string>

#include "data/game_state.h"
#include "data/level_loader.h"
#include "data/pictures.h"
#include "harness.h"
#include "platform/backends/headless_backend.h"
#include "platform/files/textfile.h"

namespace {
// The model of the line reader.
struct ModelFile {
    std::string_view Bytes;
    size_t Pos = 0;
    bool Ended = false;

    explicit ModelFile(std::string_view bytes) : Bytes(bytes) { NoteEnd(); }
    void NoteEnd() {
        if (Pos == Bytes.size() || Bytes[Pos] == 26) Ended = true;
    }
    void Read(LineText& line) {
        int n = 0;
        while (!Ended) {
            char c = Bytes[Pos++];
            if (c == '\r') {
                if (Pos < Bytes.size() && Bytes[Pos] == '\n') ++Pos;
                break;
            }
            if (n < LineLimit) line.Chars[n++] = c;
            NoteEnd();
        }
        line.Length = static_cast<uint8_t>(n);
        NoteEnd();
    }
};

bool Same(const LineText& a, const LineText& b) {
    return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, sizeof a.Chars) == 0;
}

void CheckReader(std::string_view bytes) {
    fuzz::WriteFile("Chars/lines.txt", bytes);
    TextFile file;
    OpenTextFile(file, "Chars/lines.txt", {0, 0});
    ModelFile model(bytes);
    // The buffers start alike but not blank, so that kept characters show.
    LineText got, want;
    std::memset(got.Chars, '@', sizeof got.Chars);
    want = got;
    for (size_t reads = 0;; ++reads) {
        if (ContentEnded(file) != model.Ended)
            fuzz::Fail("read %zu: the end is %d, the model says %d", reads, ContentEnded(file),
                       model.Ended);
        if (model.Ended && reads > 0) break;
        ReadLine(file, got, {0, 0});
        model.Read(want);
        if (!Same(got, want))
            fuzz::Fail("read %zu: %d characters, the model has %d", reads + 1, got.Length,
                       want.Length);
    }
    // After the end every read is an empty line that keeps the buffer.
    ReadLine(file, got, {0, 0});
    model.Read(want);
    if (!Same(got, want) || got.Length != 0) fuzz::Fail("a read after the end was not empty");
    CloseTextFile(file, {0, 0});
}

void CheckPictures(std::string_view tiles, std::string_view actors) {
    fuzz::WriteFile("Chars/picture.txt", tiles);
    fuzz::WriteFile("Chars/actor.txt", actors);
    std::memset(&Game.LineBuffer, 0, sizeof Game.LineBuffer);
    LoadSpriteBanks();
    // The model: one buffer shared by both files, as the game shares it.
    LineText buffer{};
    auto compare = [&](std::string_view bytes, const DigitPicture* bank, int count,
                       const char* name) {
        ModelFile model(bytes);
        for (int k = 1; k <= count; ++k)
            for (int j = 1; j <= 20; ++j) {
                model.Read(buffer);
                for (int i = 1; i <= 20; ++i)
                    if (bank[k].At(i, j) != DigitColour(buffer.Chars[i - 1]))
                        fuzz::Fail("%s: picture %d, pixel (%d, %d) is %d, not %d", name, k, i, j,
                                   bank[k].At(i, j), DigitColour(buffer.Chars[i - 1]));
            }
    };
    compare(tiles, Game.PictureBank, 6, "picture.txt");
    compare(actors, Game.ActorBank, 12, "actor.txt");
}

void CheckLevels(std::string_view bytes) {
    fuzz::WriteFile("Chars/levels.txt", bytes);
    OpenTextFile(Game.LevelFile, "Chars/levels.txt", {0, 0});
    // The first eight levels: a file of many short lines holds dozens more, each the rows
    // before it repeated, which only cost the time new inputs could have.
    for (size_t level = 0; level < 8; ++level) {
        bool ranOut = ContentEnded(Game.LevelFile);
        ReadLine(Game.LevelFile, Game.LevelName, {0, 0});
        if (ranOut || IsLevelTerminator(Game.LevelName)) break;
        LoadLevelMap();
        if (Game.ZombieCount < 0 || Game.ZombieCount > MaxZombies)
            fuzz::Fail("level %zu: %d zombies", level + 1, Game.ZombieCount);
        for (int k = 1; k <= Game.ZombieCount; ++k)
            if (!InMap(Zombie(k).Col, Zombie(k).Row) || Cell(Zombie(k).Col, Zombie(k).Row) != Lair)
                fuzz::Fail("level %zu: zombie %d at (%d, %d) is on no lair", level + 1, k,
                           Zombie(k).Col, Zombie(k).Row);
        for (int i = 1; i <= MapColumns; ++i)
            for (int j = 1; j <= MapRows; ++j)
                if (Cell(i, j) > OpenLair || Cell(i, j) == 2)
                    fuzz::Fail("level %zu: cell (%d, %d) holds %d", level + 1, i, j, Cell(i, j));
        int col = PlayerMapCol(), row = PlayerMapRow();
        if (!(col == 0 && row == 0) &&
            (!InMap(col, row) || Game.PageCol < 1 || Game.PageCol > PageColumns ||
             Game.PageRow < 1 || Game.PageRow > PageRows))
            fuzz::Fail("level %zu: the start (%d, %d) is off the map", level + 1, col, row);
    }
    CloseTextFile(Game.LevelFile, {0, 0});
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fuzz::InScratchGame inside;
    Tape none;
    HeadlessBackend backend(none, 1, [](StepKind, const std::string&) { return true; });
    SetBackend(&backend);
    ResetGameState();
    try {
        CheckReader(input);
        // The same bytes as both picture files, and as a file of levels.
        std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
        CheckPictures(parts[0], parts.size() > 1 ? parts[1] : parts[0]);
        CheckLevels(input);
    } catch (const HeadlessStop& stop) {
        fuzz::Fail("a file operation failed: %s %d", RunEndName(stop.End), stop.ExitCode);
    }
    CloseAllTextFiles();
    SetBackend(nullptr);
    return 0;
}
