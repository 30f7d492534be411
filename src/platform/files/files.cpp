#include "platform/files/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

OpenResult OpenRegularFile(const char* path, uint64_t maxSize) {
    OpenResult r;
    // Without O_NONBLOCK, opening a FIFO that has no writer waits for one forever.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.Problem = OpenProblem::System;
        r.Error = errno;
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        r.Problem = OpenProblem::System;
        r.Error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        r.Problem = OpenProblem::Folder;
    } else if (!S_ISREG(st.st_mode)) {
        r.Problem = OpenProblem::NotRegular;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        r.Problem = OpenProblem::TooLarge;
    } else if (st.st_size == 0) {
        // The files of /proc say they are empty and read on, some for ever: one that gives
        // bytes (or would give them later, or only in reads of its own size, as pagemap's
        // eight) is no file with an end.
        char probe[64];
        ssize_t got = read(fd, probe, sizeof probe);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINVAL))) {
            r.Problem = OpenProblem::Endless;
        } else if (got < 0) {
            r.Problem = OpenProblem::System;
            r.Error = errno;
        }
    }
    r.Size = static_cast<uint64_t>(st.st_size);
    if (r.Problem == OpenProblem::None) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
            !(r.File = fdopen(fd, "rb"))) {
            r.Problem = OpenProblem::System;
            r.Error = errno;
        }
    }
    if (r.Problem != OpenProblem::None) close(fd);
    return r;
}

namespace {
constexpr char PartSuffix[] = ".lairs-part";

// Whether a WholeFile's claim holds the file at path (which is there): the part beside the
// file it leads to is locked.
bool ClaimedAsWhole(const char* path) {
    char real[PATH_MAX];
    if (!realpath(path, real)) return false;
    std::string part = std::string(real) + PartSuffix;
    int fd = open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}
} // namespace

OpenResult CreateRegularFile(const char* path) {
    OpenResult r;
    // Without O_NONBLOCK, opening a FIFO that nobody reads waits for a reader forever; without
    // O_TRUNC here, whatever is refused keeps its bytes. One made here and refused is removed.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool made = false;
    int fd = open(path, flags);
    if (fd < 0 && errno == ENOENT) {
        fd = open(path, flags | O_CREAT | O_EXCL, 0666);
        made = fd >= 0;
        // A link to no file yet: made where it leads, as the shell's > makes it.
        if (fd < 0 && errno == EEXIST) fd = open(path, flags | O_CREAT, 0666);
    }
    if (fd < 0) {
        r.Problem = errno == EISDIR  ? OpenProblem::Folder
                    : errno == ENXIO ? OpenProblem::NotRegular // a FIFO without a reader
                                     : OpenProblem::System;
        r.Error = errno;
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        r.Problem = OpenProblem::System;
        r.Error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        r.Problem = OpenProblem::NotRegular;
    } else if (!LockForWriting(fd) || ClaimedAsWhole(path)) {
        r.Problem = OpenProblem::Busy;
    } else if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
               !(r.File = fdopen(fd, "wb"))) {
        r.Problem = OpenProblem::System;
        r.Error = errno;
    }
    if (r.Problem != OpenProblem::None) {
        if (made) unlink(path);
        close(fd);
    }
    return r;
}

bool LockForWriting(int fd) {
    // A file system without such locks (some network ones) gives no lock to take: the file is
    // written as before.
    return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    if (fs::equivalent(a, b, ea)) return true;
    fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
    fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
}

std::string ReadFileAt(const std::string& path, const std::vector<std::string>& read) {
    std::error_code ec;
    for (const std::string& file : read)
        if (!file.empty() && std::filesystem::exists(file, ec) && SameFile(file, path)) return file;
    return "";
}

