// End-to-end tests of the console dialogue: the banner, the three prompts,
// the retry loops, how typed names become file names, and a blank report
// name taken from the arguments or asked for with the blank-name prompt,
// with standard input from a file, a pipe and a terminal.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e/stadiff_e2e.h"

namespace e2e {
namespace {

using harness::TempDir;

class Dialogue : public ::testing::Test {
protected:
    void SetUp() override { write_sample_files(dir); }
    TempDir dir;
};

// Standard output of a whole run, written out byte for byte: the first name
// typed wrongly once, the other two accepted, one matched station.
const std::string whole_run_output =
    "COMPUTER PROGRAM STADIFF VER. 01-24-01"
    "\r\nCOMPARES TWO .XYZ FILES PRODUCED BY TRAK FOR COOR. DIFFERENCES"
    "\r\n"
    "\r\nINPUT 1ST XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)"
    "\r\n"
    "FILE NOT FOUND - TRY AGAIN"
    "\r\nINPUT 1ST XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)"
    "\r\n"
    "INPUT 2ND XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)"
    "\r\n"
    "INPUT OUTPUT FILE NAME"
    "\r\n"
    "FILE A.XYZ                                                                   "
    "\r\nMINUS"
    "\r\nFILE B.XYZ                                                                   "
    "\r\n"
    "\r\n STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF."
    "\r\nSTA1           .0123      -.0456       .0010"
    "\r\nStop - Program terminated.\r\n"
    "\r\n";

const std::string whole_run_report =
    " FILE A.XYZ                                                                   \r\n"
    " MINUS\r\n"
    " FILE B.XYZ                                                                   \r\n"
    "\r\n"
    "  STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.\r\n"
    " STA1           .0123      -.0456       .0010\r\n";

TEST_F(Dialogue, WholeRunGivesTheSameBytesInEveryMode) {
    for (const Mode& mode : every_mode) {
        SCOPED_TRACE(mode.name);
        ::unlink(dir.path("R").c_str());
        const harness::Result r = run_stadiff(mode, dir, "WRONG\nA\nB\nR\n");
        expect_outcome(r, whole_run_output, "", 0);
        EXPECT_EQ(dir.read("R"), whole_run_report);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ", "R"}));
    }
}

TEST_F(Dialogue, TranscriptHelperAgreesWithTheWrittenOutTranscript) {
    for (const Mode& mode : every_mode) {
        SCOPED_TRACE(mode.name);
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::retry, Shown::first, Shown::second, Shown::report});
        s.header(field_a, field_b).lines({sample_line});
        EXPECT_EQ(s.after_stop(), whole_run_output);
    }
    EXPECT_EQ(sample_report, whole_run_report);
}

// A run whose dialogue ends with the report file R opened.
struct NamesCase {
    const char* label;
    std::string typed;
    std::vector<Shown> shown;
    std::string first_field = field_a;  // as the header shows them
    std::string second_field = field_b;
    std::vector<std::string> args = {};
};

void expect_names_case(const NamesCase& c, const Mode& mode, const TempDir& dir) {
    ::unlink(dir.path("R").c_str());
    const harness::Result r = run_stadiff(mode, dir, c.typed, c.args);
    Screen s(one_connection(mode));
    s.banner().shows(c.shown).header(c.first_field, c.second_field).lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R"), report_file(c.first_field, c.second_field, {sample_line}));
}

TEST_F(Dialogue, RetriesAndAcceptedNames) {
    using enum Shown;
    const NamesCase cases[] = {
        {"empty line at the first prompt", "\nA\nB\nR\n", {first, retry, first, second, report}},
        {"blanks only at the first prompt", "    \nA\nB\nR\n", {first, retry, first, second, report}},
        {"empty line at the second prompt", "A\n\nB\nR\n", {first, second, retry, second, report}},
        {"missing file at the second prompt", "A\nC\nB\nR\n", {first, second, retry, second, report}},
        {"several retries", "\nX\nY\nA\n\nB\nR\n",
         {first, retry, first, retry, first, retry, first, second, retry, second, report}},
        {"name typed with its extension gets a second one", "A.XYZ\nA\nB\nR\n", {first, retry, first, second, report}},
        {"lower case names another file", "a\nA\nB\nR\n", {first, retry, first, second, report}},
        {"an argument is not used for an empty coordinate name", "\nA\nB\nR\n", {first, retry, first, second, report},
         field_a, field_b, {"A"}},
        {"trailing blanks", "A   \nB  \nR \n", {first, second, report}},
        {"leading blanks stay in the field but not in the file name", "  A\nB\nR\n", {first, second, report},
         name_field("  A.XYZ")},
        {"CR LF line ends", "A\r\nB\r\nR\r\n", {first, second, report}},
        {"a CR inside a line ends the name", "A\rjunk\nB\r \nR\n", {first, second, report}},
        {"last line without a line end", "A\nB\nR", {first, second, report}},
        {"a path in front", "./A\nsub/../B\nR\n", {first, second, report}, name_field("./A.XYZ"),
         name_field("sub/../B.XYZ")},
        {"a NUL byte ends a typed report name", std::string("A\nB\nR\0X\n", 8), {first, second, report}},
        {"Ctrl-Z on a line after the last name", "A\nB\nR\n\x1a\r\n", {first, second, report}},
        {"Ctrl-Z inside a line is part of the name", "A\x1a" "BC\nA\nB\nR\n", {first, retry, first, second, report}},
    };
    ::mkdir(dir.path("sub").c_str(), 0755);
    for (const NamesCase& c : cases) {
        // The Windows file system ignores letter case.
        if (under_emulator() && std::string_view(c.label) == "lower case names another file") continue;
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            expect_names_case(c, mode, dir);
        }
    }
}

