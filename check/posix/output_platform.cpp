// stadiff-check's output files on POSIX systems. Every call that a signal
// can interrupt is made again; writes go through write(2) here, not through
// the C library's stream code, which gives up on an interrupted write.
#include "check/output_platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace check::output_platform {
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

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t write_to_cookie(void* cookie, const char* bytes, std::size_t size) {
    int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
    return write_all(fd, bytes, size) ? static_cast<ssize_t>(size) : -1;
}

int keep_descriptor(void*) { return 0; }

}  // namespace

void use_binary_standard_streams() {}

std::FILE* standard_output() {
    static std::FILE* const stream = stream_on(STDOUT_FILENO);
    return stream != nullptr ? stream : stdout;
}

std::string reason_text(int reason) { return std::strerror(reason); }

bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

bool is_folder(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Identity identity_of(const std::string& name, FileId* id, int* reason) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        *reason = errno;
        bool nothing = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP;
        return nothing ? Identity::absent : Identity::unknown;
    }
    *id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return Identity::known;
}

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

bool look_at_target(const std::string& name, Target* target, int* reason) {
    struct stat st;
    target->file = name;
    if (::stat(name.c_str(), &st) != 0) {
        *reason = errno;
        target->kind = Target::Kind::absent;
        // Nothing there yet, or a symbolic link that names nothing yet: the
        // file it names is made.
        if (errno != ENOENT) return false;
        target->file = where_links_lead(name);
        return true;
    }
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

const char* const folder_separators = "/";

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

Descriptor create_temporary(const std::string& name, unsigned permissions, bool* exists, int* reason) {
    *exists = false;
    if (name.size() > PATH_MAX) {
        *reason = ENAMETOOLONG;
        return no_descriptor;
    }
    SignalsHeld held;
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *reason = errno;
        *exists = errno == EEXIST;
        return no_descriptor;
    }
    std::memcpy(temporary, name.c_str(), name.size() + 1);
    have_temporary = 1;
    if (permissions != 0 && ::fchmod(fd, permissions) != 0) {
        *reason = errno;
        ::close(fd);
        remove_temporary();
        return no_descriptor;
    }
    return fd;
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

Descriptor open_for_writing(const std::string& name, int* reason) {
    int fd;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) *reason = errno;
    return fd;
}

std::FILE* stream_on(Descriptor d) {
    cookie_io_functions_t io = {};
    io.write = write_to_cookie;
    io.close = keep_descriptor;
    return fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(d)), "w", io);
}

bool make_durable(Descriptor d, int* reason) {
    for (;;) {
        if (::fsync(d) == 0) return true;
        if (errno == EINTR) continue;
        *reason = errno;
        return errno == EINVAL;  // a pipe, a terminal: nothing to sync
    }
}

// A close interrupted by a signal has released the descriptor all the same.
bool close(Descriptor d, int* reason) {
    if (::close(d) == 0 || errno == EINTR) return true;
    *reason = errno;
    return false;
}

bool replace(const std::string& temporary_name, const std::string& target, int* reason) {
    SignalsHeld held;
    if (::rename(temporary_name.c_str(), target.c_str()) != 0) {
        *reason = errno;
        return false;
    }
    have_temporary = 0;
    return true;
}

}  // namespace check::output_platform
