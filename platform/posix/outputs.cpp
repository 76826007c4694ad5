// stadiff-check's outputs on POSIX systems: the look at a target, the
// temporary file that a termination signal removes, the rename into place,
// whole-write streams and the sync. Every
// call that a signal can interrupt is made again; stream writes go through
// write_all, not through the C library's stream code, which gives up on an
// interrupted write.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The temporary file a termination signal removes: a copy of its name in
// fixed storage, which the handler reads without taking memory.
char temporary[PATH_MAX + 1];
volatile std::sig_atomic_t have_temporary = 0;

constexpr int termination_signals[] = {SIGTERM, SIGHUP, SIGINT};

void on_termination(int signal) {
    if (have_temporary) ::unlink(temporary);
    have_temporary = 0;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Holds off the termination signals while the temporary file and its
// record change together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : termination_signals) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

ssize_t write_to_cookie(void* cookie, const char* bytes, std::size_t size) {
    WriteOutcome w = write_all(reinterpret_cast<Handle>(cookie), bytes, size);
    if (w.error == WriteError::none) return static_cast<ssize_t>(size);
    errno = w.reason;
    return -1;
}

int keep_handle(void*) { return 0; }

// The name that symbolic links lead to, for a file not there yet; the name
// itself when it is no link.
std::string where_links_lead(std::string name) {
    char link[PATH_MAX + 1];
    struct stat st;
    for (int hops = 0; hops < 40 && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        ssize_t n = ::readlink(name.c_str(), link, PATH_MAX);
        if (n <= 0) break;
        std::string to(link, static_cast<std::size_t>(n));
        std::size_t slash = name.rfind('/');
        name = to[0] == '/' || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
    }
    return name;
}

// What the name reaches, symbolic links followed; on Linux through a
// descriptor that only names the file (it opens no device or FIFO and
// needs no access to the contents).
bool look(const std::string& name, struct stat* st) {
#if defined(O_PATH)
    int fd;
    do {
        fd = ::open(name.c_str(), O_PATH | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    bool looked = ::fstat(fd, st) == 0;
    int reason = errno;
    ::close(fd);
    errno = reason;
    return looked;
#else
    return ::stat(name.c_str(), st) == 0;
#endif
}

}  // namespace

void use_binary_standard_streams() {}

std::FILE* standard_output_stream() {
    static std::FILE* const stream = stream_on(STDOUT_FILENO);
    return stream != nullptr ? stream : stdout;
}

bool look_at_target(const std::string& name, Target* target, int* reason) {
    *target = {};
    target->file = name;
    if (name.find('\0') != std::string::npos) {
        *reason = EINVAL;
        return false;
    }
    struct stat st;
    if (!look(name, &st)) {
        *reason = errno;
        if (errno != ENOENT) return false;
        target->file = where_links_lead(name);
        return true;
    }
    target->id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    if (!S_ISREG(st.st_mode)) {
        target->kind = Target::Kind::other;
        return true;
    }
    // The file itself, wherever symbolic links lead, is what is replaced.
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) {
        *reason = errno;
        return false;
    }
    target->file = real;
    std::free(real);
    target->kind = Target::Kind::regular;
    target->permissions = st.st_mode & 07777;
    return true;
}

Opened open_target(const std::string& name) { return open_file(name, Access::write_only, false); }

const char* const folder_separators = "/";

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

Opened create_temporary(const std::string& name, unsigned permissions) {
    Opened result;
    if (name.size() > PATH_MAX) {
        result.error = OpenError::invalid;
        result.reason = ENAMETOOLONG;
        return result;
    }
    SignalsHeld held;
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.error = errno == EEXIST ? OpenError::exists : OpenError::invalid;
        result.reason = errno;
        return result;
    }
    std::memcpy(temporary, name.c_str(), name.size() + 1);
    have_temporary = 1;
    if (permissions != 0 && ::fchmod(fd, permissions) != 0) {
        result.error = OpenError::refused;
        result.reason = errno;
        ::close(fd);
        remove_temporary();
        return result;
    }
    result.handle = fd;
    return result;
}

void remove_temporary() {
    SignalsHeld held;
    if (have_temporary) ::unlink(temporary);
    have_temporary = 0;
}

void remove_temporary_on_termination() {
    struct sigaction action = {};
    action.sa_handler = on_termination;
    sigemptyset(&action.sa_mask);
    for (int s : termination_signals) sigaddset(&action.sa_mask, s);
    for (int s : termination_signals) {
        struct sigaction before;
        // A signal the caller's shell had ignored (nohup, a background job) stays ignored.
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

WriteOutcome replace_with_temporary(const std::string& temporary_name, const std::string& target) {
    SignalsHeld held;
    if (::rename(temporary_name.c_str(), target.c_str()) != 0) return {WriteError::other, errno};
    have_temporary = 0;
    return {};
}

std::FILE* stream_on(Handle h) {
    cookie_io_functions_t io = {};
    io.write = write_to_cookie;
    io.close = keep_handle;
    return fopencookie(reinterpret_cast<void*>(h), "w", io);
}

WriteOutcome flush_stream(std::FILE* stream) {
    errno = 0;
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return {};
    return {WriteError::other, errno != 0 ? errno : EIO};
}

WriteOutcome sync(Handle h) {
    for (;;) {
        if (::fsync(static_cast<int>(h)) == 0) return {};
        if (errno == EINTR) continue;
        if (errno == EINVAL) return {};  // a pipe, a terminal: nothing to sync
        return {errno == ENOSPC || errno == EDQUOT ? WriteError::disk_full : WriteError::other, errno};
    }
}

}  // namespace platform