std::string WhyNotBelow(const std::string& base, const std::string& path, bool* outside) {
    namespace fs = std::filesystem;
    if (outside) *outside = true;
    std::error_code ec;
    fs::path top = fs::canonical(base, ec);
    if (ec) return "cannot be placed: the folder " + base + " cannot be had (" + ec.message() + ")";
    fs::path name(path);
    if (name.is_absolute()) return "is an absolute path, not below " + top.string();
    auto inside = [&](const fs::path& p) {
        return std::mismatch(top.begin(), top.end(), p.begin(), p.end()).first == top.end();
    };
    for (const fs::path& part : name)
        if (part == "..") return "goes up a folder with .., which a tape's file names may not";
    fs::path at = top, walked;
    for (const fs::path& part : name) {
        if (part.empty() || part == ".") continue;
        at /= part;
        walked /= part;
        fs::file_status st = fs::symlink_status(at, ec);
        if (ec || !fs::exists(st)) return ""; // made by the run, below the folder
        if (fs::is_symlink(st)) {
            fs::path target = fs::canonical(at, ec);
            if (ec) return "goes through the link " + walked.string() + ", which leads nowhere";
            if (!inside(target))
                return "goes through the link " + walked.string() + ", which leads out of " +
                       top.string();
            // One that leads inside might lead out by the time the file is written.
            if (outside) *outside = false;
            return "goes through the link " + walked.string() +
                   ", and a tape's files go through none";
        }
    }
    if (outside) *outside = false;
    if (path.empty()) return "names no file";
    fs::file_status st = fs::status(at, ec);
    if (ec) return ec.message();
    if (fs::is_directory(st)) return "is a folder";
    if (!fs::is_regular_file(st)) return "is not a regular file (a FIFO or a device)";
    if (fs::hard_link_count(at, ec) > 1 && !ec)
        return "has another hard link, which may be a file outside the folder";
    return "";
}

