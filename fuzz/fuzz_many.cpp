// The checker and the level editor on files of many levels, at the sizes they take in: a short
// input is a recipe that a generator turns into a level file of up to 20,001 levels and, now
// and then, more than the editor's 16 MB. lairs-check's compact report must keep no more than
// it lists of a kind, stay short, and count every finding as the editor's report (which keeps
// them, summed in each level) counts them; the editor opens the file, or refuses it with words
// (too large, too many levels), and keeps a bounded number of findings in each level.
//
// The recipe: its first byte chooses (bit 0: the file is let grow past 16 MB, else to about
// 384 KB; bit 1: no "End." after the last level; bit 2: each name ends in its level's number),
// the next two the number of levels (little end first), and the rest, cut at bytes 0x1E, the
// name line and then row lines: level k takes its 40 rows from the row lines in turn, from the
// k-th on. Each name and row is written with CR LF after it (a line may hold more line ends).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check/check.h"
#include "editor/editor.h"
#include "harness.h"

namespace {

// A report of a few hundred kinds of findings, a few lines each, and the file's own: far below
// this whatever the file holds.
constexpr size_t MaxReportBytes = 1 << 20;

std::string Generate(std::string_view recipe) {
    if (recipe.size() < 3) return std::string(recipe);
    const auto choice = static_cast<uint8_t>(recipe[0]);
    const size_t levels = 1 + (static_cast<uint8_t>(recipe[1]) |
                               static_cast<size_t>(static_cast<uint8_t>(recipe[2])) << 8) %
                                  (leveledit::MaxLevels + 1);
    const size_t limit = choice & 1 ? leveledit::MaxFileBytes + (64 << 10) : size_t{384} << 10;
    std::vector<std::string_view> parts = fuzz::SplitParts(recipe.substr(3), 64);
    std::string_view name = parts[0];
    std::vector<std::string_view> rows(parts.begin() + 1, parts.end());
    if (rows.empty()) rows.push_back("");
    std::string file;
    for (size_t k = 0; k < levels && file.size() < limit; ++k) {
        file.append(name);
        if (choice & 4) file += std::to_string(k + 1);
        file += "\r\n";
        for (int j = 0; j < levelcheck::Rows; ++j) {
            file.append(rows[(k + static_cast<size_t>(j)) % rows.size()]);
            file += "\r\n";
        }
    }
    if (!(choice & 2)) file += "End.\r\n";
    return file;
}

// The closing count of a report, without the file's name before it.
std::string Counts(const std::string& report) {
    size_t last = report.rfind('\n', report.size() - 1 - (report.empty() ? 0 : 1));
    std::string line = report.substr(last == std::string::npos ? 0 : last + 1);
    size_t words = line.find(": ");
    return words == std::string::npos ? line : line.substr(words + 2);
}

void CheckJson(const std::string& json, const char* what) {
    size_t at = 0;
    if (!fuzz::IsJson(json, at)) fuzz::Fail("%s is no JSON at byte %zu", what, at);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::PrepareScratchGame(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = Generate({reinterpret_cast<const char*>(data), size});
    fuzz::InScratchGame inside;

    // lairs-check's own report: compact, findings alone.
    fuzz::WriteFile("Chars/levels.txt", bytes);
    levelcheck::CheckOptions options;
    options.FindingsOnly = true;
    options.Compact = true;
    levelcheck::Report compact = levelcheck::CheckLevelFile("Chars/levels.txt", options);
    if (!compact.Readable) fuzz::Fail("a regular file was not readable");
    std::map<std::string, size_t> kept;
    for (const levelcheck::Level& level : compact.Levels) {
        if (!level.Taken.empty() || !level.RowLengths.empty())
            fuzz::Fail("level %d keeps its cells in a compact report", level.Number);
        for (const levelcheck::Finding& f : level.Findings)
            if (++kept[levelcheck::AlikeKey(f)] > static_cast<size_t>(levelcheck::ListedAlike))
                fuzz::Fail("a compact report keeps more than %d findings like \"%s\"",
                           levelcheck::ListedAlike, f.Text.c_str());
    }
    const std::string text = levelcheck::FormatReport(compact);
    if (text.size() > MaxReportBytes)
        fuzz::Fail("a report of %zu bytes for %zu levels", text.size(), compact.Levels.size());

    // The editor's: opened, or refused with words.
    leveledit::Workspace space("edit", "Chars");
    levelcheck::Report summed;
    leveledit::Opened opened = space.Open(bytes, &summed);
    if (!opened.Ok) {
        if (opened.Why.empty()) fuzz::Fail("the levels refused without a word");
        if (bytes.size() > leveledit::MaxFileBytes) {
            if (opened.Why.find(" bytes") == std::string::npos)
                fuzz::Fail("a file too large refused as: %s", opened.Why.c_str());
        } else if (compact.Levels.size() > leveledit::MaxLevels) {
            if (opened.Why.find("more than 20,000 levels") == std::string::npos)
                fuzz::Fail("%zu levels refused as: %s", compact.Levels.size(), opened.Why.c_str());
        } else if (!compact.Levels.empty() && opened.Why.find("binary") == std::string::npos) {
            fuzz::Fail("%zu levels refused: %s", compact.Levels.size(), opened.Why.c_str());
        }
        return 0;
    }
    if (bytes.size() > leveledit::MaxFileBytes || opened.Levels.size() > leveledit::MaxLevels)
        fuzz::Fail("%zu bytes of %zu levels opened", bytes.size(), opened.Levels.size());
    if (opened.Levels.size() != compact.Levels.size() ||
        summed.Levels.size() != opened.Levels.size())
        fuzz::Fail("the editor opens %zu levels, the checker reads %zu", opened.Levels.size(),
                   compact.Levels.size());
    for (const levelcheck::Level& level : summed.Levels) {
        std::map<std::string, int> alike;
        for (const levelcheck::Finding& f : level.Findings)
            if (f.Count == 1 && ++alike[levelcheck::AlikeKey(f)] > levelcheck::ListedAlike)
                fuzz::Fail("level %d keeps more than %d findings like \"%s\"", level.Number,
                           levelcheck::ListedAlike, f.Text.c_str());
    }
    // Summed or left out, every finding is counted the same.
    const std::string editorText = levelcheck::FormatReport(summed);
    if (Counts(editorText) != Counts(text))
        fuzz::Fail("the counts differ:\n  %s  %s", Counts(text).c_str(),
                   Counts(editorText).c_str());
    if (bytes.size() <= (256 << 10)) {
        CheckJson(leveledit::OpenedJson(opened), "the opened file's JSON");
        CheckJson(leveledit::ReportJson(summed, false), "the report's JSON");
    }
    return 0;
}
