// The run. The record layer reports a failure that ends it (a read that
// fails twice at one place, a step back on the console, no memory) through
// the reporter installed here, in this program's own form and with status 2.
#include "check/run.h"

#include "check/analysis.h"
#include "check/csv.h"
#include "check/findings.h"
#include "check/message.h"
#include "check/output_file.h"
#include "check/report.h"
#include "check/svg.h"
#include "comparison/stations.h"
#include "records/program.h"
#include "records/units.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace check {
namespace {

using records::Status;

const Options* options = nullptr;
std::string reading;  // the file being read, for the reporter's message

// The longest name an open takes.
constexpr std::size_t longest_name = 259;

std::string_view message_of(Status code) {
    for (const records::CauseInfo& c : records::cause_table) {
        if (c.letter == 'F' && c.code == code) return c.message;
    }
    return "cannot be opened";
}

[[noreturn]] void end(int status) {
    std::fflush(stdout);
    records::end_run(status);
}

int report_trouble(std::string_view, std::string_view message) {
    OutputFile::discard_unfinished();
    std::fflush(stdout);
    complain(reading.empty() ? std::string_view("comparison") : std::string_view(reading), message);
    return trouble;
}

Status open_as(std::int32_t unit, const std::string& name) {
    return records::open_unit(unit, name, "OLD", true);
}

// Connects the unit to the file of the name, or of the name with .XYZ added
// when only that exists; returns the name opened, or ends the run.
std::string open_coordinate_file(std::int32_t unit, const std::string& name) {
    if (name.find_first_not_of(' ') == std::string::npos) {
        complain(std::string("'").append(name).append("'"), "empty file name");
        end(trouble);
    }
    if (name.size() > longest_name) {
        complain(name, "file name longer than 259 characters");
        end(trouble);
    }
    Status s = open_as(unit, name);
    if (s == 0) return name;
    std::string completed = name + ".XYZ";
    if (s == records::failure_code(records::Cause::file_not_found) && completed.size() <= longest_name) {
        Status t = open_as(unit, completed);
        if (t == 0) return completed;
        if (t != s) {
            complain(completed, message_of(t));
            end(trouble);
        }
        complain(name, "file not found, nor " + completed);
        end(trouble);
    }
    complain(name, message_of(s));
    end(trouble);
}

std::unique_ptr<StationTable> read_coordinate_file(std::int32_t unit, const std::string& name,
                                                   std::string* opened) {
    std::unique_ptr<StationTable> table(new (std::nothrow) StationTable);
    reading = name;
    if (table == nullptr) records::fail_run(records::Cause::no_memory);
    *opened = open_coordinate_file(unit, name);
    reading = *opened;
    comparison::load_stations(unit, *table);
    reading.clear();
    return table;
}

// An output must not replace one of the files it was made from.
void refuse_input_as_output(const std::string& output, const std::string& first, const std::string& second) {
    if (output.empty() || output == "-") return;
    std::error_code ec;
    for (const std::string& input : {first, second}) {
        if (std::filesystem::equivalent(output, input, ec)) {
            complain(output, "is one of the coordinate files; not replaced");
            end(trouble);
        }
    }
}

template <typename Write>
void write_output(const std::string& target, Write write) {
    if (target.empty()) return;
    OutputFile file;
    if (!file.open(target)) end(trouble);
    write(file.stream());
    if (!file.commit()) end(trouble);
}

void check_files() {
    const Options& o = *options;
    std::string first_name, second_name;
    std::unique_ptr<StationTable> first = read_coordinate_file(1, o.first, &first_name);
    std::unique_ptr<StationTable> second = read_coordinate_file(2, o.second, &second_name);
    refuse_input_as_output(o.csv, first_name, second_name);
    refuse_input_as_output(o.svg, first_name, second_name);

    Analysis analysis;
    Analysed analysed = analyse(*first, *second, o, &analysis);
    if (analysed == Analysed::no_memory) records::fail_run(records::Cause::no_memory);
    if (analysed == Analysed::trouble) end(trouble);
    Findings findings;
    if (!find(*analysis.working, *second, o.tolerances, &findings)) records::fail_run(records::Cause::no_memory);
    Inputs in{first_name, second_name, *analysis.working, *second, o.tolerances, &analysis, &o.analysis};
    write_output(o.csv, [&](std::FILE* f) { write_csv(f, in); });
    write_output(o.svg, [&](std::FILE* f) { write_svg(f, in, findings); });
    if (o.csv != "-" && o.svg != "-") {
        write_report(stdout, in, findings, o.list);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            complain("standard output", std::string("cannot write: ") + std::strerror(errno));
            end(trouble);
        }
    }
    end(findings.beyond.empty() && analysis.significant.empty() ? within_tolerance : beyond_tolerance);
}

}  // namespace

void run_check(int argc, char** argv, const Options& o) {
    options = &o;
    records::set_failure_reporter(report_trouble);
    records::run_program(argc, argv, check_files);
}

}  // namespace check
