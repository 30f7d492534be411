// The state dump, on its own so that every build of the game can write it (the web page has
// no libpng for the screenshots beside it in run.cpp).
#include <cstdint>
#include <cstdio>

#include "data/game_state.h"
#include "platform/files/json.h"
#include "platform/keys/keyboard_feed.h"
#include "tape_run.h"

namespace {
void JsonText(std::string& out, const LineText& t) {
    AppendJsonText(out, std::string_view(t.Chars, t.Length));
}
void JsonText(std::string& out, std::string_view s) {
    AppendJsonText(out, s);
}

// Every number is 64 bits wide, on every platform: the frames and the clock pass 2^31 in a
// long run, and a long is 32 bits in WebAssembly.
void Field(std::string& out, const char* name, int64_t value) {
    // The comma comes first, so Field can only follow an earlier member. The first key of each
    // object is therefore written by hand: End for the dump, Col for a zombie.
    out += ", \"";
    out += name;
    out += "\": " + std::to_string(value);
}
} // namespace

std::string StateDump(const RunResult* run, int64_t frames, int64_t clockMs) {
    const GameState& g = Game;
    std::string out = "{\"End\": ";
    if (run)
        JsonText(out, RunEndName(run->End));
    else
        out += "null";
    out += ", \"ExitCode\": ";
    // Null covers two cases: no run was given, or the run ended without an exit code.
    out += run && run->ExitCode ? std::to_string(*run->ExitCode) : "null";
    Field(out, "Frames", frames);
    Field(out, "ClockMs", clockMs);
    out += ", \"KeysWaiting\": ";
    // Taken from the live keyboard buffer, not from run->KeysWaiting, just as the fields below
    // come from the live Game: a dump of a finished run must be made before the next ResetRun.
    JsonText(out, KeysWaiting());
    out += ",\n \"LevelName\": ";
    JsonText(out, g.LevelName);
    Field(out, "GameComplete", g.GameComplete);
    // Only a line break: the comma between the members comes from the next Field.
    out += "\n";
    Field(out, "PageCol", g.PageCol);
    Field(out, "PageRow", g.PageRow);
    Field(out, "PageOriginCol", g.PageOriginCol);
    Field(out, "PageOriginRow", g.PageOriginRow);
    Field(out, "Facing", g.Facing);
    Field(out, "VacatedPicture", g.VacatedPicture);
    out += "\n";
    Field(out, "Minutes", g.Minutes);
    Field(out, "Seconds", g.Seconds);
    Field(out, "FrameCount", g.FrameCount);
    Field(out, "Running", g.Running);
    out += "\n";
    Field(out, "ZombiesOut", g.ZombiesOut);
    Field(out, "ZombieTick", g.ZombieTick);
    Field(out, "ZombieCount", g.ZombieCount);
    out += ",\n \"ZombieTable\": [";
    // All MaxZombies slots are written whatever ZombieCount says, so the array has the same length
    // in every dump.
    for (int k = 0; k < MaxZombies; ++k) {
        const ZombieEntry& z = g.ZombieTable[k];
        out += k ? ",\n   {" : "\n   {";
        out += "\"Col\": " + std::to_string(z.Col);
        Field(out, "Row", z.Row);
        Field(out, "Sprite", z.Sprite);
        Field(out, "PrevCol", z.PrevCol);
        Field(out, "PrevRow", z.PrevRow);
        Field(out, "StepCol", z.StepCol);
        Field(out, "StepRow", z.StepRow);
        Field(out, "Stopped", z.Stopped);
        out += "}";
    }
    out += "],\n \"FrameKey\": ";
    // FrameKey is a single char without a terminator, hence the explicit length of 1.
    JsonText(out, std::string_view(&g.FrameKey, 1));
    out += ", \"TypedWindow5\": ";
    JsonText(out, g.TypedWindow5);
    out += ", \"TypedWindow7\": ";
    JsonText(out, g.TypedWindow7);
    out += ",\n \"WorldMap\": [";
    // WorldMap is indexed column first. With rows in the outer loop each string is one map row,
    // read from left to right.
    for (int row = 0; row < MapRows; ++row) {
        std::string digits;
        // One digit a cell keeps the character's position equal to the column index; a cell value
        // of 12 would show as 2.
        for (int col = 0; col < MapColumns; ++col)
            digits += static_cast<char>('0' + g.WorldMap[col][row] % 10);
        out += row ? ",\n  \"" : "\n  \"";
        out += digits + "\"";
    }
    out += "]}\n";
    return out;
}
