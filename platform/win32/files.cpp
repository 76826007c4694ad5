// Files and devices on Windows: open with one access mode, identity, reading,
// writing and cutting. Win32 error codes are mapped to the platform's outcome
// kinds here and nowhere else. Handles are plain byte streams: nothing
// translates line ends.
#include "platform/platform.h"
#include "platform/win32/handle_identity.h"
#include "platform/win32/pending_traps.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace platform {
namespace {

HANDLE native(Handle h) { return reinterpret_cast<HANDLE>(h); }

// Other processes may read and write a file while it is open here.
constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;

OpenError open_error(DWORD err) {
    switch (err) {
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_WRITE_PROTECT:
        return OpenError::refused;
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND:
        return OpenError::not_found;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS:
        return OpenError::exists;
    case ERROR_TOO_MANY_OPEN_FILES:
        return OpenError::too_many_open;
    default:
        return OpenError::invalid;
    }
}

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers define.
constexpr DWORD disk_quota_exceeded = 1295;

WriteError write_error(DWORD err) {
    switch (err) {
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: case disk_quota_exceeded:
    case ERROR_FILE_TOO_LARGE:
        return WriteError::disk_full;
    case ERROR_ACCESS_DENIED: case ERROR_LOCK_VIOLATION: return WriteError::refused;
    default: return WriteError::other;
    }
}

DWORD access_rights(Access access) {
    switch (access) {
    case Access::read_write: return GENERIC_READ | GENERIC_WRITE;
    case Access::read_only: return GENERIC_READ;
    case Access::write_only: return GENERIC_WRITE;
    }
    return GENERIC_READ | GENERIC_WRITE;
}

// A name that the ANSI calls can take whole.
bool usable(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

// Whether Windows takes the last part of a path for a device whatever folder
// and extension it has, as it does with "LPT1.XYZ" or "sub\NUL.TXT".
bool reserved_for_device(std::string_view last) {
    std::string base(last.substr(0, last.find_first_of(".:")));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// The path to hand to the file calls. A name that is a file name here but a
// device name to Windows is made a full path that Windows takes literally;
// every other name goes as typed, with Windows' own rules for it.
std::string file_path(const std::string& name) {
    std::size_t cut = name.find_last_of("\\/:");
    std::string_view last = std::string_view(name).substr(cut == std::string::npos ? 0 : cut + 1);
    if (!reserved_for_device(last)) return name;
    std::string folder = cut == std::string::npos ? "." : name.substr(0, cut + 1);
    char full[MAX_PATH * 4];
    DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return name;
    std::string path(full, n);
    if (path.back() != '\\') path += '\\';
    path += last;
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) return path;
    if (path.starts_with("\\\\")) return "\\\\?\\UNC\\" + path.substr(2);
    return "\\\\?\\" + path;
}

// No lock is taken. A folder is refused, and so is a disk file whose
// identity cannot be told: its identity is what the callers compare.
Opened open_path(const char* path, Access access, DWORD disposition, DWORD share) {
    Opened result;
    HANDLE h = CreateFileA(path, access_rights(access), share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        result.reason = static_cast<int>(GetLastError());
        result.error = open_error(static_cast<DWORD>(result.reason));
        return result;
    }
    bool folder = false;
    result.identified = identity(h, &result.id, &folder);
    result.seekable = GetFileType(h) == FILE_TYPE_DISK;
    if (folder || (result.seekable && !result.identified)) {
        result.reason = folder ? ERROR_DIRECTORY : static_cast<int>(GetLastError());
        CloseHandle(h);
        result.error = OpenError::refused;
        return result;
    }
    result.handle = reinterpret_cast<Handle>(h);
    return result;
}

}  // namespace

bool exists(const std::string& name) {
    return usable(name) && GetFileAttributesA(file_path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::string& name) {
    if (!usable(name)) return false;
    DWORD attributes = GetFileAttributesA(file_path(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Opened open_file(const std::string& name, Access access, bool create) {
    if (!usable(name)) {
        Opened result;
        result.error = OpenError::invalid;
        result.reason = ERROR_INVALID_NAME;
        return result;
    }
    return open_path(file_path(name).c_str(), access, create ? CREATE_NEW : OPEN_EXISTING, shared);
}

// Printers and the null device take the usual sharing; a serial port only
// opens for exclusive use.
Opened open_device(std::string_view device, Access access) {
    static constexpr std::string_view names[] = {"NUL",  "PRN",  "LPT1", "LPT2", "LPT3", "LPT4",
                                                 "COM1", "COM2", "COM3", "COM4"};
    if (std::find(std::begin(names), std::end(names), device) == std::end(names)) {
        Opened result;
        result.error = OpenError::invalid;
        result.reason = ERROR_INVALID_NAME;
        return result;
    }
    bool serial = device.starts_with("COM");
    std::string path = serial ? "\\\\.\\" + std::string(device) : std::string(device);
    return open_path(path.c_str(), access, OPEN_EXISTING, serial ? 0 : shared);
}

std::string reason_text(int reason) {
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(reason), 0, text, sizeof text, nullptr);
    std::string words(text, n);
    while (!words.empty() && (words.back() == '\r' || words.back() == '\n' ||
                              words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    if (words.empty()) return "system error " + std::to_string(reason);
    if (words.size() > 1 && std::isupper(static_cast<unsigned char>(words[0])) &&
        std::islower(static_cast<unsigned char>(words[1]))) {
        words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    }
    return words;
}

WriteOutcome close(Handle h) {
    if (h == no_handle || h == 0 || h == standard_input() || h == standard_output() ||
        h == standard_error() || CloseHandle(native(h))) {
        return {};
    }
    DWORD err = GetLastError();
    return {write_error(err), static_cast<int>(err)};
}

// What a read that failed with the error returns: 0 at the end of the file
// (or for the error that also counts as the end), else the error negated.
long failed_read(DWORD err, DWORD also_the_end) {
    if (err == ERROR_HANDLE_EOF || (also_the_end != 0 && err == also_the_end)) return 0;
    return -static_cast<long>(err);
}

// A pipe whose writer has gone is at its end, as a closed pipe is elsewhere.
long read_some(Handle h, char* buffer, std::size_t size) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (ReadFile(native(h), buffer, want, &n, nullptr)) return static_cast<long>(n);
    return failed_read(GetLastError(), ERROR_BROKEN_PIPE);
}

// A read at an offset moves the file pointer of a synchronous handle; it is
// put back, since writes go where the pointer stands.
long read_at(Handle h, char* buffer, std::size_t size, std::uint64_t offset) {
    LARGE_INTEGER none = {}, position;
    if (!SetFilePointerEx(native(h), none, &position, FILE_CURRENT)) return failed_read(GetLastError(), 0);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    long result = ReadFile(native(h), buffer, want, &n, &at) ? static_cast<long>(n)
                                                             : failed_read(GetLastError(), 0);
    if (!SetFilePointerEx(native(h), position, nullptr, FILE_BEGIN)) return failed_read(GetLastError(), 0);
    return result;
}

WriteOutcome write_all(Handle h, const char* bytes, std::size_t size) {
    raise_pending_traps();
    while (size > 0) {
        DWORD n = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(native(h), bytes, chunk, &n, nullptr)) {
            DWORD err = GetLastError();
            return {write_error(err), static_cast<int>(err)};
        }
        if (n == 0) return {WriteError::other, ERROR_WRITE_FAULT};
        bytes += n;
        size -= n;
    }
    return {};
}

// Leaves the file pointer at the cut, where the next write goes.
WriteOutcome cut_at(Handle h, std::uint64_t offset) {
    if (GetFileType(native(h)) != FILE_TYPE_DISK) return {};
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(native(h), at, nullptr, FILE_BEGIN) && SetEndOfFile(native(h))) return {};
    DWORD err = GetLastError();
    return {write_error(err), static_cast<int>(err)};
}

}  // namespace platform
