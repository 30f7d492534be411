/*
 * Names the tapes of kept games, finds the one to resume and puts tapes aside. LookAtKeptGames
 * goes through a folder's tapes from the newest, passing each through Busy and WhyNot, until one
 * fits its levels and holds typed keys. A levels copy is tied to its tape in two ways: by the
 * comment KeptLevelsComment words and LevelsNamed reads back, and by the name KeptLevelsName
 * derives from the tape's, which PutAside goes by.
 */
#include "platform/backends/kept_games.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#include "platform/files/files.h"

namespace fs = std::filesystem;

namespace {
const char LevelsCommentStart[] = "# The levels played are kept beside it: ";

// The name of the levels copy a kept tape's text names; empty when none.
std::string LevelsNamed(const std::string& text) {
    // Only the unbroken run of # lines at the head is searched; the first other line, a blank one
    // included, ends it.
    size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // sizeof counts the closing 0 of the array too, hence the 1 taken off.
        if (line.starts_with(LevelsCommentStart)) return line.substr(sizeof LevelsCommentStart - 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// Whether another program holds the writer's lock of the file at path (a game running in
// another window keeps its tape so).
bool Busy(const std::string& path) {
    OpenResult open = OpenRegularFile(path.c_str());
    // A file that cannot be opened counts as not busy, so that it goes on to WhyNot and its reason
    // can be told.
    if (!open.File) return false;
    bool busy = !LockForWriting(fileno(open.File));
    std::fclose(open.File);
    return busy;
}

std::string Sum(uint64_t bytes, uint32_t crc) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu bytes, CRC-32 %08x",
                  static_cast<unsigned long long>(bytes), crc);
    return text;
}

// Why the kept tape at path cannot be resumed over the levels at levelsPath; empty when it can.
// Fills game.
std::string WhyNot(const std::string& folder, const std::string& path,
                   const std::string& levelsPath, KeptGame& game) {
    std::string text, why;
    if (!ReadWholeFile(path.c_str(), text, why, MaxTapeBytes, "a tape")) return why;
    if (!ParseTape(text, game.Steps, why)) return why;
    if (!game.Steps.HasLevels) return "it names no levels file";
    std::string levels = LevelsNamed(text), against = levelsPath;
    if (!levels.empty()) {
        // The copy lies directly in the tape's folder, so a name that leads through another one is
        // refused before a path is built from it.
        if (levels.find('/') != std::string::npos) return "its levels' name is not a kept copy's";
        game.Levels = folder + "/" + levels;
        against = game.Levels;
    }
    uint32_t crc = 0;
    uint64_t bytes = 0;
    if (!FileCrc32(against.c_str(), crc, bytes))
        return levels.empty() ? "its levels, " + against + ", cannot be read"
                              : "the levels it was played over, kept in " + against + ", are gone";
    if (crc != game.Steps.LevelsCrc || bytes != game.Steps.LevelsBytes)
        return "it was played over other levels (" +
               Sum(game.Steps.LevelsBytes, game.Steps.LevelsCrc) + ") than " + against + " (" +
               Sum(bytes, crc) + ")";
    return "";
}
} // namespace

std::string KeptGamesFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/lairs";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/state/lairs";
    return "";
}

std::string NewKeptGameName() {
    std::time_t now = std::time(nullptr);
    char name[96] = "game";
    if (std::tm* utc = std::gmtime(&now))
        std::snprintf(name, sizeof name, "game-%04d%02d%02d-%02d%02d%02d-%ld.tape",
                      utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday, utc->tm_hour, utc->tm_min,
                      utc->tm_sec, static_cast<long>(getpid()));
    return name;
}

std::string KeptLevelsComment(const std::string& levelsName) {
    // The 2 skips the "# " of the constant, which the recorder's Comment puts before the text
    // itself; with it the line would begin "# # " and LevelsNamed would not know it.
    return std::string(LevelsCommentStart + 2) + levelsName;
}

std::string KeptLevelsName(const std::string& tapeName) {
    std::string stem =
        tapeName.ends_with(".tape") ? tapeName.substr(0, tapeName.size() - 5) : tapeName;
    return stem + ".levels";
}

KeptGamesLook LookAtKeptGames(const std::string& folder, const std::string& levelsPath) {
    KeptGamesLook look;
    std::vector<std::pair<fs::file_time_type, std::string>> tapes;
    std::error_code error;
    // With an error code given, a folder that cannot be opened yields no entries instead of
    // throwing, and the look comes back empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code e;
        if (entry.path().extension() != ".tape" || !entry.is_regular_file(e)) continue;
        tapes.emplace_back(entry.last_write_time(e), entry.path().string());
    }
    // Pairs compare by time and then by path, so tapes written at the same time still come in a
    // fixed order, the greater path first.
    std::sort(tapes.begin(), tapes.end(), std::greater<>());
    for (const auto& [when, path] : tapes) {
        (void)when;
        // Left out of Refused and Empty alike, so a caller never hears of a tape that is still
        // being played.
        if (Busy(path)) continue; // a game running in another window
        KeptGame game;
        game.Path = path;
        std::string why = WhyNot(folder, path, levelsPath, game);
        if (!why.empty()) {
            look.Refused.emplace_back(path, why);
            continue;
        }
        bool typed = false;
        for (const TapeStep& step : game.Steps.Steps) {
            typed |= step.Kind == StepKind::Type;
            if (step.Kind == StepKind::Frames) game.Frames += step.N;
            if (step.Kind == StepKind::Ms) game.Ms += step.N;
        }
        // Tested after WhyNot: a tape without keys whose levels do not match is among Refused, not
        // here.
        if (!typed) {
            look.Empty.push_back(path);
            continue;
        }
        look.Newest = std::move(game);
        break;
    }
    return look;
}

std::string PutAside(const std::string& folder, const std::string& path, std::string& why) {
    std::error_code error;
    fs::path aside = fs::path(folder) / "aside";
    fs::create_directories(aside, error);
    fs::path from(path), to = aside / from.filename();
    // Not tried when the folder could not be made, so that why tells of that first failure.
    if (!error) fs::rename(from, to, error);
    if (error) {
        why = error.message();
        return "";
    }
    // Found by the tape's name, without reading the tape, so a refused tape that cannot be parsed
    // takes its copy along too. The tape has moved by now, and its new path is returned whatever
    // becomes of the copy.
    fs::path levels = from.parent_path() / KeptLevelsName(from.filename().string());
    if (fs::exists(levels, error)) fs::rename(levels, aside / levels.filename(), error);
    return to.string();
}
