// The platform's code of the last call of this thread that failed (errno on
// POSIX systems, GetLastError on Windows), which reason_text puts in words.
// For the sources beside platform.h that are the same on every platform;
// implemented in posix/files.cpp and win32/files.cpp.
#pragma once

namespace platform {

int last_failure();

}  // namespace platform
