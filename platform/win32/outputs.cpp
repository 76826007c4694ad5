// stadiff-check's outputs on Windows: the look at a target, the temporary
// file that a Ctrl-C removes, the rename into place, streams in binary mode,
// and the flush to the disk. Reasons are
// Win32 error codes, which reason_text puts in words.
#include "platform/platform.h"
#include "platform/win32/handle_identity.h"

#include <windows.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace platform {
namespace {

// The temporary file a Ctrl-C removes, in fixed storage.
char temporary[MAX_PATH * 4 + 1];
volatile std::sig_atomic_t have_temporary = 0;

void on_termination(int signal) {
    if (have_temporary) DeleteFileA(temporary);
    have_temporary = 0;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int last_error() { return static_cast<int>(GetLastError()); }

}  // namespace

void use_binary_standard_streams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* standard_output_stream() { return stdout; }

// A look with no access at all, which neither disturbs nor is refused by
// another process's sharing; folders open too.
bool look_at_target(const std::string& name, Target* target, int* reason) {
    *target = {};
    target->file = name;
    HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *reason = last_error();
        return *reason == ERROR_FILE_NOT_FOUND || *reason == ERROR_PATH_NOT_FOUND;
    }
    bool folder = false;
    bool known = identity(h, &target->id, &folder);
    bool disk = GetFileType(h) == FILE_TYPE_DISK;
    if (!known && disk) *reason = last_error();
    CloseHandle(h);
    if (!known && disk) return false;
    target->kind = disk && !folder ? Target::Kind::regular : Target::Kind::other;
    return true;
}

Opened open_target(const std::string& name) {
    Opened result;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        result.reason = last_error();
        result.error = result.reason == ERROR_FILE_NOT_FOUND || result.reason == ERROR_PATH_NOT_FOUND
                           ? OpenError::not_found
                           : OpenError::refused;
        return result;
    }
    bool folder = false;
    result.identified = identity(h, &result.id, &folder);
    result.handle = reinterpret_cast<Handle>(h);
    result.seekable = GetFileType(h) == FILE_TYPE_DISK;
    return result;
}

const char* const folder_separators = "\\/:";

unsigned long process_id() { return GetCurrentProcessId(); }

// The permissions of a POSIX file mean nothing here; the replacement is an
// ordinary file. It may be removed while it is open, which a Ctrl-C does.
Opened create_temporary(const std::string& name, unsigned) {
    Opened result;
    if (name.size() >= sizeof temporary) {
        result.error = OpenError::invalid;
        result.reason = ERROR_FILENAME_EXCED_RANGE;
        return result;
    }
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        result.reason = last_error();
        bool there = result.reason == ERROR_FILE_EXISTS || result.reason == ERROR_ALREADY_EXISTS;
        result.error = there ? OpenError::exists : OpenError::invalid;
        return result;
    }
    std::memcpy(temporary, name.c_str(), name.size() + 1);
    have_temporary = 1;
    result.handle = reinterpret_cast<Handle>(h);
    return result;
}

void remove_temporary() {
    if (have_temporary) DeleteFileA(temporary);
    have_temporary = 0;
}

void remove_temporary_on_termination() {
    std::signal(SIGINT, on_termination);
    std::signal(SIGBREAK, on_termination);
    std::signal(SIGTERM, on_termination);
}

WriteOutcome replace_with_temporary(const std::string& temporary_name, const std::string& target) {
    if (!MoveFileExA(temporary_name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return {WriteError::other, last_error()};
    }
    have_temporary = 0;
    return {};
}

// The stream owns a copy of the handle, so that closing it leaves the
// handle open.
std::FILE* stream_on(Handle h) {
    HANDLE copy;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(h), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(copy), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(copy);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) _close(fd);
    return stream;
}

// The C runtime keeps the Win32 code of a failed write in _doserrno.
WriteOutcome flush_stream(std::FILE* stream) {
    _doserrno = 0;
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return {};
    return {WriteError::other, _doserrno != 0 ? static_cast<int>(_doserrno) : ERROR_WRITE_FAULT};
}

WriteOutcome sync(Handle h) {
    HANDLE native = reinterpret_cast<HANDLE>(h);
    if (GetFileType(native) != FILE_TYPE_DISK || FlushFileBuffers(native)) return {};
    int reason = last_error();
    return {reason == ERROR_DISK_FULL || reason == ERROR_HANDLE_DISK_FULL ? WriteError::disk_full : WriteError::other,
            reason};
}

}  // namespace platform
