// Splits a command line handed over as one string into the arguments after
// the program name. Pure; called by start-up where the platform gives the
// command line unsplit.
//
// The program name, which is not returned, runs from the start of the line
// to the next double quote when the line begins with one (to the end of the
// line when there is none), otherwise to the first blank or tab. Arguments
// begin right after it, so `"prog"a` has the argument `a`; quotes and
// backslashes inside the program name mean nothing.
//
// Arguments are separated by runs of blanks and tabs; no other character
// separates them (CR and LF stay in the argument). A double quote opens or
// closes a quoted stretch, in which blanks and tabs belong to the argument,
// and is dropped; inside a stretch two double quotes in a row give one
// double quote and close it. A stretch still open at the end of the line
// ends there. 2n backslashes before a double quote give n backslashes and
// the quote then acts; 2n+1 give n backslashes and a literal double quote;
// other backslashes stay as they are. `""` alone is an empty argument;
// blanks at the end of the line make none.
#include "platform/command_line.h"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

constexpr auto npos = std::string_view::npos;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::size_t after_program_name(std::string_view line) {
    if (line.starts_with('"')) {
        const std::size_t close = line.find('"', 1);
        return close == npos ? line.size() : close + 1;
    }
    const std::size_t blank = line.find_first_of(" \t");
    return blank == npos ? line.size() : blank;
}

// A run of backslashes starting at `at`; leaves `at` on what follows it, or
// past the double quote it made literal.
void take_backslashes(std::string_view line, std::size_t& at, std::string& arg) {
    const std::size_t end = std::min(line.find_first_not_of('\\', at), line.size());
    const std::size_t count = end - at;
    at = end;
    if (at == line.size() || line[at] != '"') {
        arg.append(count, '\\');
        return;
    }
    arg.append(count / 2, '\\');
    if (count % 2 == 1) {
        arg += '"';
        ++at;
    }
}

// One argument starting at `at`, which is not a blank; leaves `at` after it.
std::string take_argument(std::string_view line, std::size_t& at) {
    std::string arg;
    bool quoted = false;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '\\') {
            take_backslashes(line, at, arg);
        } else if (c == '"' && quoted && at + 1 < line.size() && line[at + 1] == '"') {
            arg += '"';
            quoted = false;
            at += 2;
        } else if (c == '"') {
            quoted = !quoted;
            ++at;
        } else if (is_blank(c) && !quoted) {
            break;
        } else {
            arg += c;
            ++at;
        }
    }
    return arg;
}

}  // namespace

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t at = after_program_name(line);
    for (;;) {
        while (at < line.size() && is_blank(line[at])) ++at;
        if (at == line.size()) return args;
        args.push_back(take_argument(line, at));
    }
}

}  // namespace platform
