// End-to-end tests of the console's line rules as a Linux user meets them:
// lines typed at a terminal with its own line discipline (Enter read as LF,
// Ctrl-V before a Ctrl-Z to type it, Ctrl-D for the end of input), and lines
// sent through a pipe that its writer keeps open, as a program driving
// stadiff does. A typed line's end counts as CR LF: 130 characters fit, and
// a Ctrl-Z right before the line end ends the input; on a pipe a Ctrl-Z that
// ends its line ends the input as soon as that line end has come.
#include <algorithm>
#include <filesystem>

#include "e2e/stadiff_e2e.h"
#include "harness/tmux_screen.h"

namespace e2e {
namespace {

using harness::TempDir;
using enum Shown;

// The keys that type a text at a standard terminal: Enter for each LF,
// Ctrl-V before each Ctrl-Z.
std::string keys(std::string_view text) {
    std::string typed;
    for (char c : text) {
        if (c == '\x1a') typed += '\x16';
        typed += c == '\n' ? '\r' : c;
    }
    return typed;
}

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string too_long_report = failure_report("F6407", "READ(CON)", "console input line too long");

// The first coordinate file typed at the console: STA1 and its coordinates,
// the coordinate record ending in Ctrl-Z and 9 after its last field.
const std::string console_records =
    file_of({station_record("STA1"), coordinate_record("5000.0000", "3000.0123", "100.0010") + "\x1a" "9"}, "\n");

std::string console_file_run(bool one_connection) {
    Screen s(one_connection);
    s.banner().shows({first, second, report}).header(name_field("CON.XYZ"), field_b);
    s.read().close_console_unit().lines({sample_line});
    return s.after_stop();
}

class ConsoleLines : public ::testing::Test {
protected:
    void SetUp() override { write_sample_files(dir); }
    TempDir dir;
};

struct TypedCase {
    const char* label;
    std::string text;  // as typed, LF for Enter; keys() makes the keystrokes
    std::vector<Shown> shown;
    const std::string& err;  // the failure report; every case ends in one
};

// Each run ends with Ctrl-D at a prompt, unless the typed lines end it first.
TEST_F(ConsoleLines, TypedAtAStandardTerminal) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    const TypedCase cases[] = {
        {"Ctrl-Z, Enter", "\x1a\n", {first}, end_of_input_report},
        {"Ctrl-Z, Enter at the report prompt", "A\nB\n\x1a\n", {first, second, report}, end_of_input_report},
        {"abc, Ctrl-Z, Enter", "abc\x1a\n", {first}, end_of_input_report},
        {"Ctrl-Z, x, Enter: data", "\x1ax\n", {first, retry, first}, end_of_input_report},
        {"a, Ctrl-Z, b, Enter: data", "A\x1a" "B\n", {first, retry, first}, end_of_input_report},
        {"Ctrl-Z, Ctrl-D", "\x1a\x04", {first}, end_of_input_report},
        {"Ctrl-D at a prompt", "", {first}, end_of_input_report},
        {"130 characters, Enter", std::string(130, 'N') + "\n", {first, retry, first}, end_of_input_report},
        {"131 characters, Enter", std::string(131, 'N') + "\n", {first}, too_long_report},
        {"131 characters, Ctrl-D", std::string(131, 'N') + "\x04", {first}, too_long_report},
        {"132 characters, Enter", std::string(132, 'N') + "\nA\nB\nR\n", {first}, too_long_report},
    };
    for (const TypedCase& c : cases)
        for (const Mode& mode : modes({terminal_mode, terminal_in_file_out})) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            harness::Invocation inv = invocation(mode, dir, keys(c.text));
            inv.terminal = harness::Terminal::standard;
            const harness::Result r = harness::run(inv);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(r.exit_code, 1);
            if (one_connection(mode)) {
                // The screen also shows the echo of the keys.
                EXPECT_EQ(count(r.out, first_prompt), std::ranges::count(c.shown, first)) << r.out;
                EXPECT_EQ(count(r.out, retry_message), std::ranges::count(c.shown, retry)) << r.out;
            } else {
                Screen s(false);
                s.banner().shows(c.shown);
                EXPECT_EQ(r.out, s.after_failure());
            }
            EXPECT_FALSE(dir.exists("R"));
        }
}

TEST_F(ConsoleLines, ConsoleFileTypedAtAStandardTerminal) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    for (const Mode& mode : modes({terminal_mode, terminal_in_file_out})) {
        SCOPED_TRACE(mode.name);
        ::unlink(dir.path("R").c_str());
        harness::Invocation inv = invocation(mode, dir, keys("CON\nB\nR\n" + console_records + "\x1a\n"));
        inv.terminal = harness::Terminal::standard;
        const harness::Result r = harness::run(inv);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 0);
        const std::string run = console_file_run(one_connection(mode));
        if (one_connection(mode))  // the echo comes first; LF shows as CR LF
            EXPECT_TRUE(r.out.ends_with(harness::crlf(run.substr(run.find(sample_line.substr(1)))))) << r.out;
        else
            EXPECT_EQ(r.out, run);
        EXPECT_EQ(dir.read("R"), report_file(name_field("CON.XYZ"), field_b, {sample_line}));
    }
}

// What is sent, and whether the program has ended once it has come, while
// the pipe stays open.
struct Sent {
    std::string bytes;
    bool ends;
};

struct PipeCase {
    const char* label;
    std::vector<Sent> sent;
    std::string out;
    const std::string& err;
    int status;
};

