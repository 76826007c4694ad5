// The comparison run: the banner, the three names with their retries, the
// report header, the two passes, the closes and the stop.
#include "comparison/run.h"

#include "comparison/layouts.h"
#include "comparison/stations.h"
#include "records/input.h"
#include "records/output.h"
#include "records/program.h"

#include <cstring>
#include <string_view>

namespace comparison {
namespace {

using records::console_unit;
using records::Item;
using records::program_layout;

constexpr records::Layout banner = program_layout(
    "(' COMPUTER PROGRAM STADIFF VER. 01-24-01',/,"
    "' COMPARES TWO .XYZ FILES PRODUCED BY TRAK FOR COOR. DIFFERENCES',/)");
constexpr records::Layout first_prompt =
    program_layout("(' INPUT 1ST XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)')");
constexpr records::Layout second_prompt =
    program_layout("(' INPUT 2ND XYZ FILE NAME WITH PATH IF DESIRED (NO EXTENSION)')");
constexpr records::Layout retry = program_layout("(' FILE NOT FOUND - TRY AGAIN')");
constexpr records::Layout report_prompt = program_layout("(' INPUT OUTPUT FILE NAME')");
constexpr records::Layout name_read = program_layout("(A)");

constexpr std::size_t field_length = 72;

char first_name[field_length];
char second_name[field_length];
char report_name[field_length];

StationTable table;

void read_name(char* field) {
    records::begin_read(console_unit, name_read, false, false);
    records::read_text(field, field_length);
    records::end_read();
}

// The position of the last character that is not a blank, 0 when none is.
std::size_t last_character(const char* field) {
    std::size_t n = field_length;
    while (n > 0 && field[n - 1] == ' ') --n;
    return n;
}

// Asks until the completed name opens with status "OLD".
void open_coordinate_file(std::int32_t unit, const records::Layout& prompt, char* field) {
    for (;;) {
        records::write_items(console_unit, prompt, {});
        read_name(field);
        std::size_t n = last_character(field);
        if (n > 0) {
            std::memcpy(field + n, ".XYZ", std::min<std::size_t>(4, field_length - n));
            if (records::open_unit(unit, {field, field_length}, "OLD", true) == records::done) return;
        }
        records::write_items(console_unit, retry, {});
    }
}

void open_report_file() {
    for (;;) {
        records::write_items(console_unit, report_prompt, {});
        read_name(report_name);
        if (records::open_unit(report_unit, {report_name, field_length}, "UNKNOWN", true) == records::done) {
            return;
        }
    }
}

}  // namespace

void run_comparison() {
    records::write_items(console_unit, banner, {});
    open_coordinate_file(first_file_unit, first_prompt, first_name);
    open_coordinate_file(second_file_unit, second_prompt, second_name);
    open_report_file();

    std::string_view first(first_name, field_length), second(second_name, field_length);
    records::write_items(report_unit, report_header, {Item(first), Item(second)});
    records::write_items(console_unit, report_header, {Item(first), Item(second)});

    first_file_pass(table);
    second_file_pass(table);

    // The first file's unit was closed by its pass; closing it again is harmless.
    records::close_unit(first_file_unit);
    records::close_unit(second_file_unit);
    records::close_unit(report_unit);
    records::stop_run();
}

}  // namespace comparison
