// The parent's side of a running program: feeds its standard input, drains
// its standard output and standard error together (so neither can fill up
// and stall it), notices its end and kills it at the time limit. Internal to
// the harness; run() drives it and hands it to Invocation::interact.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "harness/fd.h"
#include "harness/run_program.h"

namespace harness {

// The parent's ends of the child's standard streams; closed ones are unused.
struct ParentEnds {
    Fd feed;                  // standard input: a pipe or the terminal
    bool feed_is_terminal = false;  // a terminal stays open, as for a user
    Fd capture;               // standard output: a pipe or a terminal
    Fd screen;                // the input terminal when output goes elsewhere
    Fd errors;                // standard error: a pipe or a terminal
};

class ChildSession final : public Session {
public:
    ChildSession(pid_t pid, ParentEnds ends, int timeout_ms);

    void type(std::string_view bytes) override;
    bool wait_for(std::string_view text, int timeout_ms) override;
    bool wait_for_end(int timeout_ms) override;
    const std::string& out() const override { return out_.text; }
    const std::string& err() const override { return err_.text; }

    // Writes what is still pending, ends pipe input, and runs until the
    // child has ended and its output is drained; then gives the outcome.
    Result finish();

private:
    using Clock = std::chrono::steady_clock;
    struct Drain {
        Fd fd;
        std::string text;
    };

    void step(Clock::time_point until);
    Clock::time_point next_check() const;
    void feed_some();
    static void drain(Drain& d);
    void check_child();
    void check_clock();
    bool done() const;

    pid_t pid_;
    Fd feed_;
    bool feed_is_terminal_;
    bool input_ended_ = false;
    std::string pending_;
    std::size_t sent_ = 0;
    Drain out_, err_, screen_;
    std::size_t matched_ = 0;
    Clock::time_point deadline_;
    Clock::time_point grace_end_{};
    bool exited_ = false;
    bool timed_out_ = false;
    int status_ = -1;  // a wait status; -1 means neither exited nor signalled
    long max_rss_kb_ = 0;
};

}  // namespace harness
