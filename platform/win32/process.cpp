// Process-wide settings, arguments, floating-point traps and the process end
// on Windows.
#include "platform/command_line.h"
#include "platform/platform.h"
#include "platform/win32/pending_traps.h"

#include <windows.h>

#include <float.h>

namespace platform {
namespace {

FpHandler fp_handler = nullptr;

constexpr unsigned int settings_mask = _MCW_PC | _MCW_RC | _MCW_EM;

// Every floating-point exception masked, none pending: the report and the
// exit step must not trap again. The x87 unit still holds the trapped
// exception when the handler runs, and any waiting instruction (those in
// _clearfp and _controlfp_s among them) would raise it once more, so the
// unit is reinitialised first.
void stop_trapping() {
    _fpreset();
    unsigned int control;
    _controlfp_s(&control, _CW_DEFAULT, settings_mask);
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    FpKind kind;
    switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_FLT_INVALID_OPERATION: case EXCEPTION_FLT_STACK_CHECK:
        kind = FpKind::invalid;
        break;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: case EXCEPTION_INT_DIVIDE_BY_ZERO:
        kind = FpKind::divide_by_zero;
        break;
    case EXCEPTION_FLT_OVERFLOW:
        kind = FpKind::overflow;
        break;
    default:
        return EXCEPTION_CONTINUE_SEARCH;
    }
    stop_trapping();
    if (fp_handler != nullptr) fp_handler(kind);
    ExitProcess(1);
}

}  // namespace

// Double precision, rounding to nearest; invalid, divide by zero and overflow
// trap. Pending flags are cleared before the traps are unmasked, or the next
// floating-point instruction would fault at once.
void set_floating_point(FpHandler handler) {
    fp_handler = handler;
    AddVectoredExceptionHandler(1, on_exception);
    _clearfp();
    unsigned int control;
    _controlfp_s(&control, _PC_53 | _RC_NEAR | _EM_UNDERFLOW | _EM_INEXACT | _EM_DENORMAL,
                 settings_mask);
}

// Whether a standard handle is one: missing (NULL or INVALID_HANDLE_VALUE),
// or a value that names nothing in this process and could come to name a
// file opened later.
bool usable_standard(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// A standard handle that is not one is replaced by the null device. No
// error dialog may stop an unattended run: a missing floppy, a crash or a
// failed open is an outcome, not a question to the user.
bool prepare_process() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        if (usable_standard(GetStdHandle(which))) continue;
        HANDLE null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (null == INVALID_HANDLE_VALUE || !SetStdHandle(which, null)) return false;
    }
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    return true;
}

// Windows hands over the command line as one string; the C runtime's split
// of it follows other rules, so argv is not used.
std::vector<std::string> arguments(int, char**) { return split_command_line(GetCommandLineA()); }

void end_process(int status) {
    raise_pending_traps();
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
