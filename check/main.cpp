// The entry of stadiff-check: the options first, then the run.
#include "check/options.h"
#include "check/run.h"

int main(int argc, char** argv) {
    static check::Options options;
    if (int status = check::parse_options(argc, argv, &options); status >= 0) return status;
    check::run_check(argc, argv, options);
}
