// Fixtures shared by the end-to-end tests of stadiff: coordinate records
// built by columns, the expected report file and console transcript, the
// input modes a run is repeated in, and a runner for the built program.
// Included by the tests in tests/e2e only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "harness/coordinate_records.h"
#include "harness/run_program.h"

namespace e2e {

// ---------------------------------------------------------------------------
// Coordinate files

// Records built by columns, station records and coordinate records (each
// value's text ending in the last column of its field).
using harness::columns;
using harness::coordinate_record;
using harness::Placed;
using harness::station_record;

// The records, each followed by line_end.
inline std::string file_of(const std::vector<std::string>& records, std::string_view line_end = "\r\n") {
    std::string file;
    for (const std::string& r : records) file += r + std::string(line_end);
    return file;
}

struct Station {
    std::string name, e, n, z;  // the texts as they stand in the file
};

// A station record and its coordinate record per station, CR LF line ends.
inline std::string coordinate_file(const std::vector<Station>& stations) {
    std::vector<std::string> records;
    for (const Station& s : stations) {
        records.push_back(station_record(s.name));
        records.push_back(coordinate_record(s.e, s.n, s.z));
    }
    return file_of(records);
}

// ---------------------------------------------------------------------------
// The report file

// A name field of the dialogue: its text padded with blanks to 72 characters.
inline std::string name_field(std::string_view text) {
    std::string field(text);
    field.resize(72, ' ');
    return field;
}

inline std::string station_column(std::string_view name) {
    std::string column(name);
    column.resize(8, ' ');
    return column;
}

// Station lines as the report holds them, from literal 11-character fields.
inline std::string checked_field(std::string_view field) {
    if (field.size() != 11) ADD_FAILURE() << "not an 11-character field: \"" << field << '"';
    return std::string(field);
}

inline std::string full_line(std::string_view name, std::string_view dn, std::string_view de, std::string_view dz) {
    std::string line(" ");
    line.append(station_column(name)).append(" ").append(checked_field(dn)).append(" ").append(checked_field(de));
    return line.append(" ").append(checked_field(dz));
}

inline std::string horizontal_line(std::string_view name, std::string_view dn, std::string_view de) {
    std::string line(" ");
    return line.append(station_column(name)).append(" ").append(checked_field(dn)).append(" ").append(checked_field(de));
}

inline std::string elevation_line(std::string_view name, std::string_view dz) {
    std::string line(" ");
    return line.append(station_column(name)).append(25, ' ').append(checked_field(dz));
}

inline constexpr std::string_view column_heading = "  STATION  N(Y) DIFF.  E(X) DIFF.     Z DIFF.";

// The whole report: the header of the two name fields, then the station lines.
inline std::string report_file(std::string_view first_field, std::string_view second_field,
                               const std::vector<std::string>& lines) {
    std::string report = " FILE " + std::string(first_field) + "\r\n" + " MINUS\r\n" + " FILE " +
                         std::string(second_field) + "\r\n" + "\r\n" + std::string(column_heading) + "\r\n";
    for (const std::string& line : lines) report += line + "\r\n";
    return report;
}

// ---------------------------------------------------------------------------
// The console transcript

inline constexpr std::string_view first_prompt = "INPUT 1ST XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)";
inline constexpr std::string_view second_prompt = "INPUT 2ND XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)";
inline constexpr std::string_view report_prompt = "INPUT OUTPUT FILE NAME";
inline constexpr std::string_view retry_message = "FILE NOT FOUND - TRY AGAIN";
inline constexpr std::string_view blank_name_prompt = "File name missing or blank - please enter file name\r\nUNIT 3? ";

// What the run shows at the console, in order.
enum class Shown { first, second, report, retry };

// Standard output as the console writes it. Every console record of the
// program begins with a blank, its line control: CR LF in front of the rest
// while the console line is open, nothing otherwise. When one connection
// serves both directions (terminal input and output) a console read ends an
// open line first; otherwise the read writes nothing and leaves the line
// open, and the next record ends it.
class Screen {
public:
    explicit Screen(bool one_connection) : one_connection_(one_connection) {}

