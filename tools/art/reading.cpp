// Files read as the game reads them, and what the tool says about them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "art/internal.h"
#include "data/cell_kinds.h"
#include "data/pictures.h"
#include "platform/files/files.h"

namespace artdetail {

const char* TileUse(int tile) {
    const CellKind* kind = KindWithPicture(tile);
    return kind ? kind->Name : "";
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of a path with its slash, empty for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Num(long v) {
    return std::to_string(v);
}

// A character as a message shows it.
std::string Shown(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127) return std::string("'") + c + "'";
    return "byte " + Num(u);
}

// The game's reader ends the program when a file cannot be opened, so every file is tried
// here first.
bool CheckReadable(const std::string& path, std::string& error) {
    // A FIFO or a device is refused at once, without waiting on it.
    OpenResult opened = OpenRegularFile(path.c_str());
    if (opened.Problem == OpenProblem::Folder) {
        error = path + " is a folder, not a file";
        return false;
    }
    if (opened.Problem != OpenProblem::None) {
        error = "cannot open " + path + ": " + OpenProblemText(opened);
        return false;
    }
    std::fclose(opened.File);
    return true;
}

bool Readable(const std::string& path) {
    std::string ignored;
    return CheckReadable(path, ignored);
}

// The lines of a file as the game's reader sees them; an empty file has none.
int CountLines(const std::string& path) {
    TextFile file;
    LineText scratch;
    OpenTextFile(file, path.c_str(), ToolSite);
    int n = 0;
    while (!ContentEnded(file)) {
        ReadLine(file, scratch, ToolSite);
        ++n;
    }
    CloseTextFile(file, ToolSite);
    return n;
}

// A word on a file whose line feeds stand alone: the game reads it as one long line.
std::string LineEndHint(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bool lf = false, cr = false;
    for (char c; in.get(c) && c != 26;) {
        lf = lf || c == '\n';
        cr = cr || c == '\r';
    }
    return lf && !cr ? " (its lines end with LF alone, and the game needs CR LF)" : "";
}

// The picture files the game reads before this one, in its order.
std::vector<std::string> FilesReadBefore(const std::string& name) {
    // The level file comes after every picture file.
    bool known = name == "levels.txt" || PicturesByName(name) != 0;
    std::vector<std::string> before;
    for (const PictureFileInfo& info : PictureFiles) {
        if (!known || name == info.Name) break;
        before.push_back(info.Name);
    }
    return before;
}

// Reads the files the game reads before `name` from the folder into the buffer. Their names,
// as sources 1, 2, ..., are returned.
std::vector<std::string> PrimeBuffer(const std::string& folder, const std::string& name,
                                     LineText& buffer, BufferOrigins& origins) {
    std::vector<std::string> read;
    for (const std::string& before : FilesReadBefore(name)) {
        std::string path = folder + before;
        if (!Readable(path)) continue;
        read.push_back(before);
        ReadLines(path, 20 * PicturesByName(before), buffer, origins, static_cast<int>(read.size()),
                  [](int, bool) {});
    }
    return read;
}

std::string TrailWarning(char last, const std::string& where) {
    std::string head = "the last pixel of the sprites (" + where + ") is " + Shown(last);
    if (last >= '1' && last <= '9' && KindWithPicture(last - '0'))
        return head + ": the game draws tile " + std::string(1, last) + " (" + TileUse(last - '0') +
               ") into every cell the player leaves; make it '0' for a black trail";
    if (last >= '1' && last <= '9')
        return head + ": the game draws tile " + std::string(1, last) +
               ", which does not exist, into every cell the player leaves (black); make it '0'";
    return head + ", no digit, which the game reads as tile 0; write '0'";
}

} // namespace artdetail
