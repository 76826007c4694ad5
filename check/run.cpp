// The run. The record layer reports a failure that ends it (a read of a
// coordinate file that fails, a step back on the console, no memory) through
// the reporter installed here, in this program's own form and with status 2.
#include "check/run.h"

#include "check/analysis/analysis.h"
#include "check/analysis/parameters.h"
#include "check/csv.h"
#include "check/findings.h"
#include "check/ledger.h"
#include "check/load.h"
#include "check/message.h"
#include "check/output_file.h"
#include "check/point_input.h"
#include "check/progress.h"
#include "check/report.h"
#include "check/skipped_lines.h"
#include "check/text_out.h"
#include "check/transformed.h"
#include "check/plan/dxf.h"
#include "check/plan/svg.h"
#include "comparison/layouts.h"
#include "platform/platform.h"
#include "records/program.h"
#include "records/units.h"

#include <memory>
#include <string>

namespace check {
namespace {

using records::Status;

const Options* options = nullptr;
bool started = false;  // the start-up is over and the run has begun
std::string reading;   // the file being read, for the reporter's message
InputFiles inputs;     // the files read, which no output replaces

// The longest name an open takes.
constexpr std::size_t longest_name = 259;

std::string_view message_of(Status code) {
    for (const records::CauseInfo& c : records::cause_table) {
        if (c.letter == 'F' && c.code == code) return c.message;
    }
    return "cannot be opened";
}

[[noreturn]] void end(int status) {
    progress().clear();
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

// A regular file opened under a name not like a coordinate file's: a
// device (CON, a FIFO) is read by the record layer as a coordinate file.
bool is_point_file(const std::string& opened) {
    if (named_like_coordinate_file(opened)) return false;
    platform::Target target;
    int reason = 0;
    return platform::look_at_target(opened, &target, &reason) && target.kind == platform::Target::Kind::regular;
}

// A point file is opened as a coordinate file is, for the same names and
// messages, and then read by the point-file reader. A file without one
// complete station (an empty file, a plan view named .XYZ) is no input:
// nothing compared against it can pass.
std::unique_ptr<StationTable> read_coordinate_file(std::int32_t unit, const std::string& name,
                                                   std::string* opened, ElevationsMissing* elevations,
                                                   PointInput* points) {
    reading = name;
    progress().stage("reading " + name);
    auto table = std::make_unique<StationTable>();
    *opened = open_coordinate_file(unit, name);
    records::FileIdentity id;
    if (records::unit_identity(unit, &id)) inputs.push_back({id.volume, id.index});
    reading = *opened;
    if (is_point_file(*opened)) {
        records::close_unit(unit);
        const FileOptions& f = options->files;
        PointReading how{f.columns, f.skip_bad_lines, options->negative_elevations};
        PointsRead r = read_points(*opened, how, *table, elevations, points);
        if (r == PointsRead::no_memory) records::fail_run(records::Cause::no_memory);
        if (r == PointsRead::trouble) end(trouble);
    } else if (!load(unit, options->negative_elevations, *table, elevations)) {
        records::fail_run(records::Cause::no_memory);
    }
    reading.clear();
    if (table->count() == 0) {
        complain(*opened, "no station records");
        end(trouble);
    }
    return table;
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

// The report goes to standard output only when no other output does.
bool an_output_on_standard_output(const Options& o) {
    for (const std::string* output : {&o.csv, &o.svg, &o.files.dxf, &o.files.transformed, &o.files.parameters}) {
        if (*output == "-") return true;
    }
    return false;
}

// A transformed file is meant to be read as an input: it is not warned of.
template <typename Write>
void write_output(const std::string& target, Write write, bool warn = true) {
    if (target.empty()) return;
    OutputFile file(inputs);
    if (!file.open(target)) end(trouble);
    if (!write(file.stream())) end(trouble);
    if (!file.commit()) end(trouble);
    if (warn && target != "-") warn_if_taken_for_input(target);
}

// FIRST, as read, for the transformed file.
TransformedInput transformed_input(const std::string& name, const StationTable& table, const PointInput& points) {
    return {name, !is_point_file(name), &table, &points.descriptions,
            options->negative_elevations};
}

// The names of SECOND's stations that the fit used or left out.
std::vector<std::string> fit_stations(const Ledger& ledger, FitRole role) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ledger.size(); ++i) {
        if (ledger[i].role == role) names.emplace_back(shown_name(ledger.second(ledger[i])));
    }
    return names;
}

// OUT must be neither IN (the last input read) nor the parameter file: said
// in these words before the output's own refusal, which also guards both.
void refuse_apply_output(const std::string& out, const std::string& fit_file) {
    platform::Target fit, target;
    int reason = 0;
    bool fit_known = platform::look_at_target(fit_file, &fit, &reason) && fit.kind != platform::Target::Kind::absent;
    bool in_known = !inputs.empty();
    if (fit_known) inputs.push_back(fit.id);
    if (out == "-" || !platform::look_at_target(out, &target, &reason)) return;  // the output says why
    if (target.kind == platform::Target::Kind::absent) return;
    if (in_known && target.id == inputs.front()) {
        complain(out, "is IN, the file --apply reads; not replaced");
        end(trouble);
    }
    if (fit_known && target.id == fit.id) {
        complain(out, "is the parameter file --apply reads; not replaced");
        end(trouble);
    }
}

// --apply: IN read as FIRST is, moved by the saved fit, written to OUT.
[[noreturn]] void apply_saved_fit() {
    const Options& o = *options;
    std::string text, why;
    SavedFit fit;
    if (!read_whole_file(o.files.apply, &text)) end(trouble);
    if (!read_parameters(text, &fit, &why)) {
        complain(o.files.apply, why);
        end(trouble);
    }
    std::string in_name;
    ElevationsMissing elevations;
    PointInput points;
    std::unique_ptr<StationTable> in =
        read_coordinate_file(comparison::first_file_unit, o.first, &in_name, &elevations, &points);
    refuse_apply_output(o.second, o.files.apply);
    TransformedInput source = transformed_input(in_name, *in, points);
    write_output(o.second, [&](std::FILE* f) { return write_transformed(f, o.second, source, fit.transform); }, false);
    end(within_tolerance);
}

void check_files() {
    started = true;
    const Options& o = *options;
    if (!o.files.apply.empty()) apply_saved_fit();
    std::string first_name, second_name;
    ElevationsMissing first_elevations, second_elevations;
    PointInput first_points, second_points;
    std::unique_ptr<StationTable> first =
        read_coordinate_file(comparison::first_file_unit, o.first, &first_name, &first_elevations, &first_points);
    std::unique_ptr<StationTable> second =
        read_coordinate_file(comparison::second_file_unit, o.second, &second_name, &second_elevations, &second_points);
    for (const std::string* output :
         {&o.csv, &o.svg, &o.files.report, &o.files.transformed, &o.files.parameters, &o.files.dxf}) {
        if (!may_replace(*output, inputs)) end(trouble);
    }

    progress().stage(o.analysis.fit ? "fitting" : "matching");
    std::vector<Entry> by_name = matches_by_name(*first, *second);
    Analysis analysis;
    if (analyse(*first, *second, by_name, o, &analysis) == Analysed::trouble) end(trouble);
    progress().stage("comparing");
    Ledger ledger(*first, *second);
    ledger.build(by_name, analysis, o);
    std::vector<Entry>().swap(by_name);
    Findings findings = tally(ledger, o);
    progress().stage("writing");
    Inputs in{first_name,       second_name,       ledger, findings, analysis, o, first_elevations, second_elevations,
              &first_points.descriptions, &second_points.descriptions};
    PlanView plan(in, findings);
    if (!o.svg.empty()) plan.lay_out();
    write_output(o.csv, [&](std::FILE* f) { return write_csv(f, in), true; });
    write_output(o.svg, [&](std::FILE* f) { return plan.write(f), true; });
    write_output(o.files.dxf, [&](std::FILE* f) { return write_dxf(f, in), true; });
    if (analysis.fit) {
        TransformedInput source = transformed_input(first_name, *first, first_points);
        const Transform& t = analysis.fit->fit.transform;
        write_output(o.files.transformed, [&](std::FILE* f) { return write_transformed(f, o.files.transformed, source, t); },
                     false);
        FitToSave saved{&*analysis.fit, first_name, second_name, fit_stations(ledger, FitRole::used),
                        fit_stations(ledger, FitRole::left_out)};
        write_output(o.files.parameters, [&](std::FILE* f) { return write_parameters(f, saved), true; });
    }
    auto report = [&](std::FILE* f) {
        write_report(f, in);
        write_skipped_lines(f, first_points.skipped, second_points.skipped, o.list);
    };
    if (!o.files.report.empty()) {
        write_output(o.files.report, [&](std::FILE* f) { return report(f), true; });
    } else if (!an_output_on_standard_output(o)) {
        std::FILE* out = platform::standard_output_stream();
        report(out);
        platform::WriteOutcome w = platform::flush_stream(out);
        if (w.error != platform::WriteError::none) {
            complain("standard output", "cannot write: " + platform::reason_text(w.reason));
            end(trouble);
        }
    }
    // Nothing compared passes nothing; a significant station, or one a fit
    // leaves with nothing to test, does not pass.
    bool passed = findings.beyond.empty() && findings.significant.empty() && findings.unchecked.empty() &&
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
