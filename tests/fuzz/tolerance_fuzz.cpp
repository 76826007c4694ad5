// Fuzzes the tolerances of stadiff-check: any text is taken or refused
// without harm; a tolerance taken reads back from its own exact text as the
// same tolerance, passes itself cut to 4 decimals and stops 0.0001 more.
#include "check/length.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void expect(bool ok, const char* what, std::string_view text) {
    if (!ok) {
        std::fprintf(stderr, "tolerance (%s): [%.*s]\n", what, static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

// A decimal text with one added to its last digit.
std::string one_more(std::string text) {
    std::size_t i = text.size();
    while (i-- > 0) {
        if (text[i] == '.') continue;
        if (text[i] != '9') {
            ++text[i];
            return text;
        }
        text[i] = '0';
    }
    return "1" + text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) return 0;  // no argument holds one
    std::optional<check::Length> t = check::Length::parse(text);
    if (!t) return 0;
    const std::string& exact = t->text();
    std::optional<check::Length> again = check::Length::parse(exact);
    expect(again && again->text() == exact, "its text reads back", text);
    expect(again->metres() == t->metres(), "the same double", text);
    std::string cut = exact.substr(0, exact.find('.') + 5);
    expect(!t->exceeded_by(cut), "passes itself at 4 decimals", text);
    expect(!t->exceeded_by("-" + cut), "of either sign", text);
    expect(t->exceeded_by(one_more(cut)), "stops 0.0001 more", text);
    return 0;
}
