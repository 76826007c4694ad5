// Fuzzes a whole comparison of two arbitrary coordinate files, in process
// and without the dialogue: every line of the report must have the fixed
// columns of its kind (full, horizontal or elevation line).
#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "records/connection.h"
#include "records/output.h"
#include "records/program.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A failed check aborts, which the fuzzer records as a crash on the current input. The line is a
// view without a closing zero, so its length is passed to the format.
void check(bool ok, const char* what, std::string_view line) {
    if (!ok) {
        std::fprintf(stderr, "bad report line (%s): [%.*s]\n", what, static_cast<int>(line.size()), line.data());
        std::abort();
    }
}

// An F11.4 field: blanks, an optional minus, digits, a point and 4 digits;
// or 11 asterisks.
bool real_field(std::string_view f) {
    if (f == "***********") return true;
    std::size_t i = f.find_first_not_of(' ');
    if (i == std::string_view::npos) return false;
    // The digit loop after this may match nothing, so a value below one can start at its point, as
    // in "-.5000".
    if (f[i] == '-') ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    // Exactly the point and four more characters must remain. For "      .0000" i is 6, and 6 + 5
    // is the size, 11. The size is compared first, so f[i] is never read past the end.
    if (i + 5 != f.size() || f[i] != '.') return false;
    for (++i; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9') return false;
    }
    return true;
}

void check_line(std::string_view line) {
    // This has to come first: the fixed offsets used below need at least 33 characters, and
    // offsets from 33 on are read only when there are 45.
    check(line.size() == 45 || line.size() == 33, "length", line);
    check(line[0] == ' ' && line[9] == ' ', "blank columns 1 and 10", line);
    // Offsets 9 to 33 cover both horizontal fields and the blanks around them (1 + 11 + 1 + 11 + 1
    // = 25).
    bool elevation_line = line.size() == 45 && line.substr(9, 25) == std::string(25, ' ');
    if (elevation_line) {
        check(real_field(line.substr(34, 11)), "Z field", line);
        return;
    }
    check(real_field(line.substr(10, 11)) && line[21] == ' ' && real_field(line.substr(22, 11)),
          "N and E fields", line);
    if (line.size() == 45) check(line[33] == ' ' && real_field(line.substr(34, 11)), "Z field", line);
}

// The process number keeps fuzzers running side by side from sharing files.
std::string temp(const char* what) {
    return "/tmp/stadiff-fuzz-" + std::string(what) + "-" + std::to_string(getpid());
}

void must(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz target: %s\n", what);
        std::abort();
    }
}

void write_file(const std::string& name, std::string_view bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    // Buffered bytes may fail to reach the file until it is closed, so the result of fclose counts
    // too.
    must(f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0,
         "cannot write an input file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The console copy of the lines is not looked at.
    int null = ::open("/dev/null", O_WRONLY);
    must(null >= 0 && dup2(null, 1) == 1, "cannot send standard output to the null device");
    // From here on such an operation raises a signal instead of quietly giving an infinity or a
    // not-a-number.
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\0');
    // Without a zero byte split is npos, so the first file takes the whole input and the second is
    // empty. Later zero bytes stay in the second file.
    std::string_view first = input.substr(0, split), second;
    if (split != std::string_view::npos) second = input.substr(split + 1);

    std::string a = temp("a"), b = temp("b"), report = temp("r");
    write_file(a, first);
    write_file(b, second);
    std::remove(report.c_str());
    records::set_up_record_layer();
    if (records::open_unit(comparison::first_file_unit, a, "OLD", true) != records::done ||
        records::open_unit(comparison::second_file_unit, b, "OLD", true) != records::done ||
        records::open_unit(comparison::report_unit, report, "UNKNOWN", true) != records::done) {
        std::abort();
    }

    static comparison::StationTable* table = nullptr;
    // The table of the previous input is freed here; on the first call the pointer is null and
    // delete does nothing.
    delete table;
    table = new comparison::StationTable;
    comparison::first_file_pass(*table);
    comparison::second_file_pass(*table);
    records::close_unit(comparison::second_file_unit);
    // The report is closed before it is opened again by name and read.
    records::close_unit(comparison::report_unit);

    FILE* f = std::fopen(report.c_str(), "rb");
    must(f != nullptr, "cannot read the report");
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    for (const std::string& name : {a, b, report}) std::remove(name.c_str());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        // An unfinished last line fails here, before end is used as an offset. An empty report
        // skips the loop and passes.
        check(end != std::string::npos, "no CR LF", std::string_view(text).substr(at));
        check_line(std::string_view(text).substr(at, end - at));
        at = end + 2;
    }
    return 0;
}
