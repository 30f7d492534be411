// A whole headless game from fuzzed data files and a tape. The input is cut at bytes 0x1E into
// the tape, then Chars/levels.txt, picture.txt, actor.txt and OUT_TEXT.txt; a file the input
// does not give is the shipped one. After every frame the rules that always hold are checked:
// the player, every cell and every zombie on the map, the countdown in range, at most 15 keys
// waiting.
#include <cstdint>
#include <string>

#include "data/game_state.h"
#include "harness.h"
#include "platform/files/textfile.h"
#include "platform/keys/keyboard_feed.h"
#include "platform/screen/screen.h"
#include "shell/startup.h"
#include "tape_run.h"

namespace {
// Enough frames for the countdown's shortcut to release the zombies and for several of their
// steps; a longer run mostly repeats idle frames.
constexpr int64_t FrameLimit = 2000;

struct PlayerPlace {
    int16_t PageCol, PageRow, OriginCol, OriginRow;
    bool operator==(const PlayerPlace&) const = default;
};

PlayerPlace Place() {
    return {Game.PageCol, Game.PageRow, Game.PageOriginCol, Game.PageOriginRow};
}

bool IsCellCode(uint8_t code) {
    switch (code) {
    case Empty:
    case Wall:
    case Lair:
    case Exit:
    case Block:
    case ZombieCell:
    case OpenLair:
        return true;
    default:
        return false;
    }
}

// Whether every cell holds a cell code (0..7 but 2): one pass over the bytes that the compiler
// can vectorise, since it comes after every frame (the harness's own loop need not be watched
// by the sanitizers).
__attribute__((no_sanitize("address", "undefined"))) bool AllCellCodes() {
    const uint8_t* cells = &Game.WorldMap[0][0];
    uint8_t bad = 0;
    for (size_t i = 0; i < sizeof Game.WorldMap; ++i)
        bad |= static_cast<uint8_t>((cells[i] >> 3) | (cells[i] == 2));
    return bad == 0;
}

void CheckRules(const PlayerPlace& levelStart, int64_t frame) {
    int col = PlayerMapCol(), row = PlayerMapRow();
    // A level without a start leaves the player where the level before did (off the map in
    // the first level); from there the player never moves.
    bool unmoved = Place() == levelStart;
    if (InMap(col, row)) {
        if (Game.PageCol < 1 || Game.PageCol > PageColumns || Game.PageRow < 1 ||
            Game.PageRow > PageRows || Game.PageOriginCol % PageColumns != 0 ||
            Game.PageOriginRow % PageRows != 0)
            fuzz::Fail("frame %lld: page position (%d, %d) + (%d, %d)",
                       static_cast<long long>(frame), Game.PageCol, Game.PageRow,
                       Game.PageOriginCol, Game.PageOriginRow);
        uint8_t under = Cell(col, row);
        if (!unmoved && under != Empty && under != ZombieCell)
            fuzz::Fail("frame %lld: the player stands on cell code %d at (%d, %d)",
                       static_cast<long long>(frame), under, col, row);
    } else if (!unmoved) {
        fuzz::Fail("frame %lld: the player left the map, at (%d, %d)",
                   static_cast<long long>(frame), col, row);
    }
    if (!AllCellCodes())
        for (int i = 1; i <= MapColumns; ++i)
            for (int j = 1; j <= MapRows; ++j)
                if (!IsCellCode(Cell(i, j)))
                    fuzz::Fail("frame %lld: cell (%d, %d) holds code %d",
                               static_cast<long long>(frame), i, j, Cell(i, j));
    if (Game.ZombieCount < 0 || Game.ZombieCount > MaxZombies)
        fuzz::Fail("frame %lld: %d zombies", static_cast<long long>(frame), Game.ZombieCount);
    for (int k = 1; k <= Game.ZombieCount; ++k)
        if (!InMap(Zombie(k).Col, Zombie(k).Row))
            fuzz::Fail("frame %lld: zombie %d at (%d, %d)", static_cast<long long>(frame), k,
                       Zombie(k).Col, Zombie(k).Row);
    if (Game.Minutes < 0 || Game.Minutes > 299 || Game.Seconds < 0 || Game.Seconds > 59 ||
        Game.FrameCount < 0 || Game.FrameCount > 100)
        fuzz::Fail("frame %lld: countdown %d:%d, frame %d", static_cast<long long>(frame),
                   Game.Minutes, Game.Seconds, Game.FrameCount);
    if (KeysWaiting().size() > static_cast<size_t>(TypeAheadSize))
        fuzz::Fail("frame %lld: %zu keys waiting", static_cast<long long>(frame),
                   KeysWaiting().size());
}

class CheckedBackend : public HeadlessBackend {
  public:
    CheckedBackend(const Tape& tape, int64_t maxFrames, Writer writer)
        : HeadlessBackend(tape, maxFrames, std::move(writer)), tape(tape), maxFrames(maxFrames) {}
    // Delays come only from a level's intro, after its map was read: where play begins.
    void Delay(int ms) override {
        levelStart = Place();
        HeadlessBackend::Delay(ms);
    }
    void PaceFrame() override {
        CheckRules(levelStart, Frames() + 1);
        HeadlessBackend::PaceFrame();
        if (fuzz::OnlyIdleFramesAhead(*this, tape, maxFrames)) throw HeadlessStop{RunEnd::Limit, 0};
    }

  private:
    const Tape& tape;
    int64_t maxFrames;
    PlayerPlace levelStart{};
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    fuzz::QuietOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::SplitParts(input, 5);
    fuzz::InScratchGame inside;
    static const char* const files[] = {"Chars/levels.txt", "Chars/picture.txt", "Chars/actor.txt",
                                        "Chars/OUT_TEXT.txt"};
    for (size_t f = 0; f < 4; ++f)
        fuzz::WriteFile(files[f], f + 1 < parts.size() ? parts[f + 1] : fuzz::Shipped(files[f]));

    Tape tape;
    std::string error;
    if (!ParseTape(parts[0], tape, error)) return 0;

    ResetGameState();
    ResetKeyboard();
    ResetScreen();
    // Dump and screen steps are made but not written: the files are not what is tested.
    CheckedBackend backend(tape, FrameLimit, [&](StepKind kind, const std::string&) {
        if (kind == StepKind::Dump) StateDump(nullptr, 0, 0);
        return true;
    });
    SetBackend(&backend);
    try {
        backend.Start();
        RunProgram();
        fuzz::Fail("the program came back without ending");
    } catch (const HeadlessStop&) {
    }
    CloseAllTextFiles();
    SetBackend(nullptr);
    // The end screen's font goes again: a run that keeps allocations makes libFuzzer look for
    // a leak by running the input once more.
    ResetScreen();
    return 0;
}
