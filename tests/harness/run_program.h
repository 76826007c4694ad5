// Runs a built program the way a user would (typed input at a terminal,
// redirected files, pipes) and captures what it writes, byte for byte.
// Used by the end-to-end tests only.
//
//   harness::TempDir dir;
//   dir.write("A.XYZ", bytes);
//   harness::Result r = harness::run({.stdin_bytes = "A\nB\nR\n",
//                                     .input = harness::Input::terminal,
//                                     .cwd = dir.path()});
//   EXPECT_EQ(r.exit_code, 0);
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// Where standard input comes from.
//   file:     a temporary file holding stdin_bytes.
//   pipe:     a pipe the harness feeds with stdin_bytes and then closes.
//   terminal: a pseudo-terminal, also the child's controlling terminal. It
//             translates nothing and echoes nothing; it keeps canonical input
//             (each read returns one line ended by LF: type "\n" for Enter)
//             and signals. The only special bytes are LF (ends a line), 0x04
//             (hands over the line so far; at the start of a line a read of 0
//             bytes, end of input), 0x03 (SIGINT) and 0x1C (SIGQUIT); every
//             other byte, CR and NUL included, arrives as typed. The terminal
//             stays open after the typed bytes, as for a user who stops
//             typing: end the input with 0x04.
enum class Input { file, pipe, terminal };

// How a terminal of Input::terminal handles what is typed at it.
//   plain:    as Input::terminal above.
//   standard: the settings a Linux terminal starts with (stty sane): Enter
//             (CR) is read as LF, typed keys echo and the output shows each
//             LF as CR LF; Ctrl-D hands over the line (at its start: end of
//             input), Ctrl-V makes the next key literal, Backspace (0x7f)
//             and Ctrl-U edit the line, Ctrl-C, Ctrl-\ and Ctrl-Z signal.
//             Ctrl-Z stops nothing here: the program runs in a session of
//             its own, outside any job control, so the stop is discarded
//             (what was typed and not yet read is dropped all the same).
enum class Terminal { plain, standard };

// Where standard output goes.
//   automatic:   the terminal when input is a terminal, else a file.
//   file:        a temporary file, read back into Result::out.
//   pipe:        a pipe drained into Result::out.
//   terminal:    the input's terminal, or, with file or pipe input, a
//                pseudo-terminal of its own (output not translated).
//   closed_pipe: a pipe whose reader is closed before the program starts.
enum class Output { automatic, file, pipe, terminal, closed_pipe };

// Where standard error goes; Result::err holds what reached it.
//   pipe:     a pipe drained as the program runs.
//   file:     a temporary file, read back at the end.
//   terminal: a pseudo-terminal of its own (output not translated), as a
//             user's screen while standard output is redirected.
enum class Errors { pipe, file, terminal };

class Session;

// Every member has an initializer, so designated initializers may name any few.
struct Invocation {
    std::vector<std::string> args{};  // after the program name
    std::string stdin_bytes{};        // typed or redirected input
    Input input = Input::file;
    Terminal terminal = Terminal::plain;
    Output output = Output::automatic;
    Errors errors = Errors::pipe;
    // Sends standard output to this file (created or truncated; relative to
    // the child's working directory) instead of capturing it, e.g. "/dev/full".
    // Result::out then stays empty, as with closed_pipe.
    std::string stdout_path{};
    // The child's working directory; empty: a fresh temporary directory.
    std::string cwd{};
    // Absolute path; empty: the program under test (STADIFF_BINARY, or the
    // command named by the environment variable STADIFF_COMMAND).
    std::string program{};
    // The child (and anything it started) is killed with SIGKILL after this.
    int timeout_ms = 10000;
    // Drives a running program: called once stdin_bytes have been written.
    std::function<void(Session&)> interact{};
    // When nonzero the child runs under this group and user (needs root).
    uid_t as_user = 0;
    gid_t as_group = 0;
    // When nonzero the child's address space (RLIMIT_AS) is limited to this
    // many bytes, so that its allocations fail past it.
    std::size_t address_space_limit = 0;
};

// A program that cannot be started exits with 127 and says why on err.
struct Result {
    std::string out, err;  // standard output and standard error, exactly
    int exit_code = -1;    // when the program exited
    int signal = 0;        // when a signal ended it
    bool timed_out = false;
    long max_rss_kb = 0;   // the program's peak resident memory
};

Result run(const Invocation& invocation);

// The program under test: STADIFF_BINARY, or the command that the
// environment variable STADIFF_COMMAND names (for example a script that runs
// another build of it under an emulator).
std::string program_under_test();

// A running program as Invocation::interact sees it.
class Session {
public:
    virtual ~Session() = default;
    // Writes bytes to standard input (pipe or terminal input only); returns
    // once they are written, or the program has ended or stopped reading.
    virtual void type(std::string_view bytes) = 0;
    // Waits until the captured standard output (pipe or terminal), after the
    // end of the previous match, contains text. False when the program ends,
    // the run times out or timeout_ms passes first.
    virtual bool wait_for(std::string_view text, int timeout_ms = 5000) = 0;
    // Waits until the program has ended, with its input still open; false
    // when it is still running after timeout_ms.
    virtual bool wait_for_end(int timeout_ms = 5000) = 0;
    // Standard output and standard error captured so far.
    virtual const std::string& out() const = 0;
    virtual const std::string& err() const = 0;
};

// "\n" -> "\r\n", for writing expected console and report text.
std::string crlf(std::string_view text);

// A temporary directory, removed with everything in it when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string path(std::string_view name) const;
    bool write(std::string_view name, std::string_view bytes) const;
    std::string read(std::string_view name) const;  // empty when missing
    bool exists(std::string_view name) const;
    // Makes the directory itself owned by uid/gid, so a program run with
    // Invocation::as_user can create files in it; files written here stay root's.
    bool give_to(uid_t uid, gid_t gid) const;

private:
    std::string path_;
};

}  // namespace harness
