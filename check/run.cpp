// The run. The record layer reports a failure that ends it (a read of a
// coordinate file that fails, a step back on the console, no memory) through
// the reporter installed here, in this program's own form and with status 2.
#include "check/run.h"

#include "check/analysis/analysis.h"
#include "check/csv.h"
#include "check/findings.h"
#include "check/load.h"
#include "check/message.h"
#include "check/output_file.h"
#include "check/report.h"
#include "check/plan/svg.h"
#include "comparison/layouts.h"
#include "platform/platform.h"
#include "records/program.h"
#include "records/units.h"

#include <memory>
#include <new>
#include <string>

namespace check {
namespace {

using records::Status;

const Options* options = nullptr;
bool started = false;  // the start-up is over and the run has begun
std::string reading;   // the file being read, for the reporter's message
InputFiles inputs;     // the coordinate files, which no output replaces

// The longest name an open takes.
constexpr std::size_t longest_name = 259;

std::string_view message_of(Status code) {
    for (const records::CauseInfo& c : records::cause_table) {
        if (c.letter == 'F' && c.code == code) return c.message;
    }
    return "cannot be opened";
}

[[noreturn]] void end(int status) {
    std::fflush(platform::standard_output_stream());
    records::end_run(status);
}

// Also the report of a failed start-up, before any output exists.
// A read that the platform failed names the platform's reason.
int report_trouble(std::string_view, std::string_view message, std::string_view reason) {
    OutputFile::discard_unfinished();
    if (started) std::fflush(platform::standard_output_stream());
    std::string_view stage = started ? "comparison" : "start-up";
    std::string_view name = reading.empty() ? stage : std::string_view(reading);
    if (reason.empty()) {
        complain(name, message);
    } else {
        complain(name, std::string(message).append(": ").append(reason));
    }
    return trouble;
}

Status open_as(std::int32_t unit, const std::string& name) {
    return records::open_unit(unit, name, "OLD", true);
}

// Why the name could not be opened: a folder in plain words.
std::string why_not_opened(const std::string& name, Status s) {
    return platform::is_folder(name) ? std::string("is a folder") : std::string(message_of(s));
}

// Connects the unit to the file of the name, or of the name with .XYZ added
// when no file has the name (none, or a folder); returns the name opened,
// or ends the run.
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
    const Status not_found = records::failure_code(records::Cause::file_not_found);
    bool folder = platform::is_folder(name);
    std::string completed = name + ".XYZ";
    if ((s == not_found || folder) && completed.size() <= longest_name) {
        Status t = open_as(unit, completed);
        if (t == 0) return completed;
        if (t != not_found) {
            complain(completed, why_not_opened(completed, t));
            end(trouble);
        }
        complain(name, folder ? "is a folder" : "file not found, nor " + completed);
        end(trouble);
    }
    complain(name, why_not_opened(name, s));
    end(trouble);
}

// A file without one complete station is no coordinate file (an empty
// file, a CSV, a plan view): nothing compared against it can pass.
std::unique_ptr<StationTable> read_coordinate_file(std::int32_t unit, const std::string& name,
                                                   std::string* opened, ElevationsMissing* elevations) {
    std::unique_ptr<StationTable> table(new (std::nothrow) StationTable);
    reading = name;
    if (table == nullptr) records::fail_run(records::Cause::no_memory);
    *opened = open_coordinate_file(unit, name);
    records::FileIdentity id;
    if (records::unit_identity(unit, &id)) inputs.push_back({id.volume, id.index});
    reading = *opened;
    if (!load(unit, options->negative_elevations, *table, elevations)) records::fail_run(records::Cause::no_memory);
    reading.clear();
    if (table->count() == 0) {
        complain(*opened, "no station records");
        end(trouble);
    }
    return table;
}

bool named_like_coordinate_file(const std::string& name) {
    std::size_t cut = name.find_last_of(platform::folder_separators);
    std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    if (leaf.size() < 4) return false;
    std::string end = leaf.substr(leaf.size() - 4);
    for (char& c : end) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return end == ".XYZ";
}

// A later run would read the output in place of a coordinate file when it
// is named like one, or when it is NAME beside NAME.XYZ: given NAME, a run
// opens NAME and tries NAME.XYZ only when NAME is no file.
void warn_if_taken_for_input(const std::string& output) {
    if (named_like_coordinate_file(output)) {
        complain(output, "warning: named like a coordinate file; a later run may read it as one");
    } else if (platform::exists(output + ".XYZ")) {
        complain(output, "warning: a later run naming " + output + " reads this file in place of " + output + ".XYZ");
    }
}

template <typename Write>
void write_output(const std::string& target, Write write) {
    if (target.empty()) return;
    OutputFile file(inputs);
    if (!file.open(target)) end(trouble);
    write(file.stream());
    if (!file.commit()) end(trouble);
    if (target != "-") warn_if_taken_for_input(target);
}

void check_files() {
    started = true;
    const Options& o = *options;
    std::string first_name, second_name;
    ElevationsMissing first_elevations, second_elevations;
    std::unique_ptr<StationTable> first =
        read_coordinate_file(comparison::first_file_unit, o.first, &first_name, &first_elevations);
    std::unique_ptr<StationTable> second =
        read_coordinate_file(comparison::second_file_unit, o.second, &second_name, &second_elevations);
    if (!may_replace(o.csv, inputs) || !may_replace(o.svg, inputs)) end(trouble);

    Analysis analysis;
    Analysed analysed = analyse(*first, *second, o, &analysis);
    if (analysed == Analysed::no_memory) records::fail_run(records::Cause::no_memory);
    if (analysed == Analysed::trouble) end(trouble);
    Findings findings;
    auto judged = [&](std::size_t i, const Pair& p) { judge(o, i, p, &analysis); };
    if (!find(*analysis.working, *second, o.tolerances, &findings, judged)) {
        records::fail_run(records::Cause::no_memory);
    }
    finish_judging(&analysis);
    Inputs in{first_name,       second_name,       *analysis.working,    *second,   o.tolerances,
              first_elevations, second_elevations, o.negative_elevations, &analysis, &o.analysis};
    PlanView plan(in, findings);
    if (!o.svg.empty() && !plan.lay_out()) records::fail_run(records::Cause::no_memory);
    write_output(o.csv, [&](std::FILE* f) { write_csv(f, in); });
    write_output(o.svg, [&](std::FILE* f) { plan.write(f); });
    if (o.csv != "-" && o.svg != "-") {
        std::FILE* out = platform::standard_output_stream();
        write_report(out, in, findings, o.list);
        platform::WriteOutcome w = platform::flush_stream(out);
        if (w.error != platform::WriteError::none) {
            complain("standard output", "cannot write: " + platform::reason_text(w.reason));
            end(trouble);
        }
    }
    // Nothing compared passes nothing; a significant station, or one a fit
    // leaves with nothing to test, does not pass.
    bool passed = findings.beyond.empty() && analysis.significant.empty() && analysis.unchecked.empty() &&
                  findings.counts.compared > 0;
    end(passed ? within_tolerance : beyond_tolerance);
}

}  // namespace

void run_check(int argc, char** argv, const Options& o) {
    options = &o;
    platform::remove_temporary_on_termination();
    records::set_failure_reporter(report_trouble);
    records::run_program(argc, argv, check_files);
}

}  // namespace check
