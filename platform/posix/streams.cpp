// Standard streams and the terminal test on POSIX systems.
#include "platform/platform.h"

#include <unistd.h>

namespace platform {

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }
Handle standard_error() { return STDERR_FILENO; }

bool is_terminal(Handle h) { return ::isatty(static_cast<int>(h)) == 1; }

}  // namespace platform
