// The poll loop behind a running program: one thread, every stream at once.
#include "harness/child_session.h"

#include <sys/resource.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace harness {
namespace {

// How often a running child is checked for its end between stream events.
constexpr auto child_check = std::chrono::milliseconds(20);
// How long output may still arrive from what the child left behind.
constexpr auto straggler_grace = std::chrono::seconds(2);

void set_nonblocking(const Fd& fd) {
    if (fd.is_open()) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

int poll_ms(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

bool transient(int error) { return error == EAGAIN || error == EINTR; }

// The child leads its own process group; kill both in case it has not yet
// made the group.
void kill_all(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

}  // namespace

ChildSession::ChildSession(pid_t pid, ParentEnds ends, int timeout_ms)
    : pid_(pid),
      feed_(std::move(ends.feed)),
      feed_is_terminal_(ends.feed_is_terminal),
      out_{std::move(ends.capture), {}},
      err_{std::move(ends.errors), {}},
      screen_{std::move(ends.screen), {}},
      deadline_(Clock::now() + std::chrono::milliseconds(timeout_ms)) {
    for (const Fd* fd : {&feed_, &out_.fd, &err_.fd, &screen_.fd}) set_nonblocking(*fd);
}

void ChildSession::type(std::string_view bytes) {
    if (!feed_.is_open()) return;
    pending_.append(bytes);
    while (feed_.is_open() && sent_ < pending_.size()) step(Clock::time_point::max());
}

bool ChildSession::wait_for(std::string_view text, int timeout_ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (auto at = out_.text.find(text, matched_); at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        if (!out_.fd.is_open() || timed_out_ || Clock::now() >= until) return false;
        step(until);
    }
}

bool ChildSession::wait_for_end(int timeout_ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_ && !timed_out_ && Clock::now() < until) step(until);
    return exited_;
}

Result ChildSession::finish() {
    input_ended_ = true;
    if (sent_ == pending_.size() && !feed_is_terminal_) feed_.reset();
    while (!done()) step(Clock::time_point::max());

    Result r;
    r.out = std::move(out_.text);
    r.err = std::move(err_.text);
    r.timed_out = timed_out_;
    if (WIFEXITED(status_)) r.exit_code = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) r.signal = WTERMSIG(status_);
    r.max_rss_kb = max_rss_kb_;
    return r;
}

void ChildSession::step(Clock::time_point until) {
    const bool feeding = feed_.is_open() && sent_ < pending_.size();
    pollfd fds[] = {
        {feeding ? feed_.get() : -1, POLLOUT, 0},
        {out_.fd.get(), POLLIN, 0},
        {err_.fd.get(), POLLIN, 0},
        {screen_.fd.get(), POLLIN, 0},
    };
    if (::poll(fds, 4, poll_ms(std::min(until, next_check()))) > 0) {
        if (fds[0].revents) feed_some();
        Drain* drains[] = {&out_, &err_, &screen_};
        for (int i = 0; i < 3; ++i)
            if (fds[i + 1].revents) drain(*drains[i]);
    }
    check_child();
    check_clock();
}

ChildSession::Clock::time_point ChildSession::next_check() const {
    if (exited_) return grace_end_;
    const auto soon = Clock::now() + child_check;
    return timed_out_ ? soon : std::min(soon, deadline_);
}

void ChildSession::feed_some() {
    const ssize_t n = ::write(feed_.get(), pending_.data() + sent_, pending_.size() - sent_);
    if (n > 0) {
        sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && !transient(errno)) {
        sent_ = pending_.size();  // the program stopped reading: the rest is lost
        feed_.reset();
    }
    if (sent_ == pending_.size() && input_ended_ && !feed_is_terminal_) feed_.reset();
}

void ChildSession::drain(Drain& d) {
    char buf[65536];
    const ssize_t n = ::read(d.fd.get(), buf, sizeof buf);
    if (n > 0)
        d.text.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || !transient(errno))
        d.fd.reset();  // end of file, or EIO from a terminal nobody holds
}

void ChildSession::check_child() {
    if (exited_) return;
    siginfo_t info{};
    const int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid != pid_) return;  // still running
    if (rc != 0 && errno != ECHILD) return;      // try again next time
    if (rc == 0) {
        ::kill(-pid_, SIGKILL);  // whatever it left running, before its group id is free
        struct rusage usage {};
        ::wait4(pid_, &status_, 0, &usage);
        max_rss_kb_ = usage.ru_maxrss;
    }
    exited_ = true;
    grace_end_ = Clock::now() + straggler_grace;
    feed_.reset();  // with ECHILD someone else reaped it: status stays unknown
}

void ChildSession::check_clock() {
    const auto now = Clock::now();
    if (!exited_ && !timed_out_ && now >= deadline_) {
        kill_all(pid_);
        timed_out_ = true;
    }
    if (exited_ && now >= grace_end_)
        for (Drain* d : {&out_, &err_, &screen_}) d->fd.reset();
}

bool ChildSession::done() const {
    return exited_ && !out_.fd.is_open() && !err_.fd.is_open() && !screen_.fd.is_open();
}

}  // namespace harness
