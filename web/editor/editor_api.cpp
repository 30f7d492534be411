// The editor page's way into the level editor: C functions over the WebAssembly heap. Each
// takes bytes and a length and answers with bytes, whose length ResultLength gives; the answer
// stays valid until the next call.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/cell_kinds.h"
#include "data/game_state.h"
#include "data/pictures.h"
#include "editor/editor.h"
#include "platform/files/files.h"
#include "platform/files/json.h"
#include "platform/screen/surface.h"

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

// The checker's levels, each as it leaves the map and the player when it has been read (and
// not played): what the level after it starts from. Kept by EditorOpenChecked, EditorCheckAll
// and EditorRecheck, so that a change to one level is checked without reading the others.
struct LevelContext {
    levelcheck::Map Loaded;
    levelcheck::Position Start;
    bool operator==(const LevelContext&) const = default;
};
std::vector<LevelContext> contexts;
// The contexts of the file last opened, until its levels are adopted.
std::vector<LevelContext> openedContexts;

void KeepContexts(const std::vector<levelcheck::Level>& levels, size_t skip, size_t at) {
    for (size_t k = skip; k < levels.size(); ++k) {
        size_t i = at + k - skip;
        if (contexts.size() <= i) contexts.resize(i + 1);
        contexts[i] = {levels[k].Loaded, levels[k].Start};
    }
}

// A short name for the map and start a level is read over: equal contexts, equal names.
std::string ContextName(size_t index) {
    if (index == 0 || index > contexts.size()) return "\"first\"";
    const LevelContext& c = contexts[index - 1];
    uint32_t h = 2166136261u;
    auto mix = [&](uint8_t b) { h = (h ^ b) * 16777619u; };
    for (const auto& column : c.Loaded.Cells)
        for (uint8_t code : column) mix(code);
    mix(static_cast<uint8_t>(c.Start.Col));
    mix(static_cast<uint8_t>(c.Start.Row));
    return "\"" + std::to_string(h) + "\"";
}

// Two levels that leave the map and the player exactly as level index - 1 left them (none for
// the first level), packed as the page packs levels: the first writes every cell and puts the
// player where that level left him (the start's own cell then reads Empty), the second writes
// every cell again and no start.
std::string ContextLevels(size_t index) {
    if (index == 0 || index > contexts.size()) return "";
    const LevelContext& c = contexts[index - 1];
    std::string cells;
    for (int row = 1; row <= leveledit::Rows; ++row)
        for (int col = 1; col <= leveledit::Columns; ++col)
            cells += static_cast<char>('0' + c.Loaded.At(col, row));
    std::string withStart = cells;
    if (c.Start.Col >= 1 && c.Start.Col <= leveledit::Columns && c.Start.Row >= 1 &&
        c.Start.Row <= leveledit::Rows)
        withStart[static_cast<size_t>((c.Start.Row - 1) * leveledit::Columns + c.Start.Col - 1)] =
            StartChar;
    return "before\r" + withStart + "before\r" + cells;
}

// The checks (and the solver, for solve >= 0: 0 every level, N the Nth of the packed levels
// alone) over packed levels whose first skip levels only set the scene: they are left out of
// the answer, and the others numbered from first + 1, as they stand in the whole file. The
// report, or its reason when the file cannot be written.
// The solver's bound on memory in a browser tab's core, whose memory stays taken once grown.
constexpr double SolveMegabytes = 256;

bool CheckPacked(const std::string& packed, size_t skip, size_t first, int solve, double maxStates,
                 double seconds, levelcheck::Report& report, std::string& why) {
    std::vector<leveledit::EditLevel> levels;
    std::string bytes;
    if (!leveledit::Unpack(packed, levels) || levels.size() < skip) {
        why = "The levels handed over do not divide into levels.";
        return false;
    }
    if (!leveledit::Save(levels, bytes, why)) return false;
    levelcheck::CheckOptions options;
    options.FindingsOnly = solve < 0;
    options.OnlyLevel = solve < 0 ? 0 : solve;
    if (maxStates > 0) options.Limits.MaxStates = static_cast<int64_t>(maxStates);
    if (seconds > 0) options.Limits.Seconds = seconds;
    options.Limits.MaxMegabytes = SolveMegabytes;
    report = Space().Check(bytes, options);
    if (skip > 0) {
        report.Levels.erase(report.Levels.begin(),
                            report.Levels.begin() +
                                static_cast<long>(std::min(skip, report.Levels.size())));
        // What the file as a whole holds is told by the check of its first level.
        report.FileFindings.clear();
        if (report.OnlyLevel) report.OnlyLevel -= static_cast<int>(skip) - static_cast<int>(first);
    }
    for (size_t k = 0; k < report.Levels.size(); ++k) {
        report.Levels[k].Number = static_cast<int>(first + k + 1);
        report.Levels[k].Line = static_cast<int>((first + k) * (leveledit::Rows + 1) + 1);
    }
    return true;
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
    if (!leveledit::Save(levels, bytes, why)) return Answer("{\"why\":" + JsonText(why) + "}");
    levelcheck::CheckOptions options;
    options.FindingsOnly = solve < 0;
    options.OnlyLevel = solve < 0 ? 0 : solve;
    if (maxStates > 0) options.Limits.MaxStates = static_cast<int64_t>(maxStates);
    if (seconds > 0) options.Limits.Seconds = seconds;
    options.Limits.MaxMegabytes = SolveMegabytes;
    return Answer(leveledit::ReportJson(Space().Check(bytes, options), solve >= 0));
}

