// Taking input bytes one at a time from a connection: a file's input stream
// (its bytes, and a final LF when its last line has none) read in blocks,
// and the deliveries of the console and of devices. Used by record input
// and by the blank-name prompt.
#pragma once

#include "records/units.h"

namespace records {

inline constexpr int lf = 10, cr = 13, ctrl_z = 26;

// The next byte (0..255) without taking it, or -1 with the cause in *why:
// end_of_file (a file also sets its end-of-file mark), read_failed or
// console_line_too_long.
int peek_byte(Connection& c, Cause* why);

// Takes the byte that peek_byte has just shown.
void take_byte(Connection& c);

// Forgets what the console or a device delivered, so the next byte comes
// from a new delivery.
void drop_delivery(Connection& c);

// Moves a file's position back to the start of the record before it
// (see step_back). Returns done or read_failed's code.
Status move_to_record_start(Connection& c);

}  // namespace records
