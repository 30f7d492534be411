// The level editor's own work (tools/editor) on fuzzed files: each is opened, saved, and the
// saved file opened again, which must give the same levels and pictures, and save to the same
// bytes once more. A file refused must say why. The input is cut at bytes 0x1E into
// Chars/levels.txt, then OUT_TEXT.txt, picture.txt and actor.txt; the picture files given are
// opened first, in the game's order (what each leaves in the line buffer is where the next
// starts), then the levels.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/pictures.h"
#include "editor/editor.h"
#include "harness.h"

namespace {
// What the page is handed must be JSON its JSON.parse takes, whatever the names hold.
void CheckJson(const std::string& json, const char* what) {
    size_t at = 0;
    if (!fuzz::IsJson(json, at))
        fuzz::Fail("%s is no JSON at byte %zu: %s", what, at, json.substr(0, 2000).c_str());
}

// The levels as the page hands them back: each name, a carriage return, its 2400 cells.
std::string Packed(const std::vector<leveledit::EditLevel>& levels) {
    std::string out;
    for (const leveledit::EditLevel& level : levels) {
        out += level.Name + "\r";
        for (const auto& row : level.Cells) out.append(row.data(), row.size());
    }
    return out;
}

bool SamePictures(const std::vector<DigitPicture>& a, const std::vector<DigitPicture>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(a[k].Pixels, b[k].Pixels, sizeof a[k].Pixels) != 0) return false;
    return true;
}

void CheckPictures(const leveledit::Workspace& space, const std::string& name,
                   const std::string& bytes) {
    leveledit::OpenedPictures opened = space.OpenPictures(name, bytes);
    CheckJson(leveledit::PicturesJson(opened), "the pictures' JSON");
    if (!opened.Ok) {
        if (opened.Why.empty()) fuzz::Fail("%s refused without a word", name.c_str());
        return;
    }
    for (const DigitPicture& p : opened.Pictures)
        for (const auto& line : p.Pixels)
            for (uint8_t colour : line)
                if (colour > 9) fuzz::Fail("%s: a pixel of colour %d", name.c_str(), colour);
    std::string saved = leveledit::SavePictures(opened.Pictures);
    leveledit::OpenedPictures again = space.OpenPictures(name, saved);
    if (!again.Ok) fuzz::Fail("%s as saved is refused: %s", name.c_str(), again.Why.c_str());
    if (!SamePictures(opened.Pictures, again.Pictures))
        fuzz::Fail("%s as saved opens as other pictures", name.c_str());
    if (leveledit::SavePictures(again.Pictures) != saved)
        fuzz::Fail("%s saves to other bytes the second time", name.c_str());
}

bool NextToExit(const levelcheck::Map& map, int col, int row) {
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (InMap(col + dc, row + dr) && map.At(col + dc, row + dr) == Exit) return true;
    return false;
}

void CheckSolved(const leveledit::Workspace& space, const std::string& bytes) {
    levelcheck::CheckOptions options;
    options.OnlyLevel = 1;
    options.Limits.MaxStates = 20000;
    options.Limits.Seconds = 1e9; // the state bound alone stops a search: the same every run
    levelcheck::Report report = space.Check(bytes, options);
    CheckJson(leveledit::ReportJson(report, true), "the solved report's JSON");
    if (report.Levels.empty()) return;
    const levelcheck::Level& level = report.Levels.front();
    std::vector<leveledit::PathStep> path = leveledit::SolutionPath(level);
    if (level.Result.Result != levelcheck::Outcome::Solved) {
        if (!path.empty()) fuzz::Fail("a way drawn for a level not solved");
        return;
    }
    if (path.size() != level.Result.Frames.size())
        fuzz::Fail("%zu frames solve the level, %zu are drawn", level.Result.Frames.size(),
                   path.size());
    for (size_t n = 0; n < path.size(); ++n)
        if (path[n].Key != level.Result.Frames[n] || !InMap(path[n].Col, path[n].Row))
            fuzz::Fail("frame %zu of the way: key %d at (%d, %d)", n + 1, path[n].Key, path[n].Col,
                       path[n].Row);
    levelcheck::Position end =
        path.empty() ? level.Start : levelcheck::Position{path.back().Col, path.back().Row};
    if (!NextToExit(level.Loaded, end.Col, end.Row))
        fuzz::Fail("the way drawn ends at (%d, %d), by no exit", end.Col, end.Row);
}

