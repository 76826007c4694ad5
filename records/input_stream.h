// Taking input bytes one at a time from a connection: a file's input stream
// (its bytes, and a final LF when its last line has none) read in blocks,
// and the deliveries of the console and of devices. Used by record input
// and by the blank-name prompt.
#pragma once

#include "records/connection.h"
#include "records/field_scan.h"

namespace records {

// The next byte when it has to be fetched or tested first.
int peek_byte_slowly(Connection& c, Cause* why);

// The next byte (0..255) without taking it, or -1 with the cause in *why:
// end_of_file (a file also sets its end-of-file mark), read_failed or
// console_line_too_long. Every byte of both coordinate files passes here,
// so a byte already in the buffer is handed out at once.
inline int peek_byte(Connection& c, Cause* why) {
    if (c.kind == ConnectionKind::file) {
        std::uint64_t at = c.position - c.block_start;  // wraps when before the block
        if (at < c.block_len) return static_cast<unsigned char>(c.in[at]);
    } else if (c.in_next < c.in_len && c.in[c.in_next] != ctrl_z) {
        return static_cast<unsigned char>(c.in[c.in_next]);
    }
    return peek_byte_slowly(c, why);
}

// Takes the byte that peek_byte has just shown.
inline void take_byte(Connection& c) {
    if (c.kind == ConnectionKind::file) ++c.position;
    else ++c.in_next;
}

// The bytes of a file's block from the position on, for a field that scans
// them where they lie; none for the console and devices. take_bytes takes n of
// them.
inline const char* buffered_bytes(const Connection& c, std::size_t* count) {
    std::uint64_t at = c.position - c.block_start;
    if (c.kind != ConnectionKind::file || at >= c.block_len) {
        *count = 0;
        return nullptr;
    }
    *count = c.block_len - static_cast<std::size_t>(at);
    return c.in + at;
}

inline void take_bytes(Connection& c, std::size_t n) { c.position += n; }

// Forgets what the console or a device delivered, so the next byte comes
// from a new delivery.
void drop_delivery(Connection& c);

// Moves a file's position back to the start of the record before it
// (see step_back). Returns done or read_failed's code.
Status move_to_record_start(Connection& c);

}  // namespace records
