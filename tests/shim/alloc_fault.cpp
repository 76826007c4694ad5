// A fault to preload (LD_PRELOAD) under a program in the end-to-end tests:
// the allocations by operator new fail from a chosen one on, as they do
// when memory runs out at that very moment. Linux only.
//
//   ALLOC_FAULT_AFTER_OPEN  the file, exactly as the program names it to
//                           open: only allocations after its first open count;
//                           "*SUFFIX" any file whose name ends so; empty:
//                           every allocation counts from the start
//   ALLOC_FAULT_MIN         the smallest size in bytes that counts (0)
//   ALLOC_FAULT_MAX         the largest size in bytes that counts (no limit)
//   ALLOC_FAULT_STREAMS     1: a stream opened on a descriptor or on functions
//                           of the program (fdopen, fopencookie), whose buffer
//                           the C library allocates, counts too, as an
//                           allocation of BUFSIZ bytes; it fails with ENOMEM
//
// The first allocation that counts fails, and so does every later one of
// any size: the new handler is called, or std::bad_alloc thrown when there
// is none, as operator new does. What the program does once memory has run
// out must therefore need none.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Fault {
    const char* marker = nullptr;
    std::size_t min = 0;
    std::size_t max = static_cast<std::size_t>(-1);
    bool streams = false;
};

const Fault& fault() {
    static const Fault f = [] {
        Fault f;
        f.marker = std::getenv("ALLOC_FAULT_AFTER_OPEN");
        if (const char* min = std::getenv("ALLOC_FAULT_MIN")) f.min = std::strtoul(min, nullptr, 10);
        if (const char* max = std::getenv("ALLOC_FAULT_MAX")) f.max = std::strtoul(max, nullptr, 10);
        const char* streams = std::getenv("ALLOC_FAULT_STREAMS");
        f.streams = streams != nullptr && std::strcmp(streams, "1") == 0;
        return f;
    }();
    return f;
}

bool names_marker(const char* path) {
    const char* marker = fault().marker;
    if (marker == nullptr) return false;
    if (marker[0] != '*') return std::strcmp(path, marker) == 0;
    std::size_t n = std::strlen(path), m = std::strlen(marker + 1);
    return n >= m && std::strcmp(path + n - m, marker + 1) == 0;
}

bool armed = fault().marker != nullptr && fault().marker[0] == '\0';
bool run_out = false;

bool fails(std::size_t size) {
    if (armed && size >= fault().min && size <= fault().max) run_out = true;
    return run_out;
}

bool stream_fails() {
    if (!fault().streams || !fails(BUFSIZ)) return false;
    errno = ENOMEM;
    return true;
}

void* allocate(std::size_t size) {
    for (;;) {
        void* p = fails(size) ? nullptr : std::malloc(size == 0 ? 1 : size);
        if (p != nullptr) return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

extern "C" {

int open(const char* path, int flags, ...) {
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    int mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
    va_end(args);
    int fd = real(path, flags, mode);
    if (names_marker(path)) armed = true;
    return fd;
}

// The same function as open on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

FILE* fdopen(int fd, const char* mode) {
    static const auto real = reinterpret_cast<FILE* (*)(int, const char*)>(dlsym(RTLD_NEXT, "fdopen"));
    if (stream_fails()) return nullptr;
    return real(fd, mode);
}

FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t functions) {
    static const auto real =
        reinterpret_cast<FILE* (*)(void*, const char*, cookie_io_functions_t)>(dlsym(RTLD_NEXT, "fopencookie"));
    if (stream_fails()) return nullptr;
    return real(cookie, mode, functions);
}

}  // extern "C"
