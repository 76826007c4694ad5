// Statuses and failure causes of the record layer: what every statement
// returns, and for each cause its failure number and message. Depends on
// nothing; every part of the record layer and its callers may include it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace records {

// Result of a record-layer operation: 0 done, -1 end of file, or a failure
// code (6000 and above) that the failure report shows after its letter.
using Status = std::int32_t;
inline constexpr Status done = 0;
inline constexpr Status end_of_file_status = -1;

enum class Cause : std::uint8_t {
    end_of_file,
    read_after_end_of_file,
    read_failed,
    console_line_too_long,
    bad_integer_field,
    bad_real_field,
    real_too_large,
    step_back_on_console,
    step_back_write_only,
    disk_full,
    write_failed,  // any other failure of a file's write, with the platform's reason
    write_refused,
    unit_in_use,
    access_refused,
    file_exists,
    file_not_found,
    too_many_open_files,
    unit_table_full,
    invalid_request,
    no_memory,
    fp_invalid,
    fp_divide_by_zero,
    fp_overflow,
};

// A cause as the failure report shows it: "F6501" and its message. The
// arithmetic traps have the letter M; their numbers repeat others.
struct CauseInfo {
    Cause cause;
    char letter;
    Status code;
    std::string_view message;
};

inline constexpr std::array<CauseInfo, 23> cause_table = {{
    {Cause::end_of_file, 'F', 6501, "end of file encountered"},
    {Cause::read_after_end_of_file, 'F', 6405, "read after end of file"},
    {Cause::read_failed, 'F', 6500, "read failed"},
    {Cause::console_line_too_long, 'F', 6407, "console input line too long"},
    {Cause::bad_integer_field, 'F', 6101, "invalid character in integer field"},
    {Cause::bad_real_field, 'F', 6103, "invalid real number in field"},
    {Cause::real_too_large, 'F', 6102, "real number too large"},
    {Cause::step_back_on_console, 'F', 6400, "cannot step back on the console or a device"},
    {Cause::step_back_write_only, 'F', 6425, "cannot step back on a unit opened for writing only"},
    {Cause::disk_full, 'F', 6422, "no space left on device"},
    {Cause::write_failed, 'F', 6422, "write failed"},
    {Cause::write_refused, 'F', 6421, "write refused: no write access"},
    {Cause::unit_in_use, 'F', 6413, "file already connected to another unit"},
    {Cause::access_refused, 'F', 6414, "access to the file refused"},
    {Cause::file_exists, 'F', 6415, "file already exists"},
    {Cause::file_not_found, 'F', 6416, "file not found"},
    {Cause::too_many_open_files, 'F', 6417, "too many open files"},
    {Cause::unit_table_full, 'F', 6418, "too many units connected"},
    {Cause::invalid_request, 'F', 6412, "invalid file name or request"},
    {Cause::no_memory, 'F', 6700, "not enough memory"},
    {Cause::fp_invalid, 'M', 6101, "floating-point error: invalid"},
    {Cause::fp_divide_by_zero, 'M', 6103, "floating-point error: divide by zero"},
    {Cause::fp_overflow, 'M', 6104, "floating-point error: overflow"},
}};

// The table is looked up by the cause's value, so row i must describe cause i.
static_assert([] {
    for (std::size_t i = 0; i < cause_table.size(); ++i) {
        if (static_cast<std::size_t>(cause_table[i].cause) != i) return false;
    }
    return static_cast<std::size_t>(Cause::fp_overflow) + 1 == cause_table.size();
}());

constexpr const CauseInfo& cause_info(Cause cause) {
    return cause_table[static_cast<std::size_t>(cause)];
}

// The failure code of a cause (6501 for end_of_file).
constexpr Status failure_code(Cause cause) { return cause_info(cause).code; }

}  // namespace records
