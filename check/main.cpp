// The entry of stadiff-check: the options first, then the run. Standard
// output and standard error carry the bytes as written on every platform:
// the same report, CSV, plan view and messages on Windows as elsewhere.
#include "check/message.h"
#include "check/options.h"
#include "check/run.h"
#include "platform/platform.h"

#include <new>

int main(int argc, char** argv) {
    platform::use_binary_standard_streams();
    static check::Options options;
    // The run ends a failed allocation itself; before it starts, the
    // options' own strings may fail to be had, and that is trouble too.
    int status;
    try {
        status = check::parse_options(argc, argv, &options);
    } catch (const std::bad_alloc&) {
        check::complain("command line", "not enough memory");
        return check::trouble;
    }
    if (status >= 0) return status;
    check::run_check(argc, argv, options);
}
