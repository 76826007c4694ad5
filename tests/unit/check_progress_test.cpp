// The progress line of stadiff-check: shown on a terminal once the delay
// has passed, each stage over the last with blanks over a longer one,
// cleared at the end; never on anything but a terminal, nor before the delay.
#include "check/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace std::chrono_literals;

std::string written(bool terminal, std::chrono::steady_clock::duration delay) {
    std::FILE* f = std::tmpfile();
    {
        check::Progress p(f, terminal, delay);
        p.stage("reading SITE1.XYZ");
        p.tick();  // within half a second of the last: not drawn again
        p.stage("fitting");
        p.clear();
        p.clear();  // nothing left to clear
    }
    std::string out(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

TEST(Progress, OnATerminalAfterTheDelayOnly) {
    const std::string first = "stadiff-check: reading SITE1.XYZ ...";
    EXPECT_EQ(written(true, 0s),
              "\r" + first + "\rstadiff-check: fitting ..." + std::string(first.size() - 26, ' ') + "\r" +
                  std::string(first.size(), ' ') + "\r");
    EXPECT_EQ(written(false, 0s), "");
    EXPECT_EQ(written(true, 1h), "");
}

}  // namespace
