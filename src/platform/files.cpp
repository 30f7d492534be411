/*
 * Opens regular files as stdio streams for reading or writing, and turns away folders, FIFOs and
 * devices without waiting on them. Both openers take the same path: open a descriptor without
 * blocking, judge it by fstat, make it blocking again and hand it to fdopen. On success the stream
 * owns the descriptor and the caller closes the stream; otherwise the descriptor is closed here.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
    // Asks about the open descriptor, not the path, so the file judged is the one that will be
    // read even if the name changes meanwhile.
    if (fstat(fd, &st) != 0) {
        r.Problem = OpenProblem::System;
        r.Error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        r.Problem = OpenProblem::Folder;
    } else if (!S_ISREG(st.st_mode)) {
        r.Problem = OpenProblem::NotRegular;
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        r.Problem = OpenProblem::TooLarge;
    }
    // Set for refusals too, so a TooLarge result tells how large the file was. A file of exactly
    // maxSize bytes passes.
    r.Size = static_cast<uint64_t>(st.st_size);
    if (r.Problem == OpenProblem::None) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
            !(r.File = fdopen(fd, "rb"))) {
            r.Problem = OpenProblem::System;
            r.Error = errno;
        }
    }
    // errno was saved in r.Error above, before close could change it.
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
    } else {
        int flags = fcntl(fd, F_GETFL);
        // Emptied only now that it is known to be a regular file. The chain stops at the first
        // step that fails, so errno below is that step's.
        if (ftruncate(fd, 0) != 0 || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ||
            !(r.File = fdopen(fd, "wb"))) {
            r.Problem = OpenProblem::System;
            r.Error = errno;
        }
    }
    if (r.Problem != OpenProblem::None) close(fd);
    return r;
}

bool SameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ea, eb;
    // True for one file under two names, hard links included. It fails when a file is not there,
    // and the paths are compared instead: from the folder /w, out.txt and /w/./out.txt both become
    // /w/out.txt.
    if (fs::equivalent(a, b, ea)) return true;
    fs::path ca = fs::weakly_canonical(fs::absolute(a, ea), ea);
    fs::path cb = fs::weakly_canonical(fs::absolute(b, eb), eb);
    return !ea && !eb && ca == cb;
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
    }
    // Reached only by a value outside the cases; having no default lets a compiler warn when a new
    // problem has no text.
    return "cannot be opened";
}
