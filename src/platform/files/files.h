// Opening files without hanging on them: a FIFO with no writer (or, to write, no reader), a
// device or a folder is refused at once, before anything is read from it or written to it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Why a file could not be opened.
enum class OpenProblem {
    None,
    System,     // the operating system refused it; Error holds errno
    Folder,     // a folder where the file should be
    NotRegular, // a FIFO, a device or a socket
    TooLarge,   // larger than the caller accepts
    Busy,       // another program is writing it: it holds the file's lock
    Endless,    // a regular file that says it is empty and reads on (one of /proc)
};

struct OpenResult {
    FILE* File = nullptr; // open for reading from its start when Problem is None
    OpenProblem Problem = OpenProblem::None;
    int Error = 0;     // errno when Problem is System
    uint64_t Size = 0; // the file's size in bytes when opened
};

// Opens a regular file for reading ("rb"). maxSize refuses a larger file as TooLarge. A file
// that says it holds no bytes and yet gives some (the files of /proc: some never end) is
// refused as Endless, as a FIFO is.
OpenResult OpenRegularFile(const char* path, uint64_t maxSize = UINT64_MAX);

// Creates a regular file for writing ("wb"), or empties the one that is there; a folder, a
// FIFO or a device there is refused as for reading, and left as it was. The file is locked
// for writing (LockForWriting) before it is emptied, until it is closed: one that another
// program writes (or has claimed as a WholeFile) is refused as Busy, its bytes untouched, and
// not left behind when it was made for this.
OpenResult CreateRegularFile(const char* path);

// Takes the lock that one writer of a file holds at a time, on the open file fd (by any of its
// names, a hard link's too) until the file is closed; at once, never waiting. False when
// another program holds it (or this one, through another open of the file). Every writer of
// a tape, a dump or a screen takes it before it empties or writes the file.
bool LockForWriting(int fd);

// Whether two paths name the same file, or would once created: the same path after links,
// "." and ".." are resolved, or two links to one file.
bool SameFile(const std::string& a, const std::string& b);

// The first of the files a program reads that writing path would write over, the same file by
// any spelling, link or hard link (as SameFile finds them), or "" when it is none of them. A
// file that is not there is not read, and is passed over. Every writer asks this before it
// writes anything, so that one slip on a command line never loses what it reads.
std::string ReadFileAt(const std::string& path, const std::vector<std::string>& read);

// Why a file named path, taken from the folder base, is not one that may be written below
// that folder; empty when it is. It must be a relative path without "..", through no link at
// all, and either not there yet or a regular file with no other hard link. (A check by path
// names, for a message before a run: WholeFile::ClaimBelow holds the same when it writes.)
// outside, when given, tells whether the reason is that it is not below the folder.
std::string WhyNotBelow(const std::string& base, const std::string& path, bool* outside = nullptr);

// A file written whole or not at all, as a dump or a screen is. Claiming it makes a part file
// beside it (its name and ".lairs-part") and takes the part's lock (LockForWriting; and the
// file's own, when it is there); writing puts the bytes into the part and renames the part over
// the file at once. Until then the file is as it was, and stays so if the program is stopped on
// the way: RemovePartFiles takes the parts away, at the program's end and from a signal's
// handler (only a signal that cannot be caught leaves a part behind). One program at a time
// holds a file's claim: another is refused, as the file "is being written by another program".
class WholeFile {
  public:
    WholeFile() = default;
    ~WholeFile() { Drop(); }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Claims the file at path. A link is followed to the file it leads to, made there when it
    // is not yet, as the shell's > does; the link stays. With devices, a FIFO or a device there
    // is claimed as it is and written directly (a FIFO that no one reads is refused now);
    // without, it is refused as "is not a regular file (a FIFO or a device)". False with why:
    // "no folder DIR", "is a folder", or the system's own text.
    bool Claim(const std::string& path, std::string& why, bool devices = false);
    // Claims the file named relative below the folder open as folder, following no link at
    // all, at no moment: each folder on the way is opened from the one before it, none may be
    // a link, nor ".."; the file is not there yet or is a regular file with no other hard link.
    bool ClaimBelow(int folder, const std::string& relative, std::string& why);
    // Writes bytes as the whole file and ends the claim. False with why (the file is then as
    // it was, but for a device that took part of them).
    bool Write(std::string_view bytes, std::string& why);
    // Ends the claim without writing: the part is removed, the file as it was.
    void Drop();

  private:
    bool ClaimIn(int dir, const std::string& name, bool below, std::string& why);
    int dir = -1, part = -1, held = -1; // the file's folder, the part, the file itself (locked)
    int slot = -1;                      // the part's place among those RemovePartFiles removes
    std::string name, direct;           // the file's name in dir; a FIFO or a device
};

// Removes the part file of every claim not yet written. It does only what a signal's handler
// may do.
void RemovePartFiles();

// The CRC-32 (the one of zip and PNG) of size bytes, going on from crc, the CRC-32 of the
// bytes before them (0: none before).
uint32_t Crc32(const void* bytes, size_t size, uint32_t crc = 0);
// The CRC-32 of a regular file's bytes, and its size; false when it cannot be read (a FIFO or
// a device among them: reading one might never end).
bool FileCrc32(const char* path, uint32_t& crc, uint64_t& size);

// The problem in a few words, for a message: "no such file", "is a folder", "is not a
// regular file (a FIFO or a device)", "is too large", "is being written by another program",
// "is not a regular file (it has no end, as the files of /proc)", or the system's own text.
std::string OpenProblemText(const OpenResult& result);

// Whole files at once, for every reader and writer of them. Each is false with why in a few
// words (as OpenProblemText gives them, or the system's own text) when it fails.
//
// Reads a whole regular file, as OpenRegularFile opens it: a larger file than maxSize is
// refused, with its size and the limit in why ("is too large (N bytes; a tape holds at most
// M)", holder being "a tape", or "...; at most M)" without one).
bool ReadWholeFile(const char* path, std::string& bytes, std::string& why,
                   uint64_t maxSize = UINT64_MAX, const char* holder = nullptr);
// Writes bytes as the whole of a file: a regular file is made or emptied first; a FIFO that
// someone reads or a device takes them as they come. A folder, a FIFO that no one reads, or a
// file another program writes (LockForWriting), is refused at once and left as it was. Every
// write and the close are checked.
bool WriteWholeFile(const char* path, std::string_view bytes, std::string& why);
// Appends bytes to the end of a file, made when it is not there, as WriteWholeFile writes.
bool AppendToFile(const char* path, std::string_view bytes, std::string& why);
