// Standard streams, the terminal test and the end of a typed line on
// Windows. The standard handles are used as plain byte streams, console or
// not; nothing opens "CON".
#include "platform/platform.h"

#include <windows.h>

namespace platform {
namespace {

Handle standard(DWORD which) { return reinterpret_cast<Handle>(GetStdHandle(which)); }

}  // namespace

Handle standard_input() { return standard(STD_INPUT_HANDLE); }
Handle standard_output() { return standard(STD_OUTPUT_HANDLE); }
Handle standard_error() { return standard(STD_ERROR_HANDLE); }

// A character device: the console, or a device such as NUL or a serial line.
bool is_terminal(Handle h) {
    return GetFileType(reinterpret_cast<HANDLE>(h)) == FILE_TYPE_CHAR;
}

std::size_t typed_line_end(const char*, std::size_t size) { return size < 2 ? size : 2; }

}  // namespace platform
