// A fault to preload (LD_PRELOAD) under the program in the end-to-end tests:
// the calls on one named file fail, as they do on a removed stick, a share
// that has dropped or a disk with a bad block. Linux only.
//
//   IO_FAULT_FILE   the file, exactly as the program names it to open or to
//                   look at; "*SUFFIX" for any name that ends so; "&0" or
//                   "&1" for standard input or output as the program found it
//   IO_FAULT_OP     the calls that fail: read (read, pread), write, close,
//                   stat (a look at the file: stat by its name, fstat on
//                   its descriptor), cut (ftruncate), sync (fsync), open
//   IO_FAULT_AFTER  bytes that pass before the reads or writes fail (0)
//   IO_FAULT_CALL   when set, only this call of the kind on the file fails
//                   (1 for the first), once; every other passes. stat, cut,
//                   sync and open fail only so, by their number
//   IO_FAULT_ERRNO  the error number they fail with (EIO)
//   IO_FAULT_SHORT  when set, no call of the kind (read or write) on the file
//                   transfers more bytes than this, and nothing fails
//   IO_FAULT_SIGNAL when set, the failing call raises this signal instead of
//                   failing, and goes on if the program lives on
//
// A read or write that would pass the byte limit transfers the bytes up to
// it; every call after that fails. Nothing else is changed.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { none, read, write, close, stat, cut, sync, open };

struct Fault {
    const char* file = nullptr;
    Op op = Op::none;
    std::size_t after = 0;
    long call = 0;  // 0: every call from the byte limit on
    int error = EIO;
    std::size_t shortest = 0;
    int signal = 0;
};

Op op_named(const char* name) {
    static constexpr struct {
        const char* name;
        Op op;
    } ops[] = {{"read", Op::read}, {"write", Op::write}, {"close", Op::close}, {"stat", Op::stat},
               {"cut", Op::cut},   {"sync", Op::sync},   {"open", Op::open}};
    for (const auto& o : ops) {
        if (std::strcmp(name, o.name) == 0) return o.op;
    }
    return Op::none;
}

const Fault& fault() {
    static const Fault f = [] {
        Fault f;
        f.file = std::getenv("IO_FAULT_FILE");
        if (const char* op = std::getenv("IO_FAULT_OP")) f.op = op_named(op);
        if (const char* after = std::getenv("IO_FAULT_AFTER")) f.after = std::strtoul(after, nullptr, 10);
        if (const char* call = std::getenv("IO_FAULT_CALL")) f.call = std::strtol(call, nullptr, 10);
        if (const char* error = std::getenv("IO_FAULT_ERRNO")) f.error = std::atoi(error);
        if (const char* shortest = std::getenv("IO_FAULT_SHORT")) f.shortest = std::strtoul(shortest, nullptr, 10);
        if (const char* signal = std::getenv("IO_FAULT_SIGNAL")) f.signal = std::atoi(signal);
        return f;
    }();
    return f;
}

bool names_the_file(const char* path) {
    const char* file = fault().file;
    if (file == nullptr || path == nullptr) return false;
    if (file[0] != '*') return std::strcmp(path, file) == 0;
    std::size_t n = std::strlen(path), suffix = std::strlen(file + 1);
    return n >= suffix && std::strcmp(path + n - suffix, file + 1) == 0;
}

// The descriptor of the named file while it is open, the bytes that have
// passed through it, and the calls of the faulty kind made so far.
int faulty_fd = -1;
std::size_t passed = 0;
long calls = 0;

int faulty_descriptor() {
    static const int standard = [] {
        const char* file = fault().file;
        if (file == nullptr || file[0] != '&') return -1;
        if (std::strcmp(file, "&0") == 0) return STDIN_FILENO;
        return std::strcmp(file, "&1") == 0 ? STDOUT_FILENO : -1;
    }();
    if (standard >= 0 && faulty_fd == -1) faulty_fd = standard;
    return faulty_fd;
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// Whether this call of the faulty kind fails by its number; counts it.
bool counted_call_fails() {
    ++calls;
    return calls == fault().call;
}

// Fails the call (-1 with the error number), or raises the signal and lets
// it go on (0).
int fail() {
    if (fault().signal != 0) {
        std::raise(fault().signal);
        return 0;
    }
    errno = fault().error;
    return -1;
}

// Whether a call of this kind on this descriptor or name fails now.
bool fails_now(bool on_the_file, Op op) {
    return on_the_file && fault().op == op && fault().call > 0 && counted_call_fails();
}

int noted(int fd, const char* path) {
    if (fd >= 0 && names_the_file(path)) {
        faulty_fd = fd;
        passed = 0;
    }
    return fd;
}

// One read or write: `call` transfers at most the bytes it is given.
template <typename Call>
ssize_t transfer(int fd, Op op, std::size_t count, Call call) {
    if (fd != faulty_descriptor() || fault().op != op) return call(count);
    if (fault().shortest > 0) return call(count < fault().shortest ? count : fault().shortest);
    if (fault().call > 0) {
        if (counted_call_fails() && fail() < 0) return -1;
        return call(count);
    }
    if (passed >= fault().after && count > 0) {
        if (fail() < 0) return -1;
        return call(count);
    }
    std::size_t left = fault().after - passed;
    ssize_t n = call(count < left ? count : left);
    if (n > 0) passed += static_cast<std::size_t>(n);
    return n;
}

// A call on the descriptor that fails whole (stat, cut, sync).
template <typename Call>
int whole(int fd, Op op, Call call) {
    if (fails_now(fd == faulty_descriptor(), op) && fail() < 0) return -1;
    return call();
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
    va_end(args);
    if (fails_now(names_the_file(path), Op::open) && fail() < 0) return -1;
    return noted(real(path, flags, mode), path);
}

int stat(const char* path, struct stat* st) {
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    if (fails_now(names_the_file(path), Op::stat) && fail() < 0) return -1;
    return real(path, st);
}

int fstat(int fd, struct stat* st) {
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    return whole(fd, Op::stat, [&] { return real(fd, st); });
}

// The same functions as open, stat, fstat, pread and ftruncate on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int stat64(const char* path, struct stat64* st) __attribute__((alias("stat")));
int fstat64(int fd, struct stat64* st) __attribute__((alias("fstat")));
ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) __attribute__((alias("pread")));
int ftruncate64(int fd, off_t length) __attribute__((alias("ftruncate")));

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

int ftruncate(int fd, off_t length) {
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    return whole(fd, Op::cut, [&] { return real(fd, length); });
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return whole(fd, Op::sync, [&] { return real(fd); });
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    int rc = real(fd);
    if (fd != faulty_fd) return rc;
    faulty_fd = -1;
    if (fault().op != Op::close || (fault().call > 0 && !counted_call_fails())) return rc;
    return fail() < 0 ? -1 : rc;
}

}  // extern "C"
