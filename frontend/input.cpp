#include "frontend/input.h"

#include <poll.h>
#include <sys/stat.h>

#include <cstdio>

#include "board/position.h"
#include "board/state.h"
#include "board/variant.h"
#include "search/output.h"
#include "search/timecontrol.h"

namespace {

// A byte already taken from the descriptor and pushed back into the stream
// is invisible to poll(); the stream itself has to be asked.
bool stream_holds_byte() {
#if defined(__GLIBC__)
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

}  // namespace

int stdin_has_byte() {
    if (stream_holds_byte()) return 1;
    pollfd fd{0, POLLIN, 0};
    int ready = poll(&fd, 1, 0);
    if (ready < 0) return 0;  // interrupted: ask again at the next check
    return ready > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

int stdin_is_file() {
    struct stat st;
    return fstat(0, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int stdin_wait_byte(long centis) {
    if (stream_holds_byte()) return 1;
    const long long end = clock_ms() + centis * 10;
    for (;;) {
        const long long left = end - clock_ms();
        if (left <= 0) return stdin_has_byte();
        pollfd fd{0, POLLIN, 0};
        const int ready = poll(&fd, 1, left > 1000 ? 1000 : static_cast<int>(left));
        if (ready > 0) return 1;
        // Interrupted: wait on until the end.
    }
}

int console_input_pending() {
    if (!xboard_mode) return 0;
    if (!stdin_has_byte()) return 0;
    const int c = std::getc(stdin);
    if (c == '?') return 1;
    // While a position is edited, "." ends the editing and is left for the
    // command loop.
    if (c == '.' && !edit_mode) {
        std::getc(stdin);  // the end of the "." line
        print_status_line();
        return 0;
    }
    // An empty line is no command; taking it here keeps it from ending the
    // next background search too.
    if (c == '\n' || c == '\r') return 0;
    if (c != EOF) std::ungetc(c, stdin);
    // The end of input: the interface is gone, and no move will be awaited.
    if (background_search || c == EOF) return 1;
    // The engine's own move in the drop variants is not cut short by a
    // command: it waits until the move is made.
    if (rules().drops) return 0;
    return 1;
}

int read_command_line(char* buffer) {
    int length = 0;
    bool read_any = false;
    bool last_stored_cr = false;
    int c;
    while ((c = std::getc(stdin)) != EOF) {
        read_any = true;
        if (c == '\n') break;
        last_stored_cr = false;
        if (length < INPUT_LINE_SIZE - 1) {
            buffer[length++] = static_cast<char>(c);
            last_stored_cr = (c == '\r');
        }
    }
    if (c == '\n' && last_stored_cr) --length;
    buffer[length] = 0;
    return read_any ? 1 : 0;
}

int ask_user(const char* prompt, char* answer) {
    std::fputs(prompt, stdout);
    return read_command_line(answer);
}
