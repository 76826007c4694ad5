// The identity of an open handle on Windows: its volume's serial number and
// its file index, and whether it is a folder. Used by files.cpp and
// outputs.cpp only.
#pragma once

#include "platform/platform.h"

#include <windows.h>

namespace platform {

// False when the handle tells none (a device).
inline bool identity(HANDLE h, FileId* id, bool* folder) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    *id = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    *folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

}  // namespace platform
