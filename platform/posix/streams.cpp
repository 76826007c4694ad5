// Standard streams, the terminal test and the end of a typed line on POSIX systems.
#include "platform/platform.h"

#include <unistd.h>

namespace platform {

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

bool is_terminal(Handle h) { return ::isatty(static_cast<int>(h)) == 1; }

std::size_t typed_line_end(const char* line, std::size_t size) {
    return size >= 2 && line[size - 2] == '\r' ? 2 : 1;
}

}  // namespace platform