    // A console record, given without its first blank.
    Screen& record(std::string_view rest) {
        end_open_line();
        bytes_ += rest;
        open_ = true;
        return *this;
    }

    Screen& read() {
        if (one_connection_) end_open_line();
        return *this;
    }

    // Bytes written straight to standard output, leaving the line state alone.
    Screen& write(std::string_view bytes) {
        bytes_ += bytes;
        return *this;
    }

    // What comes before the blank-name prompt when the arguments ran out:
    // an open line is ended, but stays open for the console records.
    Screen& blank_name_line_end() {
        if (open_) bytes_ += "\r\n";
        return *this;
    }
    Screen& blank_name_prompt_ending_the_line() { return blank_name_line_end().write(blank_name_prompt); }

    // The close of a unit connected to the console.
    Screen& close_console_unit() { return end_open_line(); }

    Screen& banner() {
        return record("COMPUTER PROGRAM STADIFF VER. 01-24-01")
            .record("COMPARES TWO .XYZ FILES PRODUCED BY TRAK FOR COOR. DIFFERENCES")
            .record("");
    }

    Screen& shows(const std::vector<Shown>& steps) {
        for (Shown s : steps) {
            switch (s) {
            case Shown::first: record(first_prompt).read(); break;
            case Shown::second: record(second_prompt).read(); break;
            case Shown::report: record(report_prompt).read(); break;
            case Shown::retry: record(retry_message); break;
            }
        }
        return *this;
    }

    Screen& header(std::string_view first_field, std::string_view second_field) {
        return record("FILE " + std::string(first_field))
            .record("MINUS")
            .record("FILE " + std::string(second_field))
            .record("")
            .record(column_heading.substr(1));
    }

    // Report lines as the console shows them: without their first column.
    Screen& lines(const std::vector<std::string>& report_lines) {
        for (const std::string& line : report_lines) record(std::string_view(line).substr(1));
        return *this;
    }

    // Standard output of a run that stops: the stop ends an open line, writes
    // its message, and the end of the run ends the still open line again.
    std::string after_stop() const {
        const std::string end = open_ ? "\r\n" : "";
        return bytes_ + end + "Stop - Program terminated.\r\n" + end;
    }

    // Standard output of a run ended by a failure report.
    std::string after_failure() const { return bytes_ + (open_ ? "\r\n" : ""); }

    // The bytes so far, for a run stopped from outside.
    const std::string& so_far() const { return bytes_; }

private:
    Screen& end_open_line() {
        if (open_) bytes_ += "\r\n";
        open_ = false;
        return *this;
    }