// The first name field keeps 72 characters: the extension is cut short when
// the name reaches column 69, and left out when it fills the field.
TEST_F(Dialogue, LongNamesUseTheFirst72Characters) {
    using enum Shown;
    struct Long {
        std::size_t typed_length;
        std::string file;  // the name the run opens
    };
    const std::string n(80, 'N');
    const Long cases[] = {
        {67, n.substr(0, 67) + ".XYZ"}, {68, n.substr(0, 68) + ".XYZ"}, {69, n.substr(0, 69) + ".XY"},
        {71, n.substr(0, 71) + "."},    {72, n.substr(0, 72)},          {80, n.substr(0, 72)},
    };
    const std::string sample = dir.read("A.XYZ");
    for (const Long& c : cases) {
        if (under_emulator() && c.file.back() == '.') continue;  // Windows drops a final dot
        ASSERT_TRUE(dir.write(c.file, sample));
        const NamesCase names{"", n.substr(0, c.typed_length) + "\nB\nR\n", {first, second, report},
                              name_field(c.file)};
        for (const Mode& mode : console_modes) {
            SCOPED_TRACE(std::to_string(c.typed_length) + " characters, " + mode.name);
            expect_names_case(names, mode, dir);
        }
        ::unlink(dir.path(c.file).c_str());
    }
}

TEST_F(Dialogue, RedirectedLineLongerThanTheConsoleBufferIsUsedUpToItsEnd) {
    using enum Shown;
    // The first 72 characters name no file; the rest of the line, past the
    // 132 bytes of one delivery, must not be taken as the next name.
    const NamesCase c{"", std::string(200, 'N') + "\nA\nB\nR\n", {first, retry, first, second, report}};
    for (const Mode& mode : redirected_modes) {
        SCOPED_TRACE(mode.name);
        expect_names_case(c, mode, dir);
    }
}

