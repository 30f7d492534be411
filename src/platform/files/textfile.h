// The text-file service: files read strictly forward, line by line. A failed open, read or
// close prints "Runtime error NNN at XXXX:XXXX." and ends the program with exit code NNN.
#pragma once
#include <cstdint>
#include <string>

// A fixed place in the code, reported by a failed file operation.
struct CallSite {
    uint16_t Segment, Offset;
};

struct TextFile {
    int Slot = -1;      // the platform's open file, -1 when none
    bool Ended = false; // the readable content has ended (end of file or byte 26)
};

// A text of at most 60 characters; a read fills Chars[0..Length-1] and keeps the rest.
struct LineText {
    uint8_t Length = 0;
    char Chars[60] = {};
};

constexpr int LineLimit = 60;

// Opens an existing file for reading from its start. Errors: 2 missing file, 3 missing
// directory (or a path part that is no directory), 4 too many open files, 5 access denied
// (or a folder, a FIFO or a device where the file should be: refused without waiting on it),
// 5 otherwise.
void OpenTextFile(TextFile& file, const char* path, CallSite site);
// Reads the next line into line: a line ends at CR, a LF right after CR belongs to it, a lone
// LF is an ordinary character, byte 26 ends the readable content. At most 60 characters are
// stored, into positions 1..n; positions beyond keep what they held; the rest of a long line
// is skipped. After the end every read gives an empty line.
void ReadLine(TextFile& file, LineText& line, CallSite site);
// True once the readable content has ended: the next read gives an empty line.
bool ContentEnded(const TextFile& file);
// Closes the file.
void CloseTextFile(TextFile& file, CallSite site);
// Closes every file still open (the end of a run).
void CloseAllTextFiles();

// Another file read where the game opens path (lairs --levels FILE for "Chars/levels.txt"):
// opened and read exactly as the one it stands for, its errors the same. An empty by puts
// path back. It holds for the program's whole run, game after game.
void ReplaceTextFile(const char* path, const std::string& by);
// The file read where the game opens path: the one put in its place, or path itself.
std::string TextFilePath(const char* path);