void CheckLevels(const leveledit::Workspace& space, const std::string& bytes) {
    levelcheck::Report report;
    leveledit::Opened opened = space.Open(bytes, &report);
    CheckJson(leveledit::OpenedJson(opened), "the opened file's JSON");
    if (!opened.Ok) {
        if (opened.Why.empty()) fuzz::Fail("the levels refused without a word");
        return;
    }
    CheckJson(leveledit::ReportJson(report, false), "the report's JSON");
    // The page hands the levels back packed: they unpack as they were, but for the names
    // (a name holding a carriage return cannot be packed, and cannot be saved either).
    std::vector<leveledit::EditLevel> unpacked;
    bool packable = true;
    for (const leveledit::EditLevel& level : opened.Levels)
        packable = packable && level.Name.find('\r') == std::string::npos;
    if (packable && (!leveledit::Unpack(Packed(opened.Levels), unpacked) ||
                     unpacked.size() != opened.Levels.size()))
        fuzz::Fail("the packed levels do not unpack");
    for (size_t k = 0; packable && k < unpacked.size(); ++k)
        if (unpacked[k].Name != opened.Levels[k].Name ||
            unpacked[k].Cells != opened.Levels[k].Cells)
            fuzz::Fail("level %zu unpacks otherwise", k + 1);
    std::string saved, why;
    if (!leveledit::Save(opened.Levels, saved, why)) {
        if (why.empty()) fuzz::Fail("the levels not saved, without a word");
        return;
    }
    leveledit::Opened again = space.Open(saved);
    if (!again.Ok) fuzz::Fail("the levels as saved are refused: %s", again.Why.c_str());
    if (again.Levels.size() != opened.Levels.size())
        fuzz::Fail("%zu levels saved, %zu opened again", opened.Levels.size(), again.Levels.size());
    for (size_t k = 0; k < opened.Levels.size(); ++k) {
        const leveledit::EditLevel &a = opened.Levels[k], &b = again.Levels[k];
        if (a.Name != b.Name)
            fuzz::Fail("level %zu: named \"%s\", opened again as \"%s\"", k + 1, a.Name.c_str(),
                       b.Name.c_str());
        for (int r = 0; r < leveledit::Rows; ++r)
            for (int c = 0; c < leveledit::Columns; ++c) {
                if (a.Cells[r][c] != b.Cells[r][c])
                    fuzz::Fail("level %zu, row %d, column %d: '%c' saved, '%c' opened again", k + 1,
                               r + 1, c + 1, a.Cells[r][c], b.Cells[r][c]);
                if (b.Borrowed[r][c])
                    fuzz::Fail("level %zu, row %d: a saved row is short", k + 1, r + 1);
            }
    }
    // A quarter of the files: the first level solved, within a small bound, and its way
    // drawn as the page draws it.
    if (bytes.size() % 4 == 0) CheckSolved(space, bytes);
    std::string twice;
    if (!leveledit::Save(again.Levels, twice, why) || twice != saved)
        fuzz::Fail("the levels save to other bytes the second time");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::SplitParts(input, 4);
    fuzz::InScratchGame inside;
    // A fresh workspace each time, with the shipped pictures: the one before changed its own.
    leveledit::Workspace space("edit", "Chars");
    for (size_t f = 1; f < parts.size(); ++f)
        CheckPictures(space, PictureFiles[f - 1].Name, std::string(parts[f]));
    CheckLevels(space, std::string(parts[0]));
    return 0;
}