// The level file's bytes opened (as EditorOpen) and checked as they stand, in one reading:
// {"opened": ..., "report": ..., "contexts": [...]}. The levels' contexts are kept for
// EditorRecheck.
const char* EditorOpenChecked(const char* bytes, int length) {
    levelcheck::Report report;
    leveledit::Opened read = Space().Open(std::string(bytes, static_cast<size_t>(length)), &report);
    std::string names;
    if (read.Ok) {
        std::swap(contexts, openedContexts);
        contexts.clear();
        KeepContexts(report.Levels, 0, 0);
        for (size_t k = 0; k < report.Levels.size(); ++k) names += (k ? "," : "") + ContextName(k);
        std::swap(contexts, openedContexts);
    }
    return Answer("{\"opened\":" + leveledit::OpenedJson(read) + ",\"report\":" +
                  (read.Ok ? leveledit::ReportJson(report, false) : std::string("null")) +
                  ",\"contexts\":[" + names + "]}");
}

// The checks of every packed level as they will be saved, their contexts kept: {"report": ...,
// "contexts": [...]} (the name of each level's context), or {"why": ...}.
const char* EditorCheckAll(const char* packed, int length) {
    levelcheck::Report report;
    std::string why;
    if (!CheckPacked(std::string(packed, static_cast<size_t>(length)), 0, 0, -1, 0, 0, report, why))
        return Answer("{\"why\":" + JsonText(why) + "}");
    contexts.clear();
    KeepContexts(report.Levels, 0, 0);
    std::string names;
    for (size_t k = 0; k < report.Levels.size(); ++k) names += (k ? "," : "") + ContextName(k);
    return Answer("{\"report\":" + leveledit::ReportJson(report, false) + ",\"contexts\":[" +
                  names + "]}");
}

// The levels of the file last opened become the checker's levels.
void EditorAdopt() {
    contexts = openedContexts;
}

// Levels inserted (count contexts not known yet) and removed at a place of the kept levels.
void EditorSplice(int at, int removed, int inserted) {
    size_t a = std::min(static_cast<size_t>(std::max(at, 0)), contexts.size());
    size_t r = std::min(static_cast<size_t>(std::max(removed, 0)), contexts.size() - a);
    contexts.erase(contexts.begin() + static_cast<long>(a),
                   contexts.begin() + static_cast<long>(a + r));
    contexts.insert(contexts.begin() + static_cast<long>(a),
                    static_cast<size_t>(std::max(inserted, 0)), LevelContext{});
}

// The packed levels from index first on, checked over the context the level before leaves:
// {"report": ..., "contexts": [...], "changed": 1 when the last of them leaves another context
// than it did before, so that the level after it must be checked again}, or {"why": ...}.
const char* EditorRecheck(const char* packed, int length, int first) {
    size_t at = static_cast<size_t>(std::max(first, 0));
    std::string prefix = ContextLevels(at);
    size_t skip = prefix.empty() ? 0 : 2;
    levelcheck::Report report;
    std::string why;
    if (!CheckPacked(prefix + std::string(packed, static_cast<size_t>(length)), skip, at, -1, 0, 0,
                     report, why))
        return Answer("{\"why\":" + JsonText(why) + "}");
    std::string names;
    for (size_t k = 0; k < report.Levels.size(); ++k) names += (k ? "," : "") + ContextName(at + k);
    size_t last = at + report.Levels.size() - 1;
    bool changed =
        report.Levels.empty() || last >= contexts.size() ||
        !(contexts[last] == LevelContext{report.Levels.back().Loaded, report.Levels.back().Start});
    std::vector<levelcheck::Level>& levels = report.Levels;
    KeepContexts(levels, 0, at);
    return Answer("{\"report\":" + leveledit::ReportJson(report, false) + ",\"contexts\":[" +
                  names + "],\"changed\":" + (changed ? "1" : "0") + "}");
}

// The two scene-setting levels for level index (see ContextLevels) with the name of its
// context: {"levels": packed, "context": name}. A solver elsewhere solves the level after them.
const char* EditorContext(int index) {
    size_t at = static_cast<size_t>(std::max(index, 0));
    std::string levels = ContextLevels(at);
    return Answer("{\"skip\":" + std::to_string(levels.empty() ? 0 : 2) +
                  ",\"levels\":" + JsonText(levels) + ",\"context\":" + ContextName(at) + "}");
}

// The checks and the solver over packed levels of which the first skip only set the scene
// (see EditorContext), the others numbered from first + 1: as EditorCheck answers.
const char* EditorCheckAfter(const char* packed, int length, int skip, int first, int solve,
                             double maxStates, double seconds) {
    levelcheck::Report report;
    std::string why;
    if (!CheckPacked(std::string(packed, static_cast<size_t>(length)),
                     static_cast<size_t>(std::max(skip, 0)),
                     static_cast<size_t>(std::max(first, 0)), solve, maxStates, seconds, report,
                     why))
        return Answer("{\"why\":" + JsonText(why) + "}");
    return Answer(leveledit::ReportJson(report, solve >= 0));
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
    std::string bytes, why;
    ReadWholeFile((std::string(GameChars) + "/" + name).c_str(), bytes, why);
    return Answer(bytes);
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
        out += "\"char\":\"" + std::string(1, k.LevelChar) + "\",\"name\":" + JsonText(k.Name) +
               ",\"picture\":" + std::to_string(k.PagePicture) + "}";
    }
    return Answer(out + "],\"start\":\"" + std::string(1, StartChar) + "\"}");
}

} // extern "C"
