// The indication is redrawn at most twice a second, with a CR in front and
// blanks over the rest of a longer line before it, so that it needs no
// terminal control sequence (an old Windows console shows none).
#include "check/progress.h"

#include "check/message.h"

#include "platform/platform.h"

#include <algorithm>

namespace check {

Progress::Progress(std::FILE* stream, bool terminal, Clock::duration delay)
    : stream_(stream), terminal_(terminal), start_(Clock::now()), delay_(delay) {}

// A control byte of a file name would reach the terminal as a command.
void Progress::stage(std::string_view what) {
    stage_ = what;
    for (char& c : stage_) c = static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    shown_at_ = {};
    tick();
}

void Progress::tick() {
    if (!terminal_ || stage_.empty()) return;
    Clock::time_point now = Clock::now();
    if (now - start_ < delay_ || (shown_at_ != Clock::time_point{} && now - shown_at_ < std::chrono::milliseconds(500))) {
        return;
    }
    shown_at_ = now;
    std::string line = "\r" + std::string(program_name) + ": " + stage_ + " ...";
    std::size_t width = line.size() - 1;
    if (width < shown_width_) line.append(shown_width_ - width, ' ');
    shown_width_ = std::max(shown_width_, width);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

// Needs no memory: it may come before the report of memory run out.
void Progress::clear() {
    if (shown_width_ == 0) return;
    std::fputc('\r', stream_);
    for (std::size_t i = 0; i < shown_width_; ++i) std::fputc(' ', stream_);
    std::fputc('\r', stream_);
    std::fflush(stream_);
    shown_width_ = 0;
}

Progress& progress() {
    static Progress p(stderr, platform::is_terminal(platform::standard_error()), std::chrono::seconds(2));
    return p;
}

}  // namespace check
