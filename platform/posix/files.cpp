// Files and devices on POSIX systems: open with one access mode, identity,
// reading, writing and cutting. errno is mapped to the platform's outcome
// kinds here and nowhere else.
#include "platform/platform.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
// the descriptor back into blocking mode for reads and writes. A FIFO opens
// blocking: it waits for its other end, as any reader or writer of one does.
Opened open_path(const char* path, int flags, bool fifo) {
    Opened result;
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK), 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = open_error(errno);
        result.reason = errno;
        return result;
    }
    // A descriptor whose file cannot be told is refused: its identity is
    // what the callers compare.
    struct stat st;
    bool looked = ::fstat(fd, &st) == 0;
    if (!looked || S_ISDIR(st.st_mode)) {
        result.reason = looked ? EISDIR : errno;
        ::close(fd);
        result.error = OpenError::refused;
        return result;
    }
    // A descriptor left non-blocking would fail its first read that has to
    // wait; an open that cannot make it blocking fails instead.
    int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        result.reason = errno;
        ::close(fd);
        result.error = OpenError::invalid;
        return result;
    }
    result.handle = fd;
    result.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    result.identified = true;
    result.seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    return result;
}

bool is_fifo(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

WriteError write_error(int err) {
    switch (err) {
    case ENOSPC: case EDQUOT: case EFBIG: return WriteError::disk_full;
    case EBADF: case EACCES: case EPERM: return WriteError::refused;
    default: return WriteError::other;
    }
}

}  // namespace

bool exists(const std::string& name) {
    struct stat st;
    return name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0;
}

bool is_folder(const std::string& name) {
    struct stat st;
    return name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Opened open_file(const std::string& name, Access access, bool create) {
    Opened result;
    if (name.empty() || name.find('\0') != std::string::npos) {
        result.error = OpenError::invalid;
        result.reason = EINVAL;
        return result;
    }
    bool fifo = !create && is_fifo(name);
    if (fifo && access == Access::read_write) {
        result.error = OpenError::one_way;
        result.reason = EINVAL;
        return result;
    }
    return open_path(name.c_str(), access_flags(access) | (create ? O_CREAT | O_EXCL : 0), fifo);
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
        result.reason = EINVAL;
        return result;
    }
    return open_path(path, access_flags(access), false);
}

std::string reason_text(int reason) {
    std::string text = std::strerror(reason);
    if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
        std::islower(static_cast<unsigned char>(text[1]))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// A close interrupted by a signal has released the descriptor all the same.
WriteOutcome close(Handle h) {
    if (h <= STDERR_FILENO || ::close(static_cast<int>(h)) == 0 || errno == EINTR) return {};
    return {write_error(errno), errno};
}

// A stream left non-blocking by whoever handed it over (a shell's
// standard input shared with a program that set O_NONBLOCK) is waited on.
long read_some(Handle h, char* buffer, std::size_t size) {
    int fd = static_cast<int>(h);
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd wait = {fd, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) return -errno;
            continue;
        }
        if (errno != EINTR) return -errno;
    }
}

long read_at(Handle h, char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        ssize_t n = ::pread(static_cast<int>(h), buffer, size, static_cast<off_t>(offset));
        if (n >= 0) return static_cast<long>(n);
        if (errno != EINTR) return -errno;
    }
}

WriteOutcome write_all(Handle h, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(static_cast<int>(h), bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return {WriteError::other, EIO};
        return {write_error(errno), errno};
    }
    return {};
}

WriteOutcome cut_at(Handle h, std::uint64_t offset) {
    int fd = static_cast<int>(h);
    struct stat st;
    if (::fstat(fd, &st) != 0) return {write_error(errno), errno};
    if (!S_ISREG(st.st_mode)) return {};
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return {write_error(errno), errno};
    int rc;
    do {
        rc = ::ftruncate(fd, static_cast<off_t>(offset));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return {};
    return {write_error(errno), errno};
}

}  // namespace platform
