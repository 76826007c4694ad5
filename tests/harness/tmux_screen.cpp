// TmuxScreen: tmux run as a command for each step, with a socket of its own
// beside the test's files, so no other tmux server is touched.
#include "harness/tmux_screen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace harness {
namespace {

// Each step becomes a tmux argument list: tmux() puts the socket in front, and run_collecting()
// spawns the client and waits for it to exit. The constructor starts the server and waits for the
// first prompt; the wait methods then ask tmux again and again through poll() until the screen,
// the cursor or the foreground program is as expected. keys() does not wait for what the keys
// cause, so a wait belongs between it and a look at the result.
char path_setting[] = "PATH=/usr/bin:/bin";
char term_setting[] = "TERM=xterm";

// Runs a program with a small fixed environment; its standard output is
// collected in *out when given. Without it the output goes nowhere, and no
// pipe is left to a server that the program leaves running.
bool run_collecting(const std::vector<std::string>& argv, std::string* out) {
    int fds[2] = {-1, -1};
    if (out != nullptr && ::pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out != nullptr) {
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        ::posix_spawn_file_actions_addclose(&actions, fds[0]);
        ::posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // posix_spawnp wants an array of char* ended by a null pointer. The pointers borrow the
    // strings of argv, which must stay unchanged until the spawn returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    char* env[] = {path_setting, term_setting, nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env);
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed first, or read would never report the end of
    // the output. Reading comes before waitpid because a program that has filled the pipe cannot
    // exit until somebody empties it.
    if (out != nullptr) {
        ::close(fds[1]);
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out->append(buf, static_cast<std::size_t>(n));
        ::close(fds[0]);
    }
    int status = 0;
    // pid means something only when the spawn succeeded, so rc is tested first. Death by a signal
    // counts as failure, like a nonzero exit code.
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TmuxScreen::TmuxScreen(const std::string& cwd) : socket_(cwd + "/.tmux-socket") {
    // The empty configuration file, env -i and the two bash options keep personal settings out;
    // wait_for_prompt() depends on the prompt being exactly "$ ". started_ becomes true only once
    // that prompt has appeared.
    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "40", "-c", cwd,
                     "env -i PATH=/usr/bin:/bin TERM=xterm PS1='$ ' bash --norc --noprofile"}) &&
               wait_for_prompt();
}

TmuxScreen::~TmuxScreen() {
    // The server is reached through the socket, so it is stopped before the socket file is
    // removed.
    tmux({"kill-server"});
    std::error_code ec;
    std::filesystem::remove(socket_, ec);
}

void TmuxScreen::keys(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) tmux({"send-keys", name});
}

std::string TmuxScreen::screen() {
    std::string text;
    if (!tmux({"capture-pane", "-p"}, &text)) return "";
    std::string lines;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0: the line
        // becomes empty.
        line = line.substr(0, line.find_last_not_of(' ') + 1);
        lines.append(line).append("\n");
        // Marks the end of the last line with text, so empty lines between texts survive: "a
        // \n\nb\n\n\n" becomes "a\n\nb\n".
        if (!line.empty()) kept = lines.size();
        at = end + 1;
    }
    lines.resize(kept);
    return lines;
}

bool TmuxScreen::wait_for(std::string_view text, int timeout_ms) {
    return poll([&] { return screen().find(text) != std::string::npos; }, timeout_ms);
}

bool TmuxScreen::wait_for_line_ended(std::string_view text, int timeout_ms) {
    return poll([&] {
        std::string cursor, pane;
        int x = -1, y = -1;
        // Cursor positions count from 0: x must be 0, and y at least 1 for a line to stand above.
        if (!tmux({"display-message", "-p", "#{cursor_x} #{cursor_y}"}, &cursor) ||
            std::sscanf(cursor.c_str(), "%d %d", &x, &y) != 2 || x != 0 || y < 1 ||
            !tmux({"capture-pane", "-p"}, &pane)) {
            return false;
        }
        // The line above the cursor's.
        std::size_t at = 0;
        // With the cursor in row 3, two newlines are passed and at is the start of row 2.
        for (int row = 0; row < y - 1 && at != std::string::npos; ++row) {
            at = pane.find('\n', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) return false;
        return std::string_view(pane).substr(at, pane.find('\n', at) - at).find(text) != std::string_view::npos;
    }, timeout_ms);
}

bool TmuxScreen::wait_for_prompt(int timeout_ms) {
    return poll([&] {
        const std::string text = screen();
        // screen() has cut the blank after the dollar sign. A prompt with a command already typed
        // behind it does not match.
        return text == "$\n" || text.ends_with("\n$\n");
    }, timeout_ms);
}

bool TmuxScreen::wait_for_foreground(std::string_view program, int timeout_ms) {
    return poll([&] {
        std::string current;
        return tmux({"display-message", "-p", "#{pane_current_command}"}, &current) &&
               current == std::string(program) + "\n";
    }, timeout_ms);
}

bool TmuxScreen::poll(const std::function<bool()>& done, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The condition is tested before the clock, so even a timeout of 0 gives it one try.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool TmuxScreen::tmux(std::initializer_list<std::string_view> args, std::string* out) {
    std::vector<std::string> argv = {"tmux", "-S", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_collecting(argv, out);
}

}  // namespace harness
