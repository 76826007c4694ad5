// Messages on standard error, written in one piece each. A message may be
// the report of a failed allocation, so it is put together in a buffer of
// fixed size and never in allocated memory. A name may hold any byte: its
// control bytes are shown escaped ("\n", "\x1b"), so that a message is one
// line and sends nothing to the terminal but text.
#include "check/message.h"

#include "check/progress.h"

#include <cstdio>
#include <cstring>

namespace check {
namespace {

// The line being put together; a message longer than the buffer (one that
// names a huge argument) goes out in several writes.
class Line {
public:
    ~Line() { flush(); }

    void put(char c) {
        if (size_ == sizeof bytes_) flush();
        bytes_[size_++] = c;
    }

    void put_shown(std::string_view text) {
        static constexpr char hex[] = "0123456789abcdef";
        for (char c : text) {
            auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte != 0x7f) {
                put(c);
                continue;
            }
            put('\\');
            if (c == '\n') put('n');
            else if (c == '\r') put('r');
            else if (c == '\t') put('t');
            else {
                put('x');
                put(hex[byte >> 4]);
                put(hex[byte & 15]);
            }
        }
    }

private:
    void flush() {
        std::fwrite(bytes_, 1, size_, stderr);
        std::fflush(stderr);
        size_ = 0;
    }

    char bytes_[4096];
    std::size_t size_ = 0;
};

}  // namespace

void complain(std::string_view name, std::string_view reason) {
    progress().clear();
    Line line;
    line.put_shown(program_name);
    line.put_shown(": ");
    line.put_shown(name);
    line.put_shown(": ");
    line.put_shown(reason);
    line.put('\n');
}

}  // namespace check
