// Padded text on a stream.
#include "check/text_out.h"

#include <string>

namespace check {

TextOut& TextOut::operator<<(std::size_t n) { return *this << std::string_view(std::to_string(n)); }

TextOut& TextOut::right(std::string_view text, std::size_t width) {
    // Counting up from the text's size, not subtracting it from the width, keeps wider text from
    // wrapping the unsigned difference.
    for (std::size_t i = text.size(); i < width; ++i) std::fputc(' ', stream_);
    return *this << text;
}

TextOut& TextOut::left(std::string_view text, std::size_t width) {
    *this << text;
    for (std::size_t i = text.size(); i < width; ++i) std::fputc(' ', stream_);
    return *this;
}

std::string_view shown_name(const comparison::Station& station) {
    std::size_t n = comparison::name_length;
    while (n > 0 && station.name[n - 1] == ' ') --n;
    // The view points into the station's own name, so it is valid only while that station lives.
    // An all-blank name gives an empty view.
    return {station.name, n};
}

}  // namespace check
