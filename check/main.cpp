// The entry of stadiff-check: the options first, then the run. Standard
// output and standard error carry the bytes as written on every platform:
// the same report, CSV, plan view and messages on Windows as elsewhere.
#include "check/options.h"
#include "check/run.h"

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    static check::Options options;
    if (int status = check::parse_options(argc, argv, &options); status >= 0) return status;
    check::run_check(argc, argv, options);
}
