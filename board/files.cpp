/*
 * Opens without waiting, checks the type on the descriptor rather than the name, and only then
 * gives out a blocking descriptor or a stream over it.
 */
#include "board/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_fd(const char* name, int flags, FileOpen* how) {
    // Without O_NONBLOCK the open itself would wait for a writer on a pipe.
    const int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *how = FileOpen::Missing;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *how = FileOpen::NotRegular;
        return -1;
    }
    // The flags are read first so that clearing O_NONBLOCK leaves the others as they were.
    const int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    *how = FileOpen::Opened;
    return fd;
}

std::FILE* open_regular_file(const char* name, FileOpen* how) {
    const int fd = open_regular_fd(name, O_RDONLY, how);
    if (fd < 0) return nullptr;
    std::FILE* f = fdopen(fd, "r");
    if (!f) {
        // Without a stream to own it, fd would leak.
        close(fd);
        *how = FileOpen::Missing;
        return nullptr;
    }
    return f;
}
