// Opening the text files the engine reads from the current directory (the
// configuration, test suites, books) so that a name that leads to a device,
// a pipe or a directory can neither block the engine nor feed it for ever.
#pragma once

#include <cstdio>

enum class FileOpen { Opened, Missing, NotRegular };

// Opens name for reading only when it is a regular file (a link to one will
// do). *how tells why it was not opened; the result is null then.
std::FILE* open_regular_file(const char* name, FileOpen* how);
// The same guard for a descriptor opened with flags (O_RDONLY or O_RDWR):
// a blocking descriptor of a regular file, or -1 with *how saying why (after
// a failed open, errno is the open's).
int open_regular_fd(const char* name, int flags, FileOpen* how);
