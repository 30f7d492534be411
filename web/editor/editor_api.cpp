// The editor page's way into the level editor: C functions over the WebAssembly heap. Each
// takes bytes and a length and answers with bytes, whose length ResultLength gives; the answer
// stays valid until the next call.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "data/pictures.h"
#include "editor/editor.h"
#include "platform/surface.h"

namespace {

// The page's files: the shipped Chars folder is packed in at /game/Chars.
const char* GameChars = "/game/Chars";
std::string result, lastWhy;

const leveledit::Workspace& Space() {
    static leveledit::Workspace space("/edit", GameChars);
    return space;
}

const char* Answer(std::string text) {
    result = std::move(text);
    return result.c_str();
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

extern "C" {

int ResultLength() {
    return static_cast<int>(result.size());
}

// The level file's bytes as the editor's levels (see OpenedJson).
const char* EditorOpen(const char* bytes, int length) {
    return Answer(
        leveledit::OpenedJson(Space().Open(std::string(bytes, static_cast<size_t>(length)))));
}

// The file the game reads for the packed levels (see Unpack), or, when it cannot be written,
// an empty answer with the reason from EditorWhy.
const char* EditorSave(const char* packed, int length) {
    std::vector<leveledit::EditLevel> levels;
    std::string bytes, why;
    if (!leveledit::Unpack(std::string(packed, static_cast<size_t>(length)), levels))
        why = "The levels handed over do not divide into levels.";
    else if (!leveledit::Save(levels, bytes, why))
        bytes.clear();
    lastWhy = why;
    return Answer(bytes);
}

const char* EditorWhy() {
    return lastWhy.c_str();
}

// The checks (and, for solve >= 0, the solver: 0 every level, N level N alone) over the packed
// levels' file, as ReportJson; {"why": ...} when the file cannot be written.
const char* EditorCheck(const char* packed, int length, int solve, double maxStates,
                        double seconds) {
    std::vector<leveledit::EditLevel> levels;
    std::string bytes, why;
    if (!leveledit::Unpack(std::string(packed, static_cast<size_t>(length)), levels))
        return Answer("{\"why\":\"The levels handed over do not divide into levels.\"}");
    if (!leveledit::Save(levels, bytes, why)) return Answer("{\"why\":" + Quote(why) + "}");
    levelcheck::CheckOptions options;
    options.FindingsOnly = solve < 0;
    options.OnlyLevel = solve < 0 ? 0 : solve;
    if (maxStates > 0) options.Limits.MaxStates = static_cast<int64_t>(maxStates);
    if (seconds > 0) options.Limits.Seconds = seconds;
    return Answer(leveledit::ReportJson(Space().Check(bytes, options), solve >= 0));
}

// The checks of a file's own bytes, as opened: what the game would make of it.
const char* EditorCheckFile(const char* bytes, int length) {
    levelcheck::CheckOptions options;
    options.FindingsOnly = true;
    return Answer(leveledit::ReportJson(
        Space().Check(std::string(bytes, static_cast<size_t>(length)), options), false));
}

// A shipped file of Chars byte for byte: levels.txt or a picture file.
const char* EditorShipped(const char* name) {
    std::ifstream in(std::string(GameChars) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return Answer(s.str());
}

// A picture file's bytes, by its name, read as lairs-art reads it (see PicturesJson).
const char* EditorPictures(const char* name, const char* bytes, int length) {
    return Answer(leveledit::PicturesJson(
        Space().OpenPictures(name, std::string(bytes, static_cast<size_t>(length)))));
}

// The picture file for these colours: 400 digits a picture, row by row.
const char* EditorSavePictures(const char* digits, int length) {
    std::vector<DigitPicture> pictures(static_cast<size_t>(length / 400));
    for (size_t k = 0; k < pictures.size(); ++k)
        for (int row = 1; row <= 20; ++row)
            for (int col = 1; col <= 20; ++col)
                pictures[k].At(col, row) =
                    DigitColour(digits[k * 400 + static_cast<size_t>((row - 1) * 20 + col - 1)]);
    return Answer(leveledit::SavePictures(pictures));
}

// The shipped tiles as the game loads them: the sixteen colours as #rrggbb, tiles 1..6 each
// as 400 colour digits row by row, and the cell kinds with their level characters and tiles.
const char* EditorTiles() {
    if (chdir("/game") != 0) return Answer("");
    ResetGameState();
    LoadSpriteBanks();
    std::string out = "{\"palette\":[";
    char buf[16];
    for (size_t k = 0; k < Palette.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%s\"#%06X\"", k ? "," : "", Palette[k]);
        out += buf;
    }
    out += "],\"tiles\":[";
    for (int t = 1; t <= 6; ++t) {
        out += t > 1 ? ",\"" : "\"";
        for (int row = 1; row <= 20; ++row)
            for (int col = 1; col <= 20; ++col)
                out += static_cast<char>('0' + Game.PictureBank[t].At(col, row) % 16);
        out += "\"";
    }
    out += "],\"kinds\":[";
    for (const CellKind& k : CellKinds) {
        out += out.back() == '[' ? "{" : ",{";
        out += "\"char\":\"" + std::string(1, k.LevelChar) + "\",\"name\":" + Quote(k.Name) +
               ",\"picture\":" + std::to_string(k.PagePicture) + "}";
    }
    return Answer(out + "],\"start\":\"" + std::string(1, StartChar) + "\"}");
}

} // extern "C"
