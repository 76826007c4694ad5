// Tests of the end-to-end harness itself, with small shell commands standing
// in for the program under test.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "harness/run_program.h"

namespace harness {
namespace {

using namespace std::string_literals;

// The script travels as one -c argument, so its quoting, pipes and $$ belong to /bin/sh. Whatever
// is not set here keeps the default of Invocation, and the tests adjust the returned value before
// they pass it to run.
Invocation shell(std::string script) {
    Invocation r;
    r.program = "/bin/sh";
    r.args = {"-c", std::move(script)};
    return r;
}

const char* name(Input in) {
    switch (in) {
    case Input::file: return "file";
    case Input::pipe: return "pipe";
    case Input::terminal: return "terminal";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new mode lacks its case.
    return "?";
}

const char* name(Output out) {
    switch (out) {
    case Output::automatic: return "automatic";
    case Output::file: return "file";
    case Output::pipe: return "pipe";
    case Output::terminal: return "terminal";
    case Output::closed_pipe: return "closed pipe";
    }
    return "?";
}

struct Modes {
    Input in;
    Output out;
};

// Input::terminal with Output::automatic puts a terminal on both ends, as the "01" case of the
// next test shows. Output::closed_pipe cannot take part in a round trip, because writing to it
// ends the program with SIGPIPE.
const Modes all_modes[] = {
    {Input::file, Output::automatic},     {Input::file, Output::pipe},
    {Input::file, Output::terminal},      {Input::pipe, Output::automatic},
    {Input::pipe, Output::pipe},          {Input::pipe, Output::terminal},
    {Input::terminal, Output::automatic}, {Input::terminal, Output::file},
    {Input::terminal, Output::pipe},
};

TEST(Harness, BytesPassUnchangedInEveryMode) {
    // The s suffix keeps the bytes after the embedded NUL, where conversion from a plain literal
    // would stop. CR, Ctrl-Z, DEL and Ctrl-U are bytes that a terminal with usual settings acts
    // on, so they show that the default terminal mode leaves them alone.
    const std::string data = "a\r\nb\0c\n\x1a\x7f\x15 last"s;  // no final line end
    for (const Modes m : all_modes) {
        SCOPED_TRACE(std::string(name(m.in)) + " -> " + name(m.out));
        Invocation r = shell("cat; printf 'to stderr\\n' >&2");
        r.input = m.in;
        r.output = m.out;
        // At a terminal the unended last line needs one Ctrl-D to be read
        // and a second one at the start of the next read for end of input.
        r.stdin_bytes = m.in == Input::terminal ? data + "\x04\x04" : data;
        const Result res = run(r);
        EXPECT_EQ(res.out, data);
        EXPECT_EQ(res.err, "to stderr\n");
        EXPECT_EQ(res.exit_code, 0);
        EXPECT_FALSE(res.timed_out);
    }
}

TEST(Harness, ChildSeesTerminalsWhereAsked) {
    struct Case {
        Modes modes;
        const char* terminals;  // "0" when stdin is a terminal, "1" for stdout
    } cases[] = {
        {{Input::file, Output::automatic}, ""},    {{Input::pipe, Output::pipe}, ""},
        {{Input::file, Output::terminal}, "1"},    {{Input::terminal, Output::automatic}, "01"},
        {{Input::terminal, Output::file}, "0"},    {{Input::pipe, Output::closed_pipe}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.modes.in)) + " -> " + name(c.modes.out));
        // The answers go to stderr because stdout is itself under test and may be a closed pipe.
        // Without "exit 0" the status would be that of the last test, 1 whenever stdout is no
        // terminal.
        Invocation r = shell("test -t 0 && printf 0 >&2; test -t 1 && printf 1 >&2; exit 0");
        r.input = c.modes.in;
        r.output = c.modes.out;
        const Result res = run(r);
        EXPECT_EQ(res.err, c.terminals);
        EXPECT_EQ(res.exit_code, 0);
    }
}

TEST(Harness, TerminalDeliversOneLinePerRead) {
    // With count=1, dd makes a single read of up to 100 bytes. A terminal hands over the 6 bytes
    // of the first line; the pipe hands over all 14, with Ctrl-D as plain data, provided they were
    // written together.
    Invocation r = shell("dd bs=100 count=1 2>/dev/null");
    r.stdin_bytes = "first\nsecond\n\x04";
    r.input = Input::terminal;
    EXPECT_EQ(run(r).out, "first\n");
    r.input = Input::pipe;
    EXPECT_EQ(run(r).out, "first\nsecond\n\x04");
}

// Enter arrives as LF, Ctrl-V makes Ctrl-Z literal, Backspace erases, a
// lone Ctrl-Z is the terminal's (a discarded stop here, and the line typed
// before it is dropped); the screen shows the echo with CR LF line ends.
TEST(Harness, StandardTerminalHandlesKeysAsLinuxDoes) {
    Invocation r = shell("od -An -c");
    r.input = Input::terminal;
    r.terminal = Terminal::standard;
    r.output = Output::pipe;
    // The literal is split after \x1a because the c that follows is a hex digit and would be taken
    // into the escape.
    r.stdin_bytes = "ab\x16\x1a" "c\rxy\x7fz\r\x04";
    Result res = run(r);
    // od gives each byte four columns: eight bytes arrive, with y erased and Ctrl-Z shown as octal
    // 032. The final line end is od's own.
    EXPECT_EQ(res.out, "   a   b 032   c  \\n   x   z  \\n\n");
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_FALSE(res.timed_out);

    r.stdin_bytes = "lost\x1akept\r\x04";
    EXPECT_EQ(run(r).out, "   k   e   p   t  \\n\n");

    Invocation typed;
    typed.program = "/bin/cat";
    typed.input = Input::terminal;
    typed.terminal = Terminal::standard;
    typed.interact = [](Session& s) {
        s.type("ab\x16\x1a" "c\r");
        // This matches the end of the echoed line together with the start of cat's copy. The next
        // wait continues behind the match and so finds the end of the copy, which means Ctrl-D is
        // typed only after cat has written the line.
        EXPECT_TRUE(s.wait_for("c\r\nab"));
        EXPECT_TRUE(s.wait_for("c\r\n"));
        s.type("\x04");
    };
    // Ctrl-V echoes as a caret and a backspace, then the literal Ctrl-Z as ^Z over it. After this
    // echo comes cat's own output, holding the real 0x1a byte.
    EXPECT_EQ(run(typed).out, "ab^\b^Zc\r\nab\x1a" "c\r\n");
}

TEST(Harness, WaitsForTheEndWithInputOpen) {
    Invocation r = shell("read line; printf 'got %s' \"$line\"");
    r.input = Input::pipe;
    r.output = Output::pipe;
    // Both flags start at the value that fails the test, so an interact that is never called
    // cannot pass.
    bool ended_early = true, ended = false;
    r.interact = [&](Session& s) {
        // The shell is still blocked in read, so this wait has to run out. The later one must
        // succeed although the input pipe was never closed.
        ended_early = s.wait_for_end(200);
        s.type("one\n");
        ended = s.wait_for_end();
    };
    const Result res = run(r);
    EXPECT_FALSE(ended_early);
    EXPECT_TRUE(ended);
    EXPECT_EQ(res.out, "got one");
}

TEST(Harness, CtrlDAtLineStartEndsTerminalInput) {
    // Designated initializers must follow the declaration order of Invocation, so reordering its
    // members breaks this line.
    const Result res = run({.stdin_bytes = "one\n\x04", .input = Input::terminal, .program = "/bin/cat"});
    EXPECT_EQ(res.out, "one\n");
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_FALSE(res.timed_out);
}

TEST(Harness, ReportsExitCodeAndSignal) {
    Result exited = run(shell("exit 3"));
    EXPECT_EQ(exited.exit_code, 3);
    EXPECT_EQ(exited.signal, 0);

    // $$ is the shell's own process id, so the signal ends the very process that run reports on.
    // Then exit_code is -1, while a normal exit leaves signal at 0.
    Result killed = run(shell("kill -TERM $$"));
    EXPECT_EQ(killed.exit_code, -1);
    EXPECT_EQ(killed.signal, SIGTERM);
}

TEST(Harness, KillsAProgramThatRunsTooLong) {
    // "early" checks that output written before the kill is kept.
    Invocation r = shell("printf early; sleep 30; printf late");
    r.timeout_ms = 300;
    const Result res = run(r);
    EXPECT_TRUE(res.timed_out);
    EXPECT_EQ(res.signal, SIGKILL);
    EXPECT_EQ(res.out, "early");
}

TEST(Harness, TerminalWaitsForInputUntilTimeout) {
    Invocation r;
    r.program = "/bin/cat";
    r.input = Input::terminal;
    // No Ctrl-D follows, so cat blocks in its next read. If the harness ended terminal input by
    // itself, the run would finish before the timeout.
    r.stdin_bytes = "no end of input\n";
    r.timeout_ms = 300;
    const Result res = run(r);
    EXPECT_TRUE(res.timed_out);
    EXPECT_EQ(res.out, "no end of input\n");
}

// Appends whole blocks of 16 and cuts the surplus: size 20 grows to 32 characters and is trimmed
// to "0123456789abcdef0123".
std::string pattern(std::size_t size) {
    std::string s;
    s.reserve(size);
    while (s.size() < size) s += "0123456789abcdef";
    s.resize(size);
    return s;
}

TEST(Harness, CapturesLargeOutputOnBothStreamsAtOnce) {
    const std::size_t size = 20u << 20;
    // Each pipeline yields the same bytes as pattern(size). The first runs in the background so
    // that both streams fill together; reading one to its end before the other could block the
    // child. The final wait keeps the shell alive until both are done.
    const std::string script = "yes 0123456789abcdef | tr -d '\\n' | head -c " + std::to_string(size) +
                               " & yes 0123456789abcdef | tr -d '\\n' | head -c " + std::to_string(size) +
                               " >&2; wait";
    for (const Output out : {Output::file, Output::pipe, Output::terminal}) {
        SCOPED_TRACE(name(out));
        Invocation r = shell(script);
        r.output = out;
        r.timeout_ms = 60000;
        const Result res = run(r);
        // Compared by size first: a 20 MB mismatch would flood the log.
        ASSERT_EQ(res.out.size(), size);
        ASSERT_EQ(res.err.size(), size);
        EXPECT_TRUE(res.out == pattern(size));
        EXPECT_TRUE(res.err == pattern(size));
    }
}

TEST(Harness, FeedsLargeInputWhileDrainingOutput) {
    const std::string data = pattern(20u << 20);
    Invocation r;
    r.program = "/bin/cat";
    // cat writes while it reads. Sending all 20 MB before reading any output would fill both pipes
    // and leave each side waiting for the other.
    r.input = Input::pipe;
    r.output = Output::pipe;
    r.stdin_bytes = data;
    r.timeout_ms = 60000;
    const Result res = run(r);
    ASSERT_EQ(res.out.size(), data.size());
    EXPECT_TRUE(res.out == data);
}

TEST(Harness, ProgramThatLeavesItsInputUnreadDoesNotStall) {
    Invocation r = shell("printf done");
    r.input = Input::pipe;
    // Far more than a pipe holds by default, so the write is still unfinished when the shell
    // exits, and that must not count as a failure.
    r.stdin_bytes = pattern(4u << 20);
    const Result res = run(r);
    EXPECT_EQ(res.out, "done");
    EXPECT_EQ(res.exit_code, 0);
    EXPECT_FALSE(res.timed_out);
}

TEST(Harness, ChildStartsClean) {
    TempDir dir;
    // A descriptor the test process leaves open across exec.
    const int stray = ::open("/dev/null", O_RDONLY);
    // A number below 3 would be one of the child's standard descriptors, and the listing could not
    // reveal a leak.
    ASSERT_GE(stray, 3);
    // $$ names the shell, so the descriptors listed are the shell's and not those ls opens for
    // itself.
    Invocation r = shell("pwd; ls /proc/$$/fd; /usr/bin/env");
    r.cwd = dir.path();
    const Result res = run(r);
    ::close(stray);
    EXPECT_EQ(res.out, dir.path() + "\n0\n1\n2\nPATH=/usr/bin:/bin\n" + "PWD=" + dir.path() + "\n");
}

TEST(Harness, ChildGetsDefaultSignalHandling) {
    // The test process ignores SIGINT and SIGPIPE; the child must not.
    struct sigaction ignore {}, before {};
    // An ignored signal stays ignored across exec, unlike one with a handler, so the child would
    // inherit this unless it is reset.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &before);

    Invocation r = shell("printf 'ready> '; exec cat");
    r.input = Input::terminal;
    r.interact = [](Session& s) {
        // ASSERT_TRUE returns only from the lambda; the checks after run are still made.
        ASSERT_TRUE(s.wait_for("ready> "));
        s.type("\x03");
    };
    const Result interrupted = run(r);
    ::sigaction(SIGINT, &before, nullptr);
    EXPECT_EQ(interrupted.signal, SIGINT);
    EXPECT_EQ(interrupted.out, "ready> ");

    // With exec, yes replaces the shell and its SIGPIPE is reported directly. As a child of the
    // shell, its death would normally appear as exit status 141, which is 128 + 13.
    Invocation writer = shell("exec yes");
    writer.output = Output::closed_pipe;
    EXPECT_EQ(run(writer).signal, SIGPIPE);
}

TEST(Harness, InteractWaitsForPromptsAndTypes) {
    Invocation r = shell("printf 'NAME? '; read n; printf 'HELLO %s\\r\\nAGAIN? ' \"$n\"; read n; printf 'BYE %s' \"$n\"");
    r.input = Input::terminal;
    bool saw_all = false, saw_after_end = true;
    r.interact = [&](Session& s) {
        saw_all = s.wait_for("NAME? ");
        s.type("ann\n");
        saw_all = saw_all && s.wait_for("AGAIN? ");
        s.type("bob\n");
        saw_all = saw_all && s.wait_for("BYE bob");
        saw_after_end = s.wait_for("NAME? ", 1000);  // only once in the output
    };
    const Result res = run(r);
    EXPECT_TRUE(saw_all);
    EXPECT_FALSE(saw_after_end);
    // Text matched by wait_for stays in the result. The typed names appear only where the script
    // prints them, since this terminal mode does not echo.
    EXPECT_EQ(res.out, "NAME? HELLO ann\r\nAGAIN? BYE bob");
    EXPECT_EQ(res.exit_code, 0);
}

TEST(Harness, InteractWorksThroughPipes) {
    Invocation r = shell("printf 'Q? '; read a; printf 'A=%s' \"$a\"");
    r.input = Input::pipe;
    r.output = Output::pipe;
    r.interact = [](Session& s) {
        EXPECT_TRUE(s.wait_for("Q? "));
        s.type("42\n");
    };
    EXPECT_EQ(run(r).out, "Q? A=42");
}

TEST(Harness, SendsOutputToAGivenPath) {
    TempDir dir;
    Invocation r = shell("printf 'kept\\r\\n'");
    r.cwd = dir.path();
    // The relative path is resolved against cwd. Output sent to a path is not captured, so res.out
    // stays empty.
    r.stdout_path = "out.txt";
    const Result res = run(r);
    EXPECT_EQ(res.out, "");
    EXPECT_EQ(dir.read("out.txt"), "kept\r\n");

    Invocation full;
    full.program = "/bin/echo";
    full.args = {"x"};
    // Every write to this Linux device fails for lack of space.
    full.stdout_path = "/dev/full";
    const Result on_full = run(full);
    EXPECT_NE(on_full.exit_code, 0);
    EXPECT_NE(on_full.err.find("No space left"), std::string::npos) << on_full.err;
}

TEST(Harness, RunsAsAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
    TempDir dir;
    ASSERT_TRUE(dir.write("theirs.txt", "root's"));
    ASSERT_TRUE(dir.give_to(65534, 65534));
    // A failed redirection skips only its own printf, so the shell goes on to create mine.txt.
    // That works because the user now owns the directory, while theirs.txt still belongs to root.
    Invocation r = shell("id -u; id -g; printf changed > theirs.txt; printf new > mine.txt");
    r.cwd = dir.path();
    r.as_user = 65534;
    r.as_group = 65534;
    const Result res = run(r);
    EXPECT_EQ(res.out, "65534\n65534\n");
    EXPECT_NE(res.err.find("Permission denied"), std::string::npos) << res.err;
    EXPECT_EQ(dir.read("theirs.txt"), "root's");
    EXPECT_EQ(dir.read("mine.txt"), "new");
}

TEST(Harness, ReportsAProgramThatCannotStart) {
    Invocation r;
    r.program = "/nonexistent/program";
    const Result res = run(r);
    // A failed start comes back as an ordinary result. Since a program may also exit with 127
    // itself, the message in err tells the two apart.
    EXPECT_EQ(res.exit_code, 127);
    EXPECT_NE(res.err.find("cannot run /nonexistent/program"), std::string::npos) << res.err;
}

TEST(Harness, CrlfEndsEveryLineWithCrLf) {
    EXPECT_EQ(crlf(""), "");
    EXPECT_EQ(crlf("a\nb"), "a\r\nb");
    EXPECT_EQ(crlf("\n\nx\n"), "\r\n\r\nx\r\n");
}

TEST(Harness, TempDirHoldsFilesAndRemovesItself) {
    std::string path;
    {
        TempDir dir;
        // Copied out because dir is destroyed at the end of the inner block, before the last check
        // looks for the path.
        path = dir.path();
        ASSERT_FALSE(path.empty());
        EXPECT_FALSE(dir.exists("a"));
        ASSERT_TRUE(dir.write("a", "x\0y"s));
        EXPECT_TRUE(dir.exists("a"));
        EXPECT_EQ(dir.read("a"), "x\0y"s);
        // A missing file reads as empty, so only exists can tell it from an empty one.
        EXPECT_EQ(dir.read("missing"), "");
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace harness
