// Where the engine finds the opening books it reads: the current directory
// first, then the data folder of an installed engine (the books that
// `cmake --install` put there). Files the engine writes (learn files, built
// books, learning in a book) stay in the current directory.
#pragma once

// The name itself when a file of that name is in the current directory or
// when the data folder has none; otherwise the path of the data folder's
// file. The caller opens the answer and reports a failure as before.
const char* book_file_path(const char* name);

// The installed data folder, or null when this engine has none (a build
// that was not installed: its folder does not exist).
const char* book_data_folder();

// Prints where name was looked for, when there is a data folder to name
// (a book missing from the current directory alone needs no second line).
void report_book_search(const char* name);
