// End-to-end tests of stadiff-check's progress line as a user meets it. FIRST
// is a FIFO fed as a slow share would feed it: a first few stations, then,
// after a pause longer than the two seconds the line waits for, the rest; so
// a small pair makes a run long enough to show the line.
#include "check_e2e/check_e2e.h"

#include "harness/tmux_screen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace check_e2e {
namespace {

using namespace std::chrono_literals;
using harness::Errors;
using harness::TempDir;

// Longer than the wait before the line is shown.
constexpr auto pause = 2500ms;

// Writes bytes to the FIFO in pieces ending at the cuts, calling between(k)
// after piece k. False when no reader opened the FIFO within 20 seconds or
// it went away.
bool feed(const std::string& fifo, std::string_view bytes, const std::vector<std::size_t>& cuts,
          const std::function<void(std::size_t)>& between) {
    ::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
    int fd = -1;
    for (auto until = std::chrono::steady_clock::now() + 20s;
         (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(10ms);  // ENXIO: the program has not opened it yet
    }
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool written = true;
    std::size_t at = 0;
    for (std::size_t k = 0; k <= cuts.size() && written; ++k) {
        const std::size_t end = k < cuts.size() ? cuts[k] : bytes.size();
        while (at < end && written) {
            const ssize_t n = ::write(fd, bytes.data() + at, end - at);
            written = n > 0;
            if (written) at += static_cast<std::size_t>(n);
        }
        if (written && k < cuts.size()) between(k);
    }
    ::close(fd);
    return written;
}

// 10,000 stations, SECOND a few millimetres off FIRST. Each station has its
// coordinate record, so the reader never steps back to a station record,
// which it cannot do on a FIFO once that record's block has been read past.
Pair site() {
    std::vector<Written> first, second;
    for (int k = 0; k < 10000; ++k) {
        const double e = 500000 + 3.7 * (k % 211) + 0.01 * k, n = 4200000 + 5.3 * (k % 157) + 0.02 * k;
        const double z = 100 + 0.001 * (k % 997), d = 0.001 * (k % 7 - 3);
        const std::string name = "S" + std::to_string(k);
        first.push_back({name, four_decimals(e), four_decimals(n), four_decimals(z)});
        second.push_back({name, four_decimals(e + d), four_decimals(n - d), four_decimals(z + 2 * d)});
    }
    return {coordinate_file(first), coordinate_file(second)};
}

// FIRST as A.XYZ, a FIFO for a slow run; SECOND as B.XYZ.
void lay_out(const TempDir& dir, const Pair& pair, bool slow) {
    if (slow) {
        EXPECT_EQ(::mkfifo(dir.path("A.XYZ").c_str(), 0644), 0);
    } else {
        dir.write("A.XYZ", pair.first);
    }
    dir.write("B.XYZ", pair.second);
}

// What a terminal line shows after each CR-started piece of err, the blanks
// at its end cut; repeated redrawings of the same text shown once.
std::vector<std::string> shown_lines(std::string_view err) {
    std::vector<std::string> shown;
    std::string line;
    for (std::string_view piece : lines(err, "\r")) {
        if (piece.empty()) continue;
        line = std::string(piece) + line.substr(std::min(piece.size(), line.size()));
        std::string visible = line.substr(0, line.find_last_not_of(' ') + 1);
        if (shown.empty() || shown.back() != visible) shown.push_back(visible);
    }
    return shown;
}

// Each stage on the terminal, drawn over the last with no trace of it and
// no escape sequence, the line blank at the end; nothing on a pipe or a
// file; the report on standard output the same whatever standard error is.
TEST(ProgressLine, OnATerminalEachStageThenABlankLineAndNothingElsewhere) {
    struct Case {
        std::vector<std::string> options;
        Errors errors;
        std::string middle_stage;
    };
    const std::vector<Case> cases = {
        {{}, Errors::terminal, "matching"},
        {{}, Errors::pipe, ""},
        {{}, Errors::file, ""},
        {{"--fit", "helmert"}, Errors::terminal, "fitting"},
        {{"--fit", "helmert"}, Errors::file, ""},
    };
    const Pair pair = site();
    auto arguments = [](const Case& c) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"A.XYZ", "B"});
        return args;
    };
    std::vector<std::future<harness::Result>> runs;  // all at once: each waits out the pause
    for (const Case& c : cases) {
        runs.push_back(std::async(std::launch::async, [&] {
            TempDir dir;
            lay_out(dir, pair, true);
            bool fed = false;
            harness::Result r = harness::run(
                {.args = arguments(c), .errors = c.errors, .cwd = dir.path(), .program = STADIFF_CHECK_BINARY,
                 .timeout_ms = 60000, .interact = [&](harness::Session&) {
                     fed = feed(dir.path("A.XYZ"), pair.first, {pair.first.size() / 100},
                                [](std::size_t) { std::this_thread::sleep_for(pause); });
                 }});
            if (!fed) r.err += "\n(the FIFO was not read)";
            return r;
        }));
    }
    TempDir fast;  // the same pair from plain files, at once
    lay_out(fast, pair, false);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const harness::Result expected = check(fast, arguments(c));
        ASSERT_EQ(expected.err, "");
        const harness::Result r = runs[i].get();
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(r.exit_code, expected.exit_code) << r.err;
        EXPECT_TRUE(r.out == expected.out) << "the report differs from the run without a terminal";
        if (c.errors != Errors::terminal) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.find_first_not_of("\r !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
                  std::string::npos)
            << "a byte other than CR and printable text: " << r.err;
        EXPECT_TRUE(r.err.ends_with("\r")) << "the cursor is not back at the start of the line";
        const std::vector<std::string> stages = {"stadiff-check: reading A.XYZ ...", "stadiff-check: reading B ...",
                                                 "stadiff-check: " + c.middle_stage + " ...",
                                                 "stadiff-check: comparing ...", "stadiff-check: writing ...", ""};
        EXPECT_EQ(shown_lines(r.err), stages) << r.err;
    }
}