namespace {
// The part files of the claims not yet written, for RemovePartFiles: a slot is filled before
// it is marked used, and marked unused before its part is renamed or removed.
struct PartSlot {
    volatile sig_atomic_t Used = 0;
    int Dir = -1;
    char Name[NAME_MAX + 1] = {};
};
PartSlot Parts[16];

int TakePartSlot(int dir, const std::string& name) {
    static bool atEnd = false;
    if (!atEnd) atEnd = std::atexit(RemovePartFiles) == 0;
    for (int i = 0; i < static_cast<int>(std::size(Parts)); ++i) {
        if (Parts[i].Used) continue;
        Parts[i].Dir = dir;
        std::snprintf(Parts[i].Name, sizeof Parts[i].Name, "%s", name.c_str());
        Parts[i].Used = 1;
        return i;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Busy() {
    return "is being written by another program";
}
} // namespace

void RemovePartFiles() {
    for (PartSlot& slot : Parts) {
        if (!slot.Used) continue;
        slot.Used = 0;
        unlinkat(slot.Dir, slot.Name, 0);
    }
}

bool WholeFile::Claim(const std::string& path, std::string& why, bool devices) {
    Drop();
    // Links are followed as the shell follows them, each from the folder it lies in.
    std::string at = path;
    struct stat st {};
    for (int hops = 0; lstat(at.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        char target[PATH_MAX];
        ssize_t n = hops < 40 ? readlink(at.c_str(), target, sizeof target) : -1;
        if (hops >= 40) errno = ELOOP;
        if (n < 0 || n == static_cast<ssize_t>(sizeof target)) {
            why = std::strerror(n < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        std::string to(target, static_cast<size_t>(n));
        size_t slash = at.rfind('/');
        at = to[0] == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    bool there = stat(at.c_str(), &st) == 0;
    if (there && S_ISDIR(st.st_mode)) {
        why = "is a folder";
        return false;
    }
    if (there && !S_ISREG(st.st_mode)) {
        if (!devices) {
            why = "is not a regular file (a FIFO or a device)";
            return false;
        }
        // Written directly at the end; one that takes nothing now is told now.
        int fd = open(at.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            why = errno == ENXIO ? "is a FIFO that no one reads" : std::strerror(errno);
            return false;
        }
        close(fd);
        direct = at;
        return true;
    }
    size_t slash = at.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "no folder " + folder : std::strerror(errno);
        return false;
    }
    return ClaimIn(fd, slash == std::string::npos ? at : at.substr(slash + 1), false, why);
}

bool WholeFile::ClaimBelow(int folder, const std::string& relative, std::string& why) {
    Drop();
    if (relative.empty() || relative[0] == '/') {
        why = "is not below the folder";
        return false;
    }
    int at = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (at < 0) {
        why = std::strerror(errno);
        return false;
    }
    std::string walked;
    size_t start = 0;
    for (size_t slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        std::string part = relative.substr(start, slash - start);
        if (part.empty() || part == ".") continue;
        walked += (walked.empty() ? "" : "/") + part;
        int next = part == ".."
                       ? -1
                       : openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st {};
            why = part == ".."      ? "goes up a folder with .."
                  : errno == ENOENT ? "no folder " + walked
                  : fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                      ? "goes through the link " + walked + ", and a tape's files go through none"
                      : walked + ": " + std::strerror(errno);
            close(at);
            return false;
        }
        close(at);
        at = next;
    }
    return ClaimIn(at, relative.substr(start), true, why);
}

// Claims name in the folder open as dir, which the claim keeps (closed when it fails).
bool WholeFile::ClaimIn(int folder, const std::string& file, bool below, std::string& why) {
    dir = folder;
    name = file;
    auto fail = [&](const std::string& text) {
        why = text;
        Drop();
        return false;
    };
    if (name.empty() || name == "." || name == "..") return fail("names no file");
    if (name.size() + sizeof PartSuffix - 1 > NAME_MAX) return fail(std::strerror(ENAMETOOLONG));
    struct stat st {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link that came since the one followed is replaced by the rename, never followed.
        if (S_ISLNK(st.st_mode)) return fail("is a link, and a tape's files go through none");
        if (S_ISDIR(st.st_mode)) return fail("is a folder");
        if (!S_ISREG(st.st_mode)) return fail("is not a regular file (a FIFO or a device)");
        if (below && st.st_nlink > 1)
            return fail("has another hard link, which may be a file outside the folder");
        if (faccessat(dir, name.c_str(), W_OK, 0) != 0) return fail(std::strerror(errno));
        // The file's own lock, which a program writing it in place (a recording) holds.
        held = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held >= 0 && !LockForWriting(held)) return fail(Busy());
    } else if (errno != ENOENT) {
        return fail(std::strerror(errno));
    }
    const std::string partName = name + PartSuffix;
    for (int tries = 0; tries < 3; ++tries) {
        // O_NONBLOCK: a FIFO put there that nobody reads is refused, not waited on.
        int fd = openat(dir, partName.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0)
            return fail(errno == ELOOP ? "its part file " + partName + " is a link"
                                       : std::strerror(errno));
        struct stat made {
        }, now{};
        const char* wrong = fstat(fd, &made) != 0    ? std::strerror(errno)
                            : !S_ISREG(made.st_mode) ? "is not a regular file"
                            : made.st_nlink > 1      ? "has another hard link"
                                                     : nullptr;
        if (wrong) {
            close(fd);
            return fail("its part file " + partName + " " + wrong);
        }
        if (!LockForWriting(fd)) {
            close(fd);
            return fail(Busy());
        }
        // Another claim may have renamed this part into place before the lock came to this one:
        // then the name holds no part, and a new one is made.
        if (fstatat(dir, partName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_ino != made.st_ino || now.st_dev != made.st_dev) {
            close(fd);
            continue;
        }
        int flags = fcntl(fd, F_GETFL);
        if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            std::string error = std::strerror(errno);
            close(fd);
            return fail(error);
        }
        part = fd;
        slot = TakePartSlot(dir, partName);
        return true;
    }
    return fail(Busy());
}

bool WholeFile::Write(std::string_view bytes, std::string& why) {
    if (!direct.empty()) {
        std::string path = std::move(direct);
        direct.clear();
        return WriteWholeFile(path.c_str(), bytes, why);
    }
    if (part < 0) {
        why = "was never claimed";
        return false;
    }
    bool ok = WriteAll(part, bytes);
    int error = ok ? 0 : errno;
    // Renamed while the part is still locked: no claim of the same file comes between.
    const std::string partName = name + PartSuffix;
    if (slot >= 0) Parts[slot].Used = 0;
    slot = -1;
    if (ok && renameat(dir, partName.c_str(), dir, name.c_str()) != 0) error = errno;
    if (error) unlinkat(dir, partName.c_str(), 0);
    if (close(part) != 0 && !error) error = errno;
    part = -1;
    Drop();
    if (error) why = std::strerror(error);
    return error == 0;
}

void WholeFile::Drop() {
    if (slot >= 0) {
        Parts[slot].Used = 0;
        slot = -1;
    }
    if (part >= 0) {
        unlinkat(dir, (name + PartSuffix).c_str(), 0);
        close(part);
        part = -1;
    }
    if (held >= 0) close(held);
    if (dir >= 0) close(dir);
    held = dir = -1;
    direct.clear();
}

namespace {
// Filled at the first CRC, not at build time: a kilobyte of table in the page's wasm does not
// compress.
uint32_t CrcTable[256];
} // namespace

uint32_t Crc32(const void* bytes, size_t size, uint32_t crc) {
    if (CrcTable[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            CrcTable[n] = c;
        }
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    crc ^= 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = CrcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

bool FileCrc32(const char* path, uint32_t& crc, uint64_t& size) {
    OpenResult opened = OpenRegularFile(path);
    if (opened.Problem != OpenProblem::None) return false;
    crc = 0;
    size = 0;
    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, opened.File)) > 0) {
        crc = Crc32(chunk, got, crc);
        size += got;
    }
    bool ok = !std::ferror(opened.File);
    std::fclose(opened.File);
    return ok;
}

std::string OpenProblemText(const OpenResult& r) {
    switch (r.Problem) {
    case OpenProblem::None:
        return "opened";
    case OpenProblem::System:
        return r.Error == ENOENT ? "no such file" : std::strerror(r.Error);
    case OpenProblem::Folder:
        return "is a folder";
    case OpenProblem::NotRegular:
        return "is not a regular file (a FIFO or a device)";
    case OpenProblem::TooLarge:
        return "is too large";
    case OpenProblem::Busy:
        return "is being written by another program";
    case OpenProblem::Endless:
        return "is not a regular file (it has no end, as the files of /proc)";
    }
    return "cannot be opened";
}

bool ReadWholeFile(const char* path, std::string& bytes, std::string& why, uint64_t maxSize,
                   const char* holder) {
    bytes.clear();
    OpenResult opened = OpenRegularFile(path, maxSize);
    if (opened.Problem != OpenProblem::None) {
        why = OpenProblemText(opened);
        if (opened.Problem == OpenProblem::TooLarge)
            why += " (" + std::to_string(opened.Size) + " bytes; " +
                   (holder ? std::string(holder) + " holds " : std::string()) + "at most " +
                   std::to_string(maxSize) + ")";
        return false;
    }
    // A file that grows while it is read is still cut at the limit.
    bytes.reserve(static_cast<size_t>(opened.Size));
    char chunk[65536];
    size_t got;
    errno = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, opened.File)) > 0) {
        if (bytes.size() + got > maxSize) {
            std::fclose(opened.File);
            bytes.clear();
            why = "is too large (it grew past " + std::to_string(maxSize) + " bytes)";
            return false;
        }
        bytes.append(chunk, got);
    }
    int error = std::ferror(opened.File) ? (errno ? errno : EIO) : 0;
    std::fclose(opened.File);
    if (error) {
        bytes.clear();
        why = std::strerror(error);
        return false;
    }
    return true;
}

namespace {
bool WriteFile(const char* path, std::string_view bytes, std::string& why, bool append) {
    // Without O_NONBLOCK, opening a FIFO that nobody reads waits for a reader forever; without
    // O_TRUNC here, a folder or a FIFO that is refused keeps what it holds.
    int fd =
        open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0),
             0666);
    if (fd < 0) {
        why = errno == EISDIR  ? "is a folder"
              : errno == ENXIO ? "is a FIFO that no one reads"
                               : std::strerror(errno);
        return false;
    }
    struct stat st {};
    int flags = fcntl(fd, F_GETFL);
    bool ok = fstat(fd, &st) == 0;
    if (ok && S_ISREG(st.st_mode) && !LockForWriting(fd)) {
        close(fd);
        why = "is being written by another program";
        return false;
    }
    ok = ok && flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
         (append || !S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0);
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) error = errno;
    if (error) why = std::strerror(error);
    return error == 0;
}
} // namespace

bool WriteWholeFile(const char* path, std::string_view bytes, std::string& why) {
    return WriteFile(path, bytes, why, false);
}

bool AppendToFile(const char* path, std::string_view bytes, std::string& why) {
    return WriteFile(path, bytes, why, true);
}
