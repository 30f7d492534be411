#include "platform/files/textfile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/files/files.h"
#include "platform/program.h"

namespace {
constexpr int MaxOpenFiles = 32;
FILE* files[MaxOpenFiles] = {};

// The files read in place of others: each the path the game names, and the one read for it.
std::vector<std::pair<std::string, std::string>> replaced;

char HexDigit(int v) {
    return "0123456789ABCDEF"[v & 15];
}

std::string Hex4(uint16_t v) {
    return {HexDigit(v >> 12), HexDigit(v >> 8), HexDigit(v >> 4), HexDigit(v)};
}

[[noreturn]] void RuntimeError(int code, CallSite site) {
    std::string text = "Runtime error ";
    text += static_cast<char>('0' + code / 100 % 10);
    text += static_cast<char>('0' + code / 10 % 10);
    text += static_cast<char>('0' + code % 10);
    text += " at " + Hex4(site.Segment) + ":" + Hex4(site.Offset) + ".\n";
    ConsoleWrite(text);
    EndProgram(code);
}

// The error number of a failed open, from errno and a look at the directory part.
int OpenErrorCode(int err, const char* path) {
    switch (err) {
    case ENOENT: {
        std::string dir(path);
        size_t slash = dir.rfind('/');
        if (slash == std::string::npos) return 2;
        dir.resize(slash);
        struct stat st;
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
        return 2;
    }
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    default:
        return 5;
    }
}

int ReadByte(TextFile& file, CallSite site) {
    int c = std::fgetc(files[file.Slot]);
    if (c == EOF && std::ferror(files[file.Slot])) RuntimeError(5, site);
    return c;
}

// Looks at the next byte without taking it: when the readable content ends there, the file
// says so now, before the read that would find it.
void NoteEnd(TextFile& file, CallSite site) {
    if (file.Ended) return;
    int c = ReadByte(file, site);
    if (c == EOF || c == 26)
        file.Ended = true;
    else
        std::ungetc(c, files[file.Slot]);
}
} // namespace

void OpenTextFile(TextFile& file, const char* path, CallSite site) {
    int slot = 0;
    while (slot < MaxOpenFiles && files[slot]) ++slot;
    if (slot == MaxOpenFiles) RuntimeError(4, site);
    // A folder, a FIFO or a device where the file should be cannot be read: refused at once.
    std::string read = TextFilePath(path);
    OpenResult opened = OpenRegularFile(read.c_str());
    if (opened.Problem == OpenProblem::System)
        RuntimeError(OpenErrorCode(opened.Error, read.c_str()), site);
    if (opened.Problem != OpenProblem::None) RuntimeError(5, site);
    files[slot] = opened.File;
    file.Slot = slot;
    file.Ended = false;
    // An empty file, or one that starts with byte 26, has ended before its first read.
    NoteEnd(file, site);
}

void ReadLine(TextFile& file, LineText& line, CallSite site) {
    if (file.Slot < 0 || !files[file.Slot]) RuntimeError(5, site);
    int n = 0;
    if (!file.Ended) {
        for (;;) {
            int c = ReadByte(file, site);
            if (c == EOF || c == 26) {
                file.Ended = true;
                break;
            }
            if (c == '\r') {
                // A LF right after the CR belongs to the line end; anything else is the next
                // line's, or the end that NoteEnd finds below.
                int after = ReadByte(file, site);
                if (after != '\n' && after != EOF) std::ungetc(after, files[file.Slot]);
                break;
            }
            if (n < LineLimit) line.Chars[n++] = static_cast<char>(c);
        }
    }
    line.Length = static_cast<uint8_t>(n);
    // The readable content may end right here; tell it now so the level sequence can see it.
    NoteEnd(file, site);
}

bool ContentEnded(const TextFile& file) {
    return file.Ended;
}

void CloseTextFile(TextFile& file, CallSite site) {
    if (file.Slot < 0 || !files[file.Slot]) RuntimeError(5, site);
    FILE* f = files[file.Slot];
    files[file.Slot] = nullptr;
    file.Slot = -1;
    if (std::fclose(f) != 0) RuntimeError(5, site);
}

void CloseAllTextFiles() {
    for (FILE*& f : files)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

void ReplaceTextFile(const char* path, const std::string& by) {
    for (auto it = replaced.begin(); it != replaced.end(); ++it)
        if (it->first == path) {
            replaced.erase(it);
            break;
        }
    if (!by.empty()) replaced.emplace_back(path, by);
}

std::string TextFilePath(const char* path) {
    for (const auto& [name, by] : replaced)
        if (name == path) return by;
    return path;
}
