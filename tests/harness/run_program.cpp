// run(): connects the child's standard streams as the Invocation asks (temporary
// files, pipes, pseudo-terminals), starts the program in a clean process and
// collects what it wrote through a ChildSession.
#include "harness/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "harness/child_session.h"
#include "harness/fd.h"

#ifndef STADIFF_BINARY
#error "STADIFF_BINARY must name the program under test"
#endif

namespace harness {
namespace {

// The descriptors that become the child's 0, 1 and 2.
struct ChildEnds {
    Fd in, out, err;
    bool controlling = false;  // `in` is a terminal the child adopts
};

// connect() fills this before the fork. Afterwards run() drops the child's ends, hands the
// parent's ends to the session and keeps the two files to read back once the program has ended.
struct Plumbing {
    ChildEnds child;
    ParentEnds parent;
    Fd out_file;  // standard output redirected to a temporary file
    Fd err_file;  // standard error likewise
};

// Everything the child needs, prepared before fork so that the child only
// makes async-signal-safe calls.
struct Launch {
    std::string program, cwd;
    std::vector<std::string> arg_text;
    // argv points into the strings of arg_text, so arg_text must not change once argv is filled.
    // Moving a Launch keeps the pointers good, copying one does not.
    std::vector<char*> argv, envp;
    uid_t user;
    gid_t group;
    rlimit address_space;  // rlim_cur 0: no limit
    // Looked up before the fork; it bounds the closing loop used when close_range fails.
    long max_fd;
};

// A writable array because envp holds char*. It is the child's whole environment, so the variables
// of the test run do not reach the program.
char path_variable[] = "PATH=/usr/bin:/bin";

// One write may take only part of the bytes, so the rest is offered again. A write of 0 counts as
// failure, which keeps the loop from spinning.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// An unnamed temporary file, positioned at its start.
Fd temp_file(std::string_view bytes) {
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "stadiff-e2e-XXXXXX").string();
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.is_open()) return fd;
    ::unlink(name.c_str());
    // The rewind matters because duplicates share one file offset: without it the child would
    // start reading behind the last byte. On failure the caller gets a closed Fd.
    if (!write_all(fd.get(), bytes) || ::lseek(fd.get(), 0, SEEK_SET) != 0) fd.reset();
    return fd;
}

bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = Fd(fds[0]);
    write_end = Fd(fds[1]);
    return true;
}

// A terminal that passes bytes through unchanged in both directions, echoes
// nothing, delivers input line by line and turns 0x03 and 0x1C into signals.
termios plain_terminal() {
    // Input and output flags stay zero, which is what turns off CR/LF translation; leaving ECHO
    // out of the local flags keeps typed bytes out of the captured output.
    termios t{};
    t.c_cflag = CS8 | CREAD | CLOCAL;
    t.c_lflag = ICANON | ISIG;
    for (cc_t& c : t.c_cc) c = _POSIX_VDISABLE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VEOF] = 0x04;
    return t;
}

// A terminal as Linux sets one up: the settings of "stty sane".
termios standard_terminal() {
    termios t{};
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | CLOCAL | HUPCL;
    t.c_lflag = ICANON | ISIG | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    for (cc_t& c : t.c_cc) c = _POSIX_VDISABLE;
    t.c_cc[VINTR] = 0x03;
    t.c_cc[VQUIT] = 0x1c;
    t.c_cc[VERASE] = 0x7f;
    t.c_cc[VKILL] = 0x15;
    t.c_cc[VEOF] = 0x04;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
    t.c_cc[VSUSP] = 0x1a;
    t.c_cc[VREPRINT] = 0x12;
    t.c_cc[VDISCARD] = 0x0f;
    t.c_cc[VWERASE] = 0x17;
    t.c_cc[VLNEXT] = 0x16;
    // Counts once a program leaves canonical mode: a read then waits for at least one byte. The
    // loop above has overwritten this slot too, so it must be set after it.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

bool make_terminal(Fd& master, Fd& slave, Terminal kind) {
    termios settings = kind == Terminal::standard ? standard_terminal() : plain_terminal();
    ::cfsetispeed(&settings, B38400);
    ::cfsetospeed(&settings, B38400);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    int m = -1, s = -1;
    // The settings and the 24 by 80 size are in force from the opening on, so the child cannot see
    // the terminal in another state.
    if (::openpty(&m, &s, nullptr, &settings, &size) != 0) return false;
    master = Fd(m);
    slave = Fd(s);
    ::fcntl(m, F_SETFD, FD_CLOEXEC);
    ::fcntl(s, F_SETFD, FD_CLOEXEC);
    return true;
}

// The copy shares the file offset with its source. Duplicating a closed Fd fails and gives a
// closed Fd, so callers need to test only the copy.
Fd duplicate(const Fd& fd) { return Fd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0)); }