    bool one_connection_;
    bool open_ = false;
    std::string bytes_;
};

// ---------------------------------------------------------------------------
// Failure reports

inline std::string failure_report(std::string_view number, std::string_view statement, std::string_view message) {
    return "\r\nrun-time error " + std::string(number) + ": " + std::string(statement) + "\r\n- " +
           std::string(message) + "\r\n";
}

inline const std::string end_of_input_report = "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

// ---------------------------------------------------------------------------
// Running the program

struct Mode {
    harness::Input in;
    harness::Output out;
    const char* name;
};

inline constexpr Mode file_mode{harness::Input::file, harness::Output::file, "file input"};
inline constexpr Mode pipe_mode{harness::Input::pipe, harness::Output::pipe, "pipe input"};
inline constexpr Mode terminal_mode{harness::Input::terminal, harness::Output::terminal, "terminal"};
inline constexpr Mode terminal_in_file_out{harness::Input::terminal, harness::Output::file,
                                           "terminal input, file output"};
inline constexpr Mode file_in_terminal_out{harness::Input::file, harness::Output::terminal,
                                           "file input, terminal output"};

// Under an emulator (STADIFF_COMMAND names the program, for example the
// Windows build under wine) there is no terminal, no other user and no Linux
// device to test with.
inline bool under_emulator() {
    const char* command = std::getenv("STADIFF_COMMAND");
    return command != nullptr && *command != '\0';
}

#define SKIP_UNDER_EMULATOR(why) \
    if (::e2e::under_emulator()) GTEST_SKIP() << "not under an emulator: " << (why)

// The modes a test runs in, less the terminal ones under an emulator.
inline std::vector<Mode> modes(std::initializer_list<Mode> wanted) {
    std::vector<Mode> kept;
    for (const Mode& m : wanted) {
        if (!under_emulator() || (m.in != harness::Input::terminal && m.out != harness::Output::terminal)) {
            kept.push_back(m);
        }
    }
    return kept;
}

// Redirected input and a terminal: the console reads behave differently.
inline const std::vector<Mode> console_modes = modes({file_mode, pipe_mode, terminal_mode});
inline const std::vector<Mode> redirected_modes = modes({file_mode, pipe_mode});
inline const std::vector<Mode> every_mode =
    modes({file_mode, pipe_mode, terminal_mode, terminal_in_file_out, file_in_terminal_out});

inline bool one_connection(const Mode& m) {
    return m.in == harness::Input::terminal && m.out == harness::Output::terminal;
}

inline bool typed_at_terminal(const Mode& m) { return m.in == harness::Input::terminal; }

inline harness::Invocation invocation(const Mode& mode, const harness::TempDir& dir, std::string typed,
                                      std::vector<std::string> args = {}) {
    harness::Invocation inv;
    inv.input = mode.in;
    inv.output = mode.out;
    inv.cwd = dir.path();
    inv.args = std::move(args);
    // On a terminal two Ctrl-D follow the typed lines: the end of input a
    // test expects, and an end to any read it does not expect.
    inv.stdin_bytes = typed_at_terminal(mode) ? typed + "\x04\x04" : typed;
    return inv;
}

inline harness::Result run_stadiff(const Mode& mode, const harness::TempDir& dir, std::string typed,
                                   std::vector<std::string> args = {}) {
    return harness::run(invocation(mode, dir, std::move(typed), std::move(args)));
}

inline void expect_outcome(const harness::Result& r, const std::string& out, const std::string& err, int status) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.exit_code, status);
}

// The names in the folder, sorted: the files a run left behind.
inline std::vector<std::string> listing(const harness::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// The sample pair of coordinate files used by the dialogue tests

// STA1 in both files, with dN 0.0123, dE -0.0456 and dZ 0.001.
inline void write_sample_files(const harness::TempDir& dir) {
    dir.write("A.XYZ", coordinate_file({{"STA1", "5000.0000", "3000.0123", "100.0010"}}));
    dir.write("B.XYZ", coordinate_file({{"STA1", "5000.0456", "3000.0000", "100.0000"}}));
}

inline const std::string sample_line = " STA1           .0123      -.0456       .0010";
inline const std::string field_a = name_field("A.XYZ");
inline const std::string field_b = name_field("B.XYZ");
inline const std::string sample_report = report_file(field_a, field_b, {sample_line});

// Runs A.XYZ against B.XYZ into the report R to the stop, and checks the
// console and the report for these station lines.
inline void expect_report(const Mode& mode, const harness::TempDir& dir, const std::vector<std::string>& lines) {
    std::filesystem::remove(dir.path("R"));
    const harness::Result r = run_stadiff(mode, dir, "A\nB\nR\n");
    Screen s(one_connection(mode));
    s.banner().shows({Shown::first, Shown::second, Shown::report}).header(field_a, field_b).lines(lines);
    expect_outcome(r, s.after_stop(), "", 0);
    EXPECT_EQ(dir.read("R"), report_file(field_a, field_b, lines));
}

}  // namespace e2e
