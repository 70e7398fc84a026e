// The core reports through the installed reporter and asks the installed
// input poll: a search prints nothing itself; each front end's reporter
// shows the lines in its protocol's form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "frontend/ucioutput.h"
#include "play/think.h"
#include "search/input.h"
#include "search/timecontrol.h"
#include "tests/engine_setup.h"

namespace {

// Keeps what the core reports, as "kind:text" for lines of text and a
// name for the search's own calls.
class RecordingReporter final : public Reporter {
public:
    // Every callback appends here in order of arrival, so a test can check both which calls came
    // and which came first.
    std::vector<std::string> calls;

    void iteration(int) override { calls.push_back("iteration"); }
    void root_move(RootLine, int, const char* san) override { calls.push_back(std::string("root ") + san); }
    void root_move_searched(const Move&, int) override { calls.push_back("searched"); }
    void begin_further_line(int) override { calls.push_back("begin further"); }
    void further_line(int) override { calls.push_back("further"); }
    void book_move(const Move&) override { calls.push_back("book move"); }
    void line(LineKind kind, const char* text) override {
        calls.push_back(std::to_string(static_cast<int>(kind)) + ":" + text);
    }
    // Counts exact matches of the whole entry: "iteration" matches, but "root" would not match
    // "root e4".
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }
};

// At namespace scope because the poll is installed as a plain function and cannot carry a counter
// of its own; a test that reads it resets it first.
int polls = 0;
int counting_poll() {
    polls += 1;
    return 0;
}

// Compares the coordinate text of each generated move without testing legality. With no match it
// returns null_move, so callers check for that before using the result.
Move move_from_text(Position& pos, const char* text) {
    MoveList list;
    generate_moves(pos, list);
    char buffer[MOVE_TEXT_SIZE];
    for (int i = 0; i < pos.gen_count; ++i) {
        format_coord(buffer, list[i]);
        if (std::string(buffer) == text) return list[i];
    }
    return null_move;
}

TEST(Report, ASearchPrintsNothingAndReportsThroughTheInstalledPair) {
    Position& pos = game_position();
    RecordingReporter recorder;
    set_reporter(&recorder);
    polls = 0;
    set_input_poll(counting_poll);
    post_mode = 1;
    book_line_plies = BOOK_PLY_LIMIT;  // searched, not taken from a book
    time_manager.limits.move_time = 1000;
    iteration_limit = 4;
    // Capturing starts just before the search and ends just after it, so the empty-output check
    // covers think alone.
    testing::internal::CaptureStdout();
    const Move m = think(pos);
    game_position().ply = 0;
    const std::string printed = testing::internal::GetCapturedStdout();
    // Both hooks are removed before the first ASSERT, which would leave the test early: the
    // recorder is a local object, and the installed pointer must not outlive it.
    set_input_poll(nullptr);
    set_reporter(nullptr);
    EXPECT_FALSE(is_null_move(m));
    EXPECT_EQ(printed, "");
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls[0], std::to_string(static_cast<int>(LineKind::Note)) + ":Opening phase.");
    // Depths 2 to 4 each end with their line.
    EXPECT_GE(recorder.count("iteration"), 3);
    EXPECT_GT(polls, 0);
}

TEST(Report, EachFrontEndShowsTheLinesInItsForm) {
    Position& pos = game_position();
    const Move e2e4 = move_from_text(pos, "e2e4");
    ASSERT_FALSE(is_null_move(e2e4));
    struct Case {
        Reporter* reporter;
        const char* expected;
    };
    // The same four calls give different text. On the console the empty Proof line is a bare
    // newline and the book move reads "e4"; for UCI the empty line vanishes and the move reads
    // "e2e4".
    const Case cases[] = {
        {&console_reporter(), "Allocated 5 things.\n\nPV: e2e4 \n0 0 0 0 e4 (Book Move)\n"},
        // Empty lines are not shown to a UCI interface.
        {&uci_reporter(), "info string Allocated 5 things.\ninfo string PV: e2e4 \ninfo string book move e2e4\n"},
    };
    for (const Case& c : cases) {
        set_reporter(c.reporter);
        testing::internal::CaptureStdout();
        report(LineKind::Note, "Allocated %d things.", 5);
        report(LineKind::Proof, "%s", "");
        report(LineKind::Proof, "PV: %s ", "e2e4");
        reporter().book_move(e2e4);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
    set_reporter(nullptr);
}

TEST(Report, ALongLineReachesTheReporterWholeAndNothingShowsWithoutOne) {
    RecordingReporter recorder;
    set_reporter(&recorder);
    // The closing "|" comes after 5000 characters, so a cut anywhere in the text would lose it,
    // and the size check of 1 shows the line was not split.
    const std::string moves(5000, 'x');
    report(LineKind::Proof, "PV: %s|", moves.c_str());
    set_reporter(nullptr);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], std::to_string(static_cast<int>(LineKind::Proof)) + ":PV: " + moves + "|");
    testing::internal::CaptureStdout();
    report(LineKind::Error, "shown to no one");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // With no poll installed, input_pending answers 0. This test installs none itself, so it
    // relies on none being left over from an earlier test.
    EXPECT_EQ(input_pending(), 0);
}

}  // namespace
