#include "board/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* open_regular_file(const char* name, FileOpen* how) {
    // Without O_NONBLOCK the open itself would wait for a writer on a pipe.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *how = FileOpen::Missing;
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *how = FileOpen::NotRegular;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "r");
    if (!f) {
        close(fd);
        *how = FileOpen::Missing;
        return nullptr;
    }
    *how = FileOpen::Opened;
    return f;
}
