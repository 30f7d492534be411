#include "platform/files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

OpenResult CreateRegularFile(const char* path) {
    OpenResult r;
    // Without O_NONBLOCK, opening a FIFO that nobody reads waits for a reader forever; without
    // O_TRUNC here, whatever is refused keeps its bytes.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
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
    } else if (!LockForWriting(fd)) {
        r.Problem = OpenProblem::Busy;
    } else {
        int flags = fcntl(fd, F_GETFL);
        if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
            !(r.File = fdopen(fd, "wb"))) {
            r.Problem = OpenProblem::System;
            r.Error = errno;
        }
    }
    if (r.Problem != OpenProblem::None) close(fd);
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
            at = target;
        }
    }
    if (outside) *outside = false;
    if (path.empty()) return "names no file";
    fs::file_status st = fs::status(at, ec);
    if (ec) return ec.message();
    if (fs::is_directory(st)) return "is a folder";
    if (!fs::is_regular_file(st)) return "is not a regular file (a FIFO or a device)";
    return "";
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