// What a person sees: the line under the command while FIRST is still
// arriving, and, once the run is over, the prompt where it stood.
TEST(ProgressLine, APersonSeesTheStageWhileTheRunWaitsAndNoTraceAfter) {
    const Pair pair = site();
    TempDir slow;
    lay_out(slow, pair, true);
    harness::TmuxScreen screen(slow.path());
    if (!screen.started()) GTEST_SKIP() << "tmux is not installed";
    const std::string command = std::string(STADIFF_CHECK_BINARY) + " A.XYZ B >REPORT";
    std::promise<void> looked;
    // Past station 4096, where the reader shows its stage, then held until
    // the screen has been looked at.
    std::future<bool> fed = std::async(std::launch::async, [&, looking = looked.get_future()] {
        const std::size_t size = pair.first.size();
        return feed(slow.path("A.XYZ"), pair.first, {size / 100, size * 6 / 10}, [&](std::size_t k) {
            if (k == 0) std::this_thread::sleep_for(pause);
            if (k == 1) looking.wait_for(30s);
        });
    });
    screen.keys({command, "Enter"});
    const bool seen = screen.wait_for("stadiff-check: reading A.XYZ ...");
    const std::string during = screen.screen();
    looked.set_value();
    EXPECT_TRUE(seen) << during;
    EXPECT_EQ(during, "$ " + command + "\nstadiff-check: reading A.XYZ ...\n");
    EXPECT_TRUE(fed.get());
    EXPECT_TRUE(screen.wait_for_prompt());
    EXPECT_EQ(screen.screen(), "$ " + command + "\n$\n");
    TempDir fast;
    lay_out(fast, pair, false);
    EXPECT_EQ(slow.read("REPORT"), check(fast, {"A.XYZ", "B"}).out);
}

}  // namespace
}  // namespace check_e2e
