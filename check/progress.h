// A one-line indication of what a long run is doing (reading, matching,
// fitting, writing), on standard error when it is a terminal and only
// once the run has lasted more than about two seconds, cleared at the end:
// scripts and redirected outputs never see any of it. Told the stages by
// the run and ticked by the readers of long files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace check {

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // Shown on the stream only when it is a terminal, after the delay.
    Progress(std::FILE* stream, bool terminal, Clock::duration delay);

    void stage(std::string_view what);
    // Shows the stage once the delay has passed; cheap enough for a reader
    // to call every few thousand stations.
    void tick();
    // Clears the line, if anything was shown.
    void clear();

private:
    std::FILE* stream_;
    bool terminal_;
    Clock::time_point start_, shown_at_{};
    Clock::duration delay_;
    std::string stage_;
    std::size_t shown_width_ = 0;
};

// The run's: standard error, two seconds.
Progress& progress();

}  // namespace check