// Standard input; the terminal's master is left in `terminal` for output.
std::string connect_input(const Invocation& call, Plumbing& p, Fd& terminal) {
    switch (call.input) {
    case Input::file:
        // The parent's feed stays closed here, which makes the session's type() return at once for
        // file input.
        p.child.in = temp_file(call.stdin_bytes);
        return p.child.in.is_open() ? "" : "cannot make the input file";
    case Input::pipe:
        return make_pipe(p.child.in, p.parent.feed) ? "" : "cannot make the input pipe";
    case Input::terminal:
        if (!make_terminal(terminal, p.child.in, call.terminal)) return "cannot open a pseudo-terminal";
        p.child.controlling = true;
        // Feeding needs a descriptor of its own, because `terminal` itself moves on to become the
        // capture or the screen.
        p.parent.feed = duplicate(terminal);
        p.parent.feed_is_terminal = true;
        return "";
    }
    return "unknown input mode";
}

// Settles automatic before the switch in connect_output: terminal input gives terminal output,
// file or pipe input gives a file.
Output resolve(const Invocation& call) {
    if (call.output != Output::automatic) return call.output;
    return call.input == Input::terminal ? Output::terminal : Output::file;
}

std::string connect_output(const Invocation& call, const std::string& cwd, Plumbing& p, Fd& terminal) {
    if (!call.stdout_path.empty()) {
        // An absolute stdout_path replaces cwd when joined: "/dev/full" stays "/dev/full", while
        // "out.txt" under "/tmp/x" becomes "/tmp/x/out.txt".
        const auto path = std::filesystem::path(cwd) / call.stdout_path;
        p.child.out = Fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        return p.child.out.is_open() ? "" : "cannot open " + path.string();
    }
    Fd reader;
    switch (resolve(call)) {
    case Output::file:
        p.out_file = temp_file("");
        p.child.out = duplicate(p.out_file);
        return p.child.out.is_open() ? "" : "cannot make the output file";
    case Output::pipe:
        return make_pipe(p.parent.capture, p.child.out) ? "" : "cannot make the output pipe";
    case Output::closed_pipe:
        // `reader` is closed when this function returns, which is before the fork, so the program
        // has no reader from its first write on.
        return make_pipe(reader, p.child.out) ? "" : "cannot make the output pipe";
    case Output::terminal:
        if (terminal.is_open()) {
            // Input and output become the same terminal, as in a login shell. Moving the master
            // into capture empties `terminal`, so connect() then leaves the screen closed.
            p.child.out = duplicate(p.child.in);
            p.parent.capture = std::move(terminal);
            return "";
        }
        return make_terminal(p.parent.capture, p.child.out, Terminal::plain) ? "" : "cannot open a pseudo-terminal";
    case Output::automatic:
        break;
    }
    return "unknown output mode";
}

std::string connect_errors(const Invocation& call, Plumbing& p) {
    switch (call.errors) {
    case Errors::pipe:
        return make_pipe(p.parent.errors, p.child.err) ? "" : "cannot make the error pipe";
    case Errors::file:
        p.err_file = temp_file("");
        p.child.err = duplicate(p.err_file);
        return p.child.err.is_open() ? "" : "cannot make the error file";
    case Errors::terminal:
        return make_terminal(p.parent.errors, p.child.err, Terminal::plain) ? "" : "cannot open a pseudo-terminal";
    }
    return "unknown error mode";
}

// Returns an empty text on success, else the reason. Input must come first, since output may take
// over the terminal it opened.
std::string connect(const Invocation& call, const std::string& cwd, Plumbing& p) {
    Fd terminal;
    std::string failure = connect_input(call, p, terminal);
    if (failure.empty()) failure = connect_output(call, cwd, p, terminal);
    if (failure.empty()) failure = connect_errors(call, p);
    p.parent.screen = std::move(terminal);  // the input terminal, unless output took it
    return failure;
}

Launch prepare(const Invocation& call, const std::string& cwd) {
    // The limit is set as both soft and hard limit, so an unprivileged program cannot raise it
    // again.
    Launch l{call.program.empty() ? program_under_test() : call.program,
             cwd,
             {},
             {},
             {},
             call.as_user,
             call.as_group,
             {call.address_space_limit, call.address_space_limit},
             ::sysconf(_SC_OPEN_MAX)};
    l.arg_text.push_back(l.program);
    l.arg_text.insert(l.arg_text.end(), call.args.begin(), call.args.end());
    // Pointers are taken only after the last insertion, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string& a : l.arg_text) l.argv.push_back(a.data());
    l.argv.push_back(nullptr);
    l.envp = {path_variable, nullptr};
    return l;
}

