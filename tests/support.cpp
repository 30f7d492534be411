/*
 * Gives the tests a throwaway copy of the game's data to alter, a way to play a tape in it, and
 * builders for the text of level files. A test creates a GameDir, overwrites or removes files in
 * it, then calls Run, which plays the tape with that directory as the current one. The current
 * directory and the screen belong to the whole process, so runs must follow one another, and
 * PixelAt sees what the latest run left.
 */
#include "support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/screen/screen.h"

namespace fs = std::filesystem;

std::string SourceDir() {
    return LAIRS_SOURCE_DIR;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A '#' drops a line only when it begins the first word: "a b # c" still gives four words. A file
// that cannot be opened gives no rows.
std::vector<std::vector<std::string>> CaseTable(const std::string& name) {
    std::istringstream in(ReadAll(SourceDir() + "/tests/cases/" + name));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        if (!row.empty() && row[0][0] != '#') rows.push_back(row);
    }
    return rows;
}

GameDir::GameDir() {
    char pattern[] = "/tmp/lairs-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    fs::path game = fs::path(SourceDir()) / "game";
    fs::copy(game / "Chars", fs::path(path) / "Chars", fs::copy_options::recursive);
    for (const char* font : {"gothiceng.jhf", "rowmant.jhf"})
        fs::copy_file(game / font, fs::path(path) / font);
}

GameDir::~GameDir() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void GameDir::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(path) / relative;
    // Missing parents are made too: writing "Chars/a.txt/x" makes a.txt a directory.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void GameDir::Remove(const std::string& relative) const {
    fs::remove_all(fs::path(path) / relative);
}

void GameDir::MakeFifo(const std::string& relative) const {
    // mkfifo fails if the name already exists.
    Remove(relative);
    if (mkfifo((fs::path(path) / relative).c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
}

RunResult GameDir::Run(const std::string& tapeText, int64_t maxFrames) const {
    Tape tape;
    std::string error;
    // Parsing comes before the directory change, so a bad tape throws with the current directory
    // untouched.
    if (!ParseTape(tapeText, tape, error)) throw std::runtime_error("bad tape: " + error);
    fs::path before = fs::current_path();
    fs::current_path(path);
    RunResult result = RunTape(tape, maxFrames);
    fs::current_path(before);
    return result;
}

std::string CrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\r\n";
    return s;
}

LevelMap::LevelMap(bool ring) : Rows(40, std::string(60, '0')) {
    if (!ring) return;
    for (int c = 1; c <= 60; ++c) Set(c, 1, '1').Set(c, 40, '1');
    for (int r = 1; r <= 40; ++r) Set(1, r, '1').Set(60, r, '1');
}

LevelMap& LevelMap::Set(int col, int row, char c) {
    // Columns and rows count from 1: Set(5, 6, c) changes Rows[5][4]. Outside 1..60 and 1..40,
    // at() throws.
    Rows.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(col - 1)) = c;
    return *this;
}

std::vector<std::string> LevelMap::Block(const std::string& name) const {
    std::vector<std::string> lines{name};
    lines.insert(lines.end(), Rows.begin(), Rows.end());
    return lines;
}

std::string LevelFile(const std::vector<std::vector<std::string>>& blocks) {
    std::vector<std::string> lines;
    for (const auto& b : blocks) lines.insert(lines.end(), b.begin(), b.end());
    // The end line follows the last block, so two 41-line blocks make 83 lines.
    lines.push_back("End.");
    return CrLf(lines);
}

int PixelAt(int x, int y) {
    return SurfaceAt(ScreenSurface(), x, y);
}
