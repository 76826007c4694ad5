// Process-wide settings, arguments, floating-point traps and the process end
// on POSIX systems.
#include "platform/platform.h"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

FpHandler fp_handler = nullptr;

// The handler writes the failure report and runs the exit step, which no
// asynchronous signal handler could. A trapped floating-point exception is
// synchronous: it arrives at the faulting instruction of the program's own
// arithmetic, never inside the C library, so no allocation or write the
// handler makes can meet a half-done one of the interrupted code.
void on_fp_signal(int, siginfo_t* info, void*) {
    // Traps stay off from here on: the report and the exit step must not trap again.
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
    FpKind kind = FpKind::invalid;
    if (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV) kind = FpKind::divide_by_zero;
    else if (info->si_code == FPE_FLTOVF) kind = FpKind::overflow;
    if (fp_handler != nullptr) fp_handler(kind);
    _exit(1);
}

}  // namespace

void set_floating_point(FpHandler handler) {
    fp_handler = handler;
    struct sigaction action = {};
    action.sa_sigaction = on_fp_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    // x86-64 arithmetic is double precision already (SSE2); the rounding mode
    // and the traps are set explicitly.
    fesetround(FE_TONEAREST);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

// Descriptors 0, 1 and 2 are tested and filled in order, so the open of the
// null device for one of them gets that very number.
bool prepare_process() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null != fd) return false;
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> list;
    for (int i = 1; i < argc; ++i) list.emplace_back(argv[i]);
    return list;
}

void end_process(int status) { _exit(status); }

}  // namespace platform
