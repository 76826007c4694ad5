// Standard streams that are closed when the program starts. Each behaves as
// the null device would, and no file the program opens may take its place:
// a coordinate file opened on descriptor 2 would receive the failure report.
#include "stadiff_e2e.h"

namespace e2e {
namespace {

TEST(ClosedStreams, AClosedStreamIsTheNullDeviceAndNoFileTakesItsPlace) {
    // An emulator would lose its own descriptors; the Windows program's
    // missing standard handles are tried by the Windows test script.
    SKIP_UNDER_EMULATOR("closes the emulator's standard descriptors");
    const std::string old_report = "an old report\r\n";
    Screen to_first(false), to_report(false), whole(false);
    to_first.banner().shows({Shown::first});
    to_report.banner().shows({Shown::first, Shown::second, Shown::report});
    whole.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines({sample_line});
    struct Case {
        const char* redirection;
        const char* typed;
        std::string out, err;
        int status;
        std::string report;
    } cases[] = {
        // No input: its end at the first prompt.
        {"0<&-", "A\nB\nR.TXT\n", to_first.after_failure(), end_of_input_report, 1, old_report},
        // No output: the run and its report as usual.
        {"1>&-", "A\nB\nR.TXT\n", "", "", 0, sample_report},
        // No standard error: the end of input at the report prompt keeps its
        // status, and its report is lost.
        {"2>&-", "A\nB\n", to_report.after_failure(), "", 1, old_report},
        {"2>&-", "A\nB\nR.TXT\n", whole.after_stop(), "", 0, sample_report},
        {"0<&- 1>&- 2>&-", "A\nB\nR.TXT\n", "", "", 1, old_report},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.redirection) + " with input " + c.typed);
        harness::TempDir dir;
        write_sample_files(dir);
        dir.write("R.TXT", old_report);
        const std::string a = dir.read("A.XYZ"), b = dir.read("B.XYZ");
        harness::Invocation call = invocation(file_mode, dir, c.typed);
        call.program = "/bin/sh";
        call.args = {"-c", std::string("exec \"$0\" ") + c.redirection, harness::program_under_test()};
        harness::Result r = harness::run(call);
        expect_outcome(r, c.out, c.err, c.status);
        EXPECT_EQ(dir.read("A.XYZ"), a);
        EXPECT_EQ(dir.read("B.XYZ"), b);
        EXPECT_EQ(dir.read("R.TXT"), c.report);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"A.XYZ", "B.XYZ", "R.TXT"}));
    }
}

}  // namespace
}  // namespace e2e
