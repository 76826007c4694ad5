// A fault to preload (LD_PRELOAD) under the program in the end-to-end tests:
// the reads, the writes or the close of one named file fail, as they do on a
// removed stick or a share that has dropped. Linux only.
//
//   IO_FAULT_FILE   the file, exactly as the program names it to open
//   IO_FAULT_OP     read, write or close: the calls that fail
//   IO_FAULT_AFTER  bytes that pass before the reads or writes fail (0)
//   IO_FAULT_ERRNO  the error number they fail with (EIO)
//
// A read or write that would pass the limit transfers the bytes up to it;
// every call after that fails. Nothing else is changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { none, read, write, close };

struct Fault {
    const char* file = nullptr;
    Op op = Op::none;
    std::size_t after = 0;
    int error = EIO;
};

const Fault& fault() {
    static const Fault f = [] {
        Fault f;
        f.file = std::getenv("IO_FAULT_FILE");
        const char* op = std::getenv("IO_FAULT_OP");
        if (op != nullptr) {
            f.op = std::strcmp(op, "read") == 0    ? Op::read
                   : std::strcmp(op, "write") == 0 ? Op::write
                   : std::strcmp(op, "close") == 0 ? Op::close
                                                   : Op::none;
        }
        if (const char* after = std::getenv("IO_FAULT_AFTER")) f.after = std::strtoul(after, nullptr, 10);
        if (const char* error = std::getenv("IO_FAULT_ERRNO")) f.error = std::atoi(error);
        return f;
    }();
    return f;
}

// The descriptor of the named file while it is open, and the bytes that
// have passed through it.
int faulty_fd = -1;
std::size_t passed = 0;

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int noted(int fd, const char* path) {
    if (fd >= 0 && fault().file != nullptr && std::strcmp(path, fault().file) == 0) {
        faulty_fd = fd;
        passed = 0;
    }
    return fd;
}

// One read or write: `call` transfers at most the bytes it is given.
template <typename Call>
ssize_t transfer(int fd, Op op, std::size_t count, Call call) {
    if (fd != faulty_fd || fault().op != op) return call(count);
    if (passed >= fault().after && count > 0) {
        errno = fault().error;
        return -1;
    }
    std::size_t left = fault().after - passed;
    ssize_t n = call(count < left ? count : left);
    if (n > 0) passed += static_cast<std::size_t>(n);
    return n;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
    va_end(args);
    return noted(real(path, flags, mode), path);
}

// The same functions as open and pread on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) __attribute__((alias("pread")));

ssize_t read(int fd, void* buffer, std::size_t count) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    return transfer(fd, Op::read, count, [&](std::size_t n) { return real(fd, buffer, n); });
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    return transfer(fd, Op::read, count, [&](std::size_t n) { return real(fd, buffer, n, offset); });
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
    return transfer(fd, Op::write, count, [&](std::size_t n) { return real(fd, bytes, n); });
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    int rc = real(fd);
    if (fd != faulty_fd) return rc;
    faulty_fd = -1;
    if (fault().op != Op::close) return rc;
    errno = fault().error;
    return -1;
}

}  // extern "C"
