// Text written to a stream with its pieces padded to columns; shared by the
// report, the CSV and the plan view. A station name is shown without the
// blanks that pad it to 8 characters.
#pragma once

#include "comparison/station_table.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace check {

class TextOut {
public:
    explicit TextOut(std::FILE* stream) : stream_(stream) {}

    TextOut& operator<<(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stream_);
        return *this;
    }
    TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
    TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextOut& operator<<(char c) {
        std::fputc(c, stream_);
        return *this;
    }
    TextOut& operator<<(std::size_t n);
    // The text right-aligned in a column of the width (wider text is not cut).
    TextOut& right(std::string_view text, std::size_t width);
    TextOut& left(std::string_view text, std::size_t width);

private:
    std::FILE* stream_;
};

std::string_view shown_name(const comparison::Station& station);

}  // namespace check
