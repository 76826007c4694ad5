// Starts a program with a command line given exactly, for the Windows tests
// of the command line's splitting: wine would build its own command line
// from the Linux arguments. The program and the line come from the
// environment (LAUNCH_PROGRAM, LAUNCH_COMMAND_LINE); the child inherits the
// standard handles, and its exit status becomes this program's.
#include <windows.h>

int main() {
    static char program[32768], line[32768];
    DWORD p = GetEnvironmentVariableA("LAUNCH_PROGRAM", program, sizeof program);
    DWORD l = GetEnvironmentVariableA("LAUNCH_COMMAND_LINE", line, sizeof line);
    if (p == 0 || p >= sizeof program || l == 0 || l >= sizeof line) return 120;
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    if (!CreateProcessA(program, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child))
        return 121;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 121;
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
