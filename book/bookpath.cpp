#include "book/bookpath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/report.h"

// The build sets both: the data folder as installed, and the same folder
// relative to the folder of the installed program, so that an installed
// tree moved elsewhere (or installed with another prefix) still finds it.
#ifndef TORVA_DATA_DIR
#define TORVA_DATA_DIR "/usr/local/share/torva"
#endif
#ifndef TORVA_DATA_DIR_FROM_BIN
#define TORVA_DATA_DIR_FROM_BIN "../share/torva"
#endif

namespace {

constexpr int PATH_SIZE = PATH_MAX + 1;
char data_folder[PATH_SIZE];
bool data_folder_known = false;
bool data_folder_exists = false;
char found_path[PATH_SIZE];

bool is_directory(const char* path) {
    struct stat st {};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// From the running program's own path where the system tells it, else the
// folder the build was configured to install into.
void find_data_folder() {
    data_folder_known = true;
    char program[PATH_SIZE];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    int written;
    if (n > 0) {
        program[n] = 0;
        char* slash = std::strrchr(program, '/');
        if (slash) *slash = 0;
        written = std::snprintf(data_folder, sizeof data_folder, "%s/%s", program, TORVA_DATA_DIR_FROM_BIN);
    } else {
        written = std::snprintf(data_folder, sizeof data_folder, "%s", TORVA_DATA_DIR);
    }
    data_folder_exists = written > 0 && written < PATH_SIZE && is_directory(data_folder);
    // Named without the "bin/.." detour in messages.
    char canonical[PATH_SIZE];
    if (data_folder_exists && realpath(data_folder, canonical))
        std::snprintf(data_folder, sizeof data_folder, "%s", canonical);
}

bool exists(const char* path) {
    struct stat st {};
    return lstat(path, &st) == 0;
}

}  // namespace

const char* book_data_folder() {
    if (!data_folder_known) find_data_folder();
    return data_folder_exists ? data_folder : nullptr;
}

const char* book_file_path(const char* name) {
    if (exists(name)) return name;
    const char* folder = book_data_folder();
    if (!folder) return name;
    const int written = std::snprintf(found_path, sizeof found_path, "%s/%s", folder, name);
    if (written <= 0 || written >= PATH_SIZE || !exists(found_path)) return name;
    return found_path;
}

void report_book_search(const char* name) {
    const char* folder = book_data_folder();
    if (folder) report(LineKind::Book, "Looked for %s in the current directory and in %s.", name, folder);
}
