// Fuzzes the compiled write statements, which run a layout's record plan,
// against the statement that walks the layout. The input makes lines: a
// byte for the layout, a byte for the name (or the length of a name taken
// from the input) and up to seven doubles, eight bytes each, the last of
// them short of bytes zero; with the high bit of the layout byte set the
// doubles are scaled among the values a field shows. The lines go to the
// report file and to the console, once by each statement and once more by
// the compiled statement that writes a line to both; files and console
// bytes must be the same.
#include "planned_lines.h"
#include "records/connection.h"
#include "records/program.h"
#include "records/units.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void must(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz target: %s\n", what);
        std::abort();
    }
}

std::string temp(const char* what) {
    return "/tmp/stadiff-fuzz-" + std::string(what) + "-" + std::to_string(getpid());
}

std::string read_fd(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

std::vector<planned_lines::Line> lines_of(const std::uint8_t* data, std::size_t size) {
    static const char* const names[] = {"STA1    ", "P0001234", "AB", "LONGNAME1234", "0DOUBLE ", "1PAGE   ",
                                        "+OVER   ", "XOTHER  ", ""};
    std::vector<planned_lines::Line> lines;
    std::size_t at = 0;
    auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    while (at < size && lines.size() < 200) {
        const std::uint8_t kind = byte();
        planned_lines::Line l{kind % planned_lines::line_kinds, "", {}};
        const std::uint8_t name = byte();
        if (name < 128) {
            l.name = names[name % std::size(names)];
        } else {
            const std::size_t n = std::min<std::size_t>(name % 16, size - std::min(at, size));
            l.name.assign(reinterpret_cast<const char*>(data) + at, n);
            at += n;
        }
        for (double& v : l.values) {
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = bits << 8 | byte();
            v = kind >= 128 ? std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 64) - 62)
                            : std::bit_cast<double>(bits);
            if (bits % 3 == 0) v = -v;
        }
        lines.push_back(l);
    }
    return lines;
}

// The lines written one way: the report and the console.
std::pair<std::string, std::string> run(const std::vector<planned_lines::Line>& lines, planned_lines::By by) {
    const std::string report = temp(by == planned_lines::By::walk ? "walked" : "planned");
    std::remove(report.c_str());
    must(ftruncate(1, 0) == 0 && lseek(1, 0, SEEK_SET) == 0, "cannot empty the console's file");
    records::set_up_record_layer();
    must(records::open_unit(3, report, "UNKNOWN", true) == records::done, "cannot open the report");
    for (const planned_lines::Line& l : lines) {
        planned_lines::write_line(3, l, by);
        if (by != planned_lines::By::plan_to_both) planned_lines::write_line(records::console_unit, l, by);
    }
    records::close_unit(3);
    int fd = ::open(report.c_str(), O_RDONLY);
    must(fd >= 0, "cannot read the report");
    std::string text = read_fd(fd);
    ::close(fd);
    std::remove(report.c_str());
    return {text, read_fd(1)};
}

}  // namespace

// Standard output is a file of its own, read back after each run; the
// editing runs under the program's floating-point traps.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string console = temp("console");
    int fd = ::open(console.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    must(fd >= 0 && dup2(fd, 1) == 1, "cannot send standard output to a file");
    ::close(fd);
    std::remove(console.c_str());
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<planned_lines::Line> lines = lines_of(data, size);
    const auto walked = run(lines, planned_lines::By::walk);
    for (planned_lines::By by : {planned_lines::By::plan, planned_lines::By::plan_to_both}) {
        const auto planned = run(lines, by);
        must(walked.first == planned.first, "the report differs");
        must(walked.second == planned.second, "the console differs");
    }
    return 0;
}
