// Files and devices on POSIX systems: open with one access mode, identity,
// reading, writing and cutting. errno is mapped to the platform's outcome
// kinds here and nowhere else.
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

OpenError open_error(int err) {
    switch (err) {
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY:
        return OpenError::refused;
    case ENOENT: case ENOTDIR:
        return OpenError::not_found;
    case EEXIST:
        return OpenError::exists;
    case EMFILE: case ENFILE:
        return OpenError::too_many_open;
    default:
        return OpenError::invalid;
    }
}

int access_flags(Access access) {
    switch (access) {
    case Access::read_write: return O_RDWR;
    case Access::read_only: return O_RDONLY;
    case Access::write_only: return O_WRONLY;
    }
    return O_RDWR;
}

// Opens without blocking (a serial line may wait for its carrier), then puts
// the descriptor back into blocking mode for reads and writes.
Opened open_path(const char* path, int flags) {
    Opened result;
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = open_error(errno);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        result.error = OpenError::refused;
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.handle = fd;
    result.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    result.seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    return result;
}

}  // namespace

bool exists(const std::string& name) {
    struct stat st;
    return name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0;
}

bool identity_of(const std::string& name, FileId* id) {
    struct stat st;
    if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &st) != 0) return false;
    *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return true;
}

Opened open_file(const std::string& name, Access access, bool create) {
    if (name.empty() || name.find('\0') != std::string::npos) {
        Opened result;
        result.error = OpenError::invalid;
        return result;
    }
    return open_path(name.c_str(), access_flags(access) | (create ? O_CREAT | O_EXCL : 0));
}

Opened open_device(std::string_view device, Access access) {
    const char* path = nullptr;
    if (device == "NUL") path = "/dev/null";
    else if (device == "PRN" || device == "LPT1") path = "/dev/lp0";
    else if (device == "LPT2") path = "/dev/lp1";
    else if (device == "LPT3") path = "/dev/lp2";
    else if (device == "LPT4") path = "/dev/lp3";
    else if (device == "COM1") path = "/dev/ttyS0";
    else if (device == "COM2") path = "/dev/ttyS1";
    else if (device == "COM3") path = "/dev/ttyS2";
    else if (device == "COM4") path = "/dev/ttyS3";
    if (path == nullptr) {
        Opened result;
        result.error = OpenError::invalid;
        return result;
    }
    return open_path(path, access_flags(access));
}

void close(Handle h) {
    if (h > STDERR_FILENO) ::close(static_cast<int>(h));
}

long read_some(Handle h, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(static_cast<int>(h), buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

long read_at(Handle h, char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        ssize_t n = ::pread(static_cast<int>(h), buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -1;
    }
}

WriteError write_all(Handle h, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(static_cast<int>(h), bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return WriteError::other;
        switch (errno) {
        case ENOSPC: case EDQUOT: return WriteError::disk_full;
        case EBADF: case EACCES: case EPERM: return WriteError::refused;
        default: return WriteError::other;
        }
    }
    return WriteError::none;
}

WriteError cut_at(Handle h, std::uint64_t offset) {
    int rc;
    do {
        rc = ::ftruncate(static_cast<int>(h), static_cast<off_t>(offset));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return WriteError::none;
    return (errno == EBADF || errno == EACCES || errno == EPERM) ? WriteError::refused
                                                                  : WriteError::other;
}

}  // namespace platform