// Uses only write and _exit, which are allowed between fork and exec. Descriptor 2 is already the
// child's standard error, so the message ends up in Result::err; _exit leaves the stdio buffers
// copied from the parent unflushed.
[[noreturn]] void give_up(const char* what, const std::string& program) {
    const char prefix[] = "harness: ";
    (void)!::write(2, prefix, sizeof prefix - 1);
    (void)!::write(2, what, std::strlen(what));
    (void)!::write(2, program.data(), program.size());
    (void)!::write(2, "\n", 1);
    ::_exit(127);
}

// In the forked child: its own session, the three streams, nothing else
// open, default signal handling, the requested user, then the program.
[[noreturn]] void become_program(const ChildEnds& ends, const Launch& l) {
    ::setsid();
    ::dup2(ends.in.get(), 0);
    ::dup2(ends.out.get(), 1);
    ::dup2(ends.err.get(), 2);
    // Works only after setsid(): a process must lead a session without a terminal to adopt one.
    if (ends.controlling && ::ioctl(0, TIOCSCTTY, 0) != 0) give_up("cannot adopt the terminal for ", l.program);
    // Also drops the child's copies of the parent's pipe ends; a program holding the write end of
    // its own input would never see end of input.
    if (::close_range(3, ~0U, 0) != 0)
        for (long fd = 3; fd < l.max_fd; ++fd) ::close(static_cast<int>(fd));

    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    // An ignored signal stays ignored across execve, and run() ignores SIGPIPE, so the defaults
    // must be restored here. The calls for SIGKILL and SIGSTOP fail, which does no harm.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &fallback, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::umask(022);

    // The group goes first: after setuid the process may no longer have the right to change it.
    // setgroups drops the supplementary groups inherited from root.
    if (l.group != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(l.group) != 0))
        give_up("cannot switch group for ", l.program);
    if (l.user != 0 && ::setuid(l.user) != 0) give_up("cannot switch user for ", l.program);
    // Entered after the switch of user, so the directory is checked against that user's
    // permissions.
    if (::chdir(l.cwd.c_str()) != 0) give_up("cannot enter the working directory for ", l.program);
    if (l.address_space.rlim_cur != 0 && ::setrlimit(RLIMIT_AS, &l.address_space) != 0)
        give_up("cannot limit the address space for ", l.program);
    ::execve(l.program.c_str(), l.argv.data(), l.envp.data());
    // Reached only when execve has failed, as it does not return on success.
    give_up("cannot run ", l.program);
}

// Reads by explicit position because the shared offset stands where the child's writes left it:
// after 100 bytes written, a plain read would start at 100 and find nothing.
std::string read_back(const Fd& file) {
    std::string text;
    char buf[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(file.get(), buf, sizeof buf, at);
        if (n <= 0) return text;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

// exit_code stays -1, which tells a run that never started from a program that could not be
// executed, which exits with 127.
Result failed(const std::string& why) {
    Result r;
    r.err = "harness: " + why + "\n";
    return r;
}

}  // namespace

std::string program_under_test() {
    // A variable set to the empty text counts as unset.
    const char* command = std::getenv("STADIFF_COMMAND");
    return command != nullptr && *command != '\0' ? command : STADIFF_BINARY;
}

Result run(const Invocation& call) {
    // A program that stops reading its input must not kill the tests.
    static const bool sigpipe_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)sigpipe_ignored;

    // Lives until run() returns, so the directory outlasts the child and is removed only after the
    // output has been collected.
    std::optional<TempDir> scratch;
    if (call.cwd.empty()) scratch.emplace();
    const std::string cwd = scratch ? scratch->path() : call.cwd;

    Plumbing p;
    if (std::string failure = connect(call, cwd, p); !failure.empty()) return failed(failure);
    const Launch launch = prepare(call, cwd);
    const pid_t pid = ::fork();
    if (pid < 0) return failed("cannot fork");
    if (pid == 0) become_program(p.child, launch);
    // The parent must let go of the child's ends: while it held the write end of an output pipe,
    // the session would never read end of file there.
    p.child = {};

    // The time limit starts counting here, and time spent in `interact` counts towards it.
    ChildSession session(pid, std::move(p.parent), call.timeout_ms);
    session.type(call.stdin_bytes);
    if (call.interact) call.interact(session);
    Result r = session.finish();
    // With a file the session had nothing to capture, so its empty text is replaced. This must
    // follow finish(), when the program has ended.
    if (p.out_file.is_open()) r.out = read_back(p.out_file);
    if (p.err_file.is_open()) r.err = read_back(p.err_file);
    return r;
}

}  // namespace harness