TEST_F(Dialogue, PipedNameArrivingInPiecesIsOneLine) {
    harness::Invocation inv = invocation(pipe_mode, dir, "");
    inv.interact = [](harness::Session& s) {
        ASSERT_TRUE(s.wait_for(first_prompt));
        for (const char* piece : {"A", "\nB", "\nR", "\n"}) {
            s.type(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    const harness::Result r = harness::run(inv);
    Screen s(false);
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    expect_outcome(r, s.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R"), sample_report);
}

// An empty report name: the next argument names the file, or the blank-name
// prompt asks for it.
struct BlankNameCase {
    const char* label;
    std::vector<std::string> args;
    std::string typed;  // after the two coordinate names
    // The console between the report prompt's read and the header.
    void (*between)(Screen&);
    const std::vector<Mode>* modes = &every_mode;
};

void report_prompt_again(Screen& s) { s.shows({Shown::report}); }
void prompt_once(Screen& s) { s.blank_name_prompt_ending_the_line(); }
void prompt_then_report_prompt(Screen& s) {
    prompt_once(s);
    report_prompt_again(s);
}

TEST_F(Dialogue, BlankReportName) {
    ::mkdir(dir.path("folder").c_str(), 0755);
    const BlankNameCase cases[] = {
        {"the argument names the report", {"R"}, "\n", [](Screen&) {}},
        {"blanks around the argument are removed", {"  R  "}, "\n", [](Screen&) {}},
        {"blanks typed and an argument", {"R", "S"}, "   \n", [](Screen&) {}},
        {"no argument: the prompt", {}, "\nR\n", prompt_once},
        {"blanks around the answer are removed", {}, "\n  R  \n", prompt_once},
        {"answer ended by CR LF", {}, "\nR\r\n", prompt_once},
        // The LF after the CR belongs to the answer: one prompt per answer.
        {"a blank answer ended by CR LF", {}, "\n  \r\nR\n",
         [](Screen& s) { s.blank_name_prompt_ending_the_line().write(blank_name_prompt); }},
        {"an answer ended by CR LF that does not open", {}, "\nfolder\r\nR\n", prompt_then_report_prompt},
        {"blank answers bring the prompt again", {}, "\n\n   \nR\n",
         [](Screen& s) { s.blank_name_prompt_ending_the_line().write(blank_name_prompt).write(blank_name_prompt); }},
        // A blank argument goes to the prompt at once, without ending the line.
        {"a blank argument", {"   "}, "\nR\n", [](Screen& s) { s.write(blank_name_prompt); }},
        {"answer at the end of the input without a line end", {}, "\nR", prompt_once},
        // Such a name cannot be opened: the report prompt comes again.
        {"a NUL byte in the answer", {}, std::string("\nR\0X\nR\n", 7), prompt_then_report_prompt},
        // Redirected input that Ctrl-Z CR LF ends: the open fails, and the
        // report prompt's read starts afresh after the whole line end.
        {"Ctrl-Z CR LF ends the input at the prompt", {}, "\n\x1a\r\nR\n", prompt_then_report_prompt,
         &redirected_modes},
        {"each blank name takes the next argument", {"folder", "R"}, "\n\n", report_prompt_again},
        {"a blank second argument", {"folder", "  "}, "\n\nR\n",
         [](Screen& s) {
             report_prompt_again(s);
             s.write(blank_name_prompt);
         }},
        // The folder fails to open; the second blank name finds no argument left.
        {"the argument is used once", {"folder"}, "\n\nR\n",
         [](Screen& s) {
             report_prompt_again(s);
             prompt_once(s);
         }},
    };
    for (const BlankNameCase& c : cases)
        for (const Mode& mode : *c.modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            ::unlink(dir.path("R").c_str());
            const harness::Result r = run_stadiff(mode, dir, "A\nB\n" + c.typed, c.args);
            Screen s(one_connection(mode));
            s.banner().shows({Shown::first, Shown::second, Shown::report});
            c.between(s);
            s.header(field_a, field_b).lines({sample_line});
            expect_outcome(r, s.after_stop(), "", 0);
            EXPECT_EQ(dir.read("R"), sample_report);
            EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ", "R", "folder"}));
        }
}

// A blank-name answer or argument is used up to 259 characters.
TEST_F(Dialogue, LongBlankNameIsCutAt259Characters) {
    ASSERT_EQ(::mkdir(dir.path("sub").c_str(), 0755), 0);
    const std::string used = "sub/" + std::string(255, 'x');  // the longest name of a file in sub
    const std::string longer = used + std::string(41, 'y');
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string typed;
        std::vector<Mode> modes;
    };
    const Case cases[] = {{"argument", {longer}, "A\nB\n\n", modes({file_mode, pipe_mode, terminal_mode})},
                          {"answer", {}, "A\nB\n\n" + longer + "\n", {file_mode, pipe_mode}}};
    for (const Case& c : cases)
        for (const Mode& mode : c.modes) {
            SCOPED_TRACE(std::string(c.label) + ", " + mode.name);
            ::unlink(dir.path(used).c_str());
            const harness::Result r = run_stadiff(mode, dir, c.typed, c.args);
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(dir.read(used), sample_report);
        }
}

// A terminal answers the blank-name prompt with one read of at most 260
// bytes. An answer of 260 characters fills it: the LF that ended the line is
// left for the next read, here the report prompt's, which takes it as an
// empty line and so asks for the name once more.
TEST_F(Dialogue, BlankNameAnswerOf260CharactersOnATerminal) {
    SKIP_UNDER_EMULATOR("needs a terminal");
    const std::string answer = "nodir/" + std::string(254, 'x');  // opens nothing
    ASSERT_EQ(answer.size(), 260u);
    for (const Mode& mode : modes({terminal_mode, terminal_in_file_out})) {
        SCOPED_TRACE(mode.name);
        ::unlink(dir.path("R").c_str());
        const harness::Result r = run_stadiff(mode, dir, "A\nB\n\n" + answer + "\nR\n");
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report}).blank_name_prompt_ending_the_line();
        s.shows({Shown::report}).blank_name_prompt_ending_the_line();
        s.header(field_a, field_b).lines({sample_line});
        expect_outcome(r, s.after_stop(), "", 0);
        EXPECT_EQ(dir.read("R"), sample_report);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ", "R"}));
    }
}

// End of input while the blank-name prompt waits: the open fails, the report
// prompt comes again and its read ends the run.
TEST_F(Dialogue, EndOfInputAtTheBlankNamePrompt) {
    for (const Mode& mode : every_mode) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "A\nB\n\n");
        Screen s(one_connection(mode));
        s.banner().shows({Shown::first, Shown::second, Shown::report});
        s.blank_name_prompt_ending_the_line().shows({Shown::report});
        expect_outcome(r, s.after_failure(), end_of_input_report, 1);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ"}));
    }
}

// The prompt's bytes written out, for redirected input and for a terminal,
// where the console read has already ended the prompt line.
TEST_F(Dialogue, BlankNamePromptBytes) {
    const std::string before =
        "INPUT OUTPUT FILE NAME\r\n"
        "File name missing or blank - please enter file name\r\nUNIT 3? "
        "File name missing or blank - please enter file name\r\nUNIT 3? ";
    const std::string redirected = before + "\r\nFILE A.XYZ";
    const std::string terminal = before + "FILE A.XYZ";
    for (const Mode& mode : console_modes) {
        SCOPED_TRACE(mode.name);
        const harness::Result r = run_stadiff(mode, dir, "A\nB\n\n\nR\n");
        EXPECT_NE(r.out.find(one_connection(mode) ? terminal : redirected), std::string::npos) << r.out;
        EXPECT_EQ(r.exit_code, 0);
    }
}

}  // namespace
}  // namespace e2e
