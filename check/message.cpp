// Messages on standard error, written in one piece each. A message may be
// the report of a failed allocation, so it is put together in a buffer of
// fixed size and never in allocated memory.
#include "check/message.h"

#include <cstdio>
#include <cstring>

namespace check {

void complain(std::string_view name, std::string_view reason) {
    const std::string_view pieces[] = {program_name, ": ", name, ": ", reason, "\n"};
    char line[4096];
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        if (size + piece.size() <= sizeof line) std::memcpy(line + size, piece.data(), piece.size());
        size += piece.size();
    }
    if (size <= sizeof line) {
        std::fwrite(line, 1, size, stderr);
    } else {
        // Longer than any message but one naming a huge argument: piece by piece.
        for (std::string_view piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stderr);
    }
    std::fflush(stderr);
}

}  // namespace check