std::string after_failure(const std::vector<Shown>& shown) {
    Screen s(false);
    s.banner().shows(shown);
    return s.after_failure();
}

std::string after_stop(const std::vector<Shown>& shown) {
    Screen s(false);
    s.banner().shows(shown).header(field_a, field_b).lines({sample_line});
    return s.after_stop();
}

TEST_F(ConsoleLines, SentThroughAPipeThatStaysOpen) {
    const std::string none;
    const PipeCase cases[] = {
        {"Ctrl-Z LF", {{"\x1a\n", true}}, after_failure({first}), end_of_input_report, 1},
        {"Ctrl-Z CR LF at the report prompt", {{"A\nB\n\x1a\r\n", true}}, after_failure({first, second, report}),
         end_of_input_report, 1},
        {"abc Ctrl-Z LF", {{"abc\x1a\n", true}}, after_failure({first}), end_of_input_report, 1},
        {"a Ctrl-Z waits for its line end", {{"\x1a", false}, {"\n", true}}, after_failure({first}),
         end_of_input_report, 1},
        {"so does a Ctrl-Z CR", {{"\x1a\r", false}, {"\n", true}}, after_failure({first}), end_of_input_report, 1},
        {"Ctrl-Z CR x is data", {{"\x1a\r", false}, {"x\nA\nB\n\x1a\n", true}},
         after_failure({first, retry, first, second, report}), end_of_input_report, 1},
        {"Ctrl-Z x is data", {{"\x1ax\n", false}, {"A\nB\n\x1a\n", true}},
         after_failure({first, retry, first, second, report}), end_of_input_report, 1},
        {"each name as soon as its line has come", {{"A\n", false}, {"B\n", false}, {"R\n", true}},
         after_stop({first, second, report}),
         none, 0},
        {"a long line", {{std::string(131, 'N') + "\n", false}, {"A\nB\nR\n", true}},
         after_stop({first, retry, first, second, report}), none, 0},
        {"the console file", {{"CON\nB\nR\n" + console_records, false}, {"\x1a\n", true}},
         console_file_run(false), none, 0},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.label);
        ::unlink(dir.path("R").c_str());
        harness::Invocation inv = invocation(pipe_mode, dir, "");
        inv.timeout_ms = 30000;  // an emulator may be slow to start
        inv.interact = [&c](harness::Session& s) {
            for (const Sent& sent : c.sent) {
                s.type(sent.bytes);
                EXPECT_EQ(s.wait_for_end(sent.ends ? 20000 : 300), sent.ends) << "after " << sent.bytes.size() << " bytes";
            }
        };
        const harness::Result r = harness::run(inv);
        expect_outcome(r, c.out, c.err, c.status);
    }
}

// What a person sees at a Linux terminal: Ctrl-Z suspends the program and
// fg brings it back to the same prompt; Ctrl-V Ctrl-Z, Enter ends the input.
// Each key is typed once the screen shows the state it answers (a prompt
// line ended by the read that waits for it, the shell's prompt, the
// program in the foreground), however slowly the machine gets there.
TEST_F(ConsoleLines, SuspendedAndEndedAtARealTerminal) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    harness::TmuxScreen screen(dir.path());
    if (!screen.started()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = STADIFF_BINARY;
    screen.keys({program, "Enter"});
    ASSERT_TRUE(screen.wait_for_line_ended(first_prompt)) << screen.screen();
    screen.keys({"C-z"});
    ASSERT_TRUE(screen.wait_for("Stopped")) << screen.screen();
    ASSERT_TRUE(screen.wait_for_prompt()) << screen.screen();
    screen.keys({"fg", "Enter"});
    ASSERT_TRUE(screen.wait_for("$ fg\n" + program + "\n")) << screen.screen();
    ASSERT_TRUE(screen.wait_for_foreground(std::filesystem::path(program).filename().string())) << screen.screen();
    screen.keys({"A", "Enter"});
    ASSERT_TRUE(screen.wait_for_line_ended(second_prompt)) << screen.screen();
    screen.keys({"C-v", "C-z", "Enter"});
    ASSERT_TRUE(screen.wait_for("end of file encountered")) << screen.screen();
    ASSERT_TRUE(screen.wait_for_prompt()) << screen.screen();
    screen.keys({"echo EXIT=$?", "Enter"});
    // The output line, not the echo of the command, and the prompt after it.
    ASSERT_TRUE(screen.wait_for("\nEXIT=")) << screen.screen();
    ASSERT_TRUE(screen.wait_for_prompt()) << screen.screen();
    EXPECT_EQ(screen.screen(), "$ " + program + "\n" +
                                   "COMPUTER PROGRAM STADIFF VER. 01-24-01\n"
                                   "COMPARES TWO .XYZ FILES PRODUCED BY TRAK FOR COOR. DIFFERENCES\n"
                                   "\n" +
                                   std::string(first_prompt) + "\n" +
                                   "^Z\n"
                                   "[1]+  Stopped                 " + program + "\n" +
                                   "$ fg\n" + program + "\n" +
                                   "A\n" +
                                   std::string(second_prompt) + "\n" +
                                   "^Z\n"
                                   "\n"
                                   "run-time error F6501: READ(CON)\n"
                                   "- end of file encountered\n"
                                   "$ echo EXIT=$?\n"
                                   "EXIT=1\n"
                                   "$\n");
    EXPECT_FALSE(dir.exists("R"));
}

}  // namespace
}  // namespace e2e
