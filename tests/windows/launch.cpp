// Starts a program with a command line given exactly, for the Windows tests
// of the command line's splitting: wine would build its own command line
// from the Linux arguments. The program and the line come from the
// environment (LAUNCH_PROGRAM, LAUNCH_COMMAND_LINE); the child inherits the
// standard handles, and its exit status becomes this program's. The handles
// that LAUNCH_MISSING names (digits 0, 1, 2) are missing for the child:
// NULL, or INVALID_HANDLE_VALUE when LAUNCH_MISSING_AS is "invalid".
#include <windows.h>

#include <string.h>

int main() {
    static char program[32768], line[32768], missing[8] = "", as[16] = "";
    DWORD p = GetEnvironmentVariableA("LAUNCH_PROGRAM", program, sizeof program);
    DWORD l = GetEnvironmentVariableA("LAUNCH_COMMAND_LINE", line, sizeof line);
    if (p == 0 || p >= sizeof program || l == 0 || l >= sizeof line) return 120;
    GetEnvironmentVariableA("LAUNCH_MISSING", missing, sizeof missing);
    GetEnvironmentVariableA("LAUNCH_MISSING_AS", as, sizeof as);
    HANDLE gone = strcmp(as, "invalid") == 0 ? INVALID_HANDLE_VALUE : NULL;
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = strchr(missing, '0') ? gone : GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = strchr(missing, '1') ? gone : GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = strchr(missing, '2') ? gone : GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    if (!CreateProcessA(program, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child))
        return 121;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 121;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
