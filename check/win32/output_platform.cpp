// stadiff-check's output files on Windows, through the C runtime's
// descriptors in binary mode. Reasons are the C runtime's error numbers;
// a failure of a Win32 call is given the nearest of them.
#include "check/output_platform.h"

#include <windows.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <io.h>

namespace check::output_platform {
namespace {

// The temporary file a Ctrl-C removes, in fixed storage.
char temporary[MAX_PATH * 4 + 1];
// Tells on_termination and remove_temporary whether the buffer above names a file still to be
// deleted. It is raised only after the whole name is copied, so a signal never finds half a name.
volatile std::sig_atomic_t have_temporary = 0;

void on_termination(int signal) {
    if (have_temporary) DeleteFileA(temporary);
    have_temporary = 0;
    // With the default action restored, raising the signal again ends the process as if it had not
    // been caught.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Many codes fall to EIO, ERROR_INVALID_NAME among them, so callers that must tell an absent name
// from a failure test the raw code instead.
int errno_of(DWORD err) {
    switch (err) {
    case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return EEXIST;
    default: return EIO;
    }
}

// Codes that prove the name leads to no file. Others, such as access denied, leave that open, and
// identity_of then answers unknown.
bool reaches_nothing(DWORD err) {
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME ||
           err == ERROR_BAD_PATHNAME || err == ERROR_FILENAME_EXCED_RANGE || err == ERROR_INVALID_DRIVE ||
           err == ERROR_BAD_NETPATH || err == ERROR_BAD_NET_NAME || err == ERROR_DIRECTORY;
}

// A look at the name that neither disturbs nor is refused by another
// process's sharing; folders open too.
HANDLE look(const std::string& name) {
    // Zero access asks for no data, so sharing modes do not conflict; the backup flag is what lets
    // a folder be opened. The caller closes the handle.
    return CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

void use_binary_standard_streams() {
    // Text mode would write each LF as CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::FILE* standard_output() { return stdout; }

std::string reason_text(int reason) { return std::strerror(reason); }

bool exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool is_folder(const std::string& name) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Volume serial and file index together identify the file itself, so two hard links to it give
// equal ids. `id` is set only for known, `reason` only otherwise.
Identity identity_of(const std::string& name, FileId* id, int* reason) {
    HANDLE h = look(name);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        *reason = errno_of(err);
        return reaches_nothing(err) ? Identity::absent : Identity::unknown;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(h, &info);
    // The error is fetched before CloseHandle, which may overwrite it.
    if (!known) *reason = errno_of(GetLastError());
    CloseHandle(h);
    if (!known) return Identity::unknown;
    *id = {info.dwVolumeSerialNumber,
           (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return Identity::known;
}

// An absent name is a successful look: true with kind absent, though `reason` is set as well.
// False means that the look itself failed.
bool look_at_target(const std::string& name, Target* target, int* reason) {
    target->file = name;
    target->kind = Target::Kind::absent;
    HANDLE h = look(name);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        *reason = errno_of(err);
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    }
    BY_HANDLE_FILE_INFORMATION info;
    bool disk = GetFileType(h) == FILE_TYPE_DISK;
    bool folder = GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(h);
    // A folder's handle also reports the disk type, hence the second test; a console or pipe
    // becomes other.
    target->kind = disk && !folder ? Target::Kind::regular : Target::Kind::other;
    return true;
}

// The colon counts because a file name may follow a drive directly, as in C:out.txt.
const char* const folder_separators = "\\/:";

unsigned long process_id() { return GetCurrentProcessId(); }

// The permissions of a POSIX file mean nothing here; the replacement is an
// ordinary file. It may be removed while it is open, which a Ctrl-C does.
Descriptor create_temporary(const std::string& name, unsigned, bool* exists, int* reason) {
    *exists = false;
    // Checked before anything is created, so that every temporary file made can be recorded for
    // removal. With MAX_PATH at 260 the buffer has 1041 bytes: 1040 for the name and one for its
    // terminator.
    if (name.size() >= sizeof temporary) {
        *reason = ENAMETOOLONG;
        return no_descriptor;
    }
    // CREATE_NEW refuses a name already in use, which `exists` reports apart from other failures.
    // FILE_SHARE_DELETE permits removal while the descriptor is open.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        *reason = errno_of(err);
        *exists = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
        return no_descriptor;
    }
    // On success the descriptor owns the handle, and closing it closes both. On failure the handle
    // is still held here, so it is closed and the new file deleted.
    int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        *reason = errno;
        CloseHandle(h);
        DeleteFileA(name.c_str());
        return no_descriptor;
    }
    std::memcpy(temporary, name.c_str(), name.size() + 1);
    have_temporary = 1;
    return fd;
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

Descriptor open_for_writing(const std::string& name, int* reason) {
    // Neither created nor truncated: a missing file fails, and old content stays until
    // overwritten.
    int fd = _open(name.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) *reason = errno;
    return fd;
}

std::FILE* stream_on(Descriptor d) {
    // The stream owns a duplicate, so closing it leaves `d` open for make_durable and close. Its
    // buffer must be flushed before make_durable, which sees only what reached the descriptor.
    int copy = _dup(d);
    if (copy < 0) return nullptr;
    std::FILE* stream = _fdopen(copy, "wb");
    if (stream == nullptr) _close(copy);
    return stream;
}

bool make_durable(Descriptor d, int* reason) {
    // A console or pipe has nothing to commit and counts as done.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(d))) != FILE_TYPE_DISK) return true;
    if (_commit(d) == 0) return true;
    *reason = errno;
    return false;
}

bool close(Descriptor d, int* reason) {
    if (_close(d) == 0) return true;
    *reason = errno;
    return false;
}

bool replace(const std::string& temporary_name, const std::string& target, int* reason) {
    // On failure have_temporary stays set, so remove_temporary can still delete the file.
    if (!MoveFileExA(temporary_name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *reason = errno_of(GetLastError());
        return false;
    }
    // The temporary name is gone now; a later signal must not delete by it.
    have_temporary = 0;
    return true;
}

}  // namespace check::output_platform
