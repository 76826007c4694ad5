// A unit's connection, the unit table of 61 rows and the two console
// connections, the first write's cut, the units' set-up and their exit
// step. Private to the record layer: record input and output reach files,
// devices and the console only through the connections kept here.
// Implemented in connection.cpp.
#pragma once

#include "platform/platform.h"
#include "records/frame.h"
#include "records/units.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace records {

enum class ConnectionKind : std::uint8_t { file, device, console };

inline constexpr std::size_t file_buffer_size = 1024;
inline constexpr std::size_t console_buffer_size = 132;
inline constexpr std::size_t name_area_size = 259;
inline constexpr int unit_rows = 61;

struct Connection {
    std::int32_t unit = 0;
    std::string name;  // the connection name; "CON" for the console
    ConnectionKind kind = ConnectionKind::file;
    platform::Handle handle = platform::no_handle;
    platform::Access access = platform::Access::read_write;
    platform::FileId id;
    bool has_id = false;  // files and opened devices; compared by the open
    bool seekable = true;
    // Set for a file the open created and by the first write's cut; while
    // clear, the next write first cuts the file at the position.
    bool cut_done = false;

    // Output: the report file's buffer of pending bytes, or a device's or the
    // console's open line.
    char out[file_buffer_size];
    std::size_t out_len = 0;
    bool open_line = false;

    // Input: a file keeps its position in the input stream, its end-of-file
    // mark and the block [block_start, block_start + block_len) in `in`.
    // The console and devices keep one delivery in in[in_next, in_len).
    char in[file_buffer_size];
    std::uint64_t position = 0;
    std::uint64_t block_start = 0;
    std::size_t block_len = 0;
    bool end_mark = false;
    std::size_t in_next = 0;
    std::size_t in_len = 0;
    char last_delivered = 0;     // a redirected input's last byte so far
    bool delivered_any = false;
    int read_reason = 0;         // the platform's code of the last read that failed
};

// The console connection that console reads use, and the one writes use;
// the same connection when standard input and output are both terminals.
Connection& console_input();
Connection& console_output();

// Whether standard input is a terminal, fixed at set-up.
bool input_is_terminal();

// The connection of a connected unit, or nullptr. Every statement looks its
// unit up, and a run names the same few units again and again: the
// connection where a unit was last found, kept by the unit number's low
// bits until the unit is closed, is tried before the table is searched.
inline Connection* recent_units[8];
Connection* search_units(std::int32_t unit);
// The unit's connection where it is kept so, or nullptr.
inline Connection* recent_unit(std::int32_t unit) {
    Connection* c = recent_units[static_cast<std::uint32_t>(unit) % std::size(recent_units)];
    return c != nullptr && c->unit == unit ? c : nullptr;
}
inline Connection* find_unit(std::int32_t unit) {
    Connection* c = recent_unit(unit);
    return c != nullptr ? c : search_units(unit);
}

// Where a connection's output goes: standard output for the console kind.
platform::Handle output_handle(const Connection& c);

// Called at the start of every write statement on a file connection; cuts
// the file at its position on the first write. A read-only connection and a
// refused cut are reported as refused writes, a cut that fails otherwise as
// a failed write with the platform's reason; returns the code, or 0. Once
// the file is cut, a write passes the inline test alone.
Status prepare_first_write(Connection& c);
inline Status prepare_write(Connection& c) {
    return c.cut_done && c.access != platform::Access::read_only ? done : prepare_first_write(c);
}

// Writes out the bytes a file connection still holds. Any failure is
// reported under the statement in progress: a full device or a refusal by
// its cause, every other one as a failed write with the platform's reason.
Status flush_output(Connection& c);

// Ends the open line of a console or device connection before a read takes
// its line: CR LF, and the line is no longer open.
void end_console_line(Connection& c);

// For the open: row i of the table (nullptr when free), and the first free
// row, taken and emptied (nullptr when all are taken).
Connection* unit_row(int row);
Connection* free_row();

// A name without the blanks (spaces only) before and after it.
std::string without_blanks(std::string_view name);

// Part of the record layer's set-up (set_up_record_layer): the terminal
// flags, the console connections, an empty table; registers exit_step.
void set_up_units();
void exit_step();
Status close_all_units();

// Writes bytes to the console or a device; a full device or a refused write
// is reported under the statement in progress, any other failure (a closed
// pipe) is ignored. Returns the failure's code only while the run is ending.
Status write_reporting(platform::Handle h, const char* bytes, std::size_t size);

// Bytes straight to standard output, outside any connection's state.
void write_standard_output(std::string_view bytes);

}  // namespace records
