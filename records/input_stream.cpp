// Input bytes of files, devices and the console.
//
// A file is read through its 1024-byte block with one platform read per
// block; the stream has one byte more than the file, an LF, when the file's
// last byte is not LF. The console and devices deliver into a 132-byte
// buffer. A terminal delivers one typed line per read, and each delivery is
// tested as typed input: too long, or ended by Ctrl-Z. A redirected input
// delivers arbitrary blocks, so lines are allowed to span deliveries, the
// final line gets its LF at the end of the input, and a Ctrl-Z ends the
// input only as the last byte of its line.
#include "records/input_stream.h"

#include <cstring>

namespace records {
namespace {

bool is_console_like(const Connection& c) { return c.kind != Kind::file; }

platform::Handle input_handle(const Connection& c) {
    return c.kind == Kind::console ? platform::standard_input() : c.handle;
}

// --- files ------------------------------------------------------------------

bool in_block(const Connection& c, std::uint64_t offset) {
    return offset >= c.block_start && offset < c.block_start + c.block_len;
}

// Loads the block that starts at the position. A file that cannot seek
// (a pipe named as a file) is read on from where it stands.
int fill_file_block(Connection& c, Cause* why) {
    std::uint64_t p = c.position;
    long n = c.seekable ? platform::read_at(c.handle, c.in, file_buffer_size, p)
                        : platform::read_some(c.handle, c.in, file_buffer_size);
    if (n < 0) {
        *why = Cause::read_failed;
        return -1;
    }
    if (n > 0) {
        c.block_start = p;
        c.block_len = static_cast<std::size_t>(n);
        return static_cast<unsigned char>(c.in[0]);
    }
    // The file ends here. Its stream goes on with one LF if its last byte is
    // not LF; a zero-length read one byte further finds that LF before it.
    if (p > 0) {
        char before;
        bool have_before = in_block(c, p - 1);
        if (have_before) {
            before = c.in[p - 1 - c.block_start];
        } else if (c.seekable) {
            long m = platform::read_at(c.handle, &before, 1, p - 1);
            if (m < 0) {
                *why = Cause::read_failed;
                return -1;
            }
            have_before = m == 1;
        }
        if (have_before && before != lf) {
            c.in[0] = lf;
            c.block_start = p;
            c.block_len = 1;
            return lf;
        }
    }
    c.end_mark = true;
    *why = Cause::end_of_file;
    return -1;
}

int peek_file(Connection& c, Cause* why) {
    if (in_block(c, c.position)) return static_cast<unsigned char>(c.in[c.position - c.block_start]);
    return fill_file_block(c, why);
}

// The byte at an earlier offset, for the backward search of a step back.
int byte_before(Connection& c, std::uint64_t offset, Cause* why) {
    if (in_block(c, offset)) return static_cast<unsigned char>(c.in[offset - c.block_start]);
    std::uint64_t start = offset + 1 > file_buffer_size ? offset + 1 - file_buffer_size : 0;
    long n = c.seekable ? platform::read_at(c.handle, c.in, file_buffer_size, start) : -1;
    if (n <= 0 || offset >= start + static_cast<std::uint64_t>(n)) {
        *why = Cause::read_failed;
        return -1;
    }
    c.block_start = start;
    c.block_len = static_cast<std::size_t>(n);
    return static_cast<unsigned char>(c.in[offset - start]);
}

// --- console and devices ------------------------------------------------------

// A terminal's delivery: one typed line, tested as typed input.
int fill_typed(Connection& c, Cause* why) {
    c.in_next = c.in_len = 0;
    long n = platform::read_some(input_handle(c), c.in, console_buffer_size);
    if (n == 0) {
        *why = Cause::end_of_file;
        return -1;
    }
    if (n < 0) {
        *why = Cause::read_failed;
        return -1;
    }
    std::size_t len = static_cast<std::size_t>(n);
    if (len < console_buffer_size && c.in[len - 1] != lf) {
        c.in[len++] = lf;
    } else if (len == console_buffer_size && c.in[len - 1] != lf) {
        *why = Cause::console_line_too_long;
        return -1;
    }
    if (len >= 3 && c.in[len - 3] == ctrl_z) {
        *why = Cause::end_of_file;
        return -1;
    }
    c.in_len = len;
    return static_cast<unsigned char>(c.in[0]);
}

// Makes at least `want` bytes of a redirected input available, or as many
// as remain; false when the platform read failed.
bool fill_redirected(Connection& c, std::size_t want) {
    while (c.in_len - c.in_next < want) {
        if (c.in_next > 0) {
            std::memmove(c.in, c.in + c.in_next, c.in_len - c.in_next);
            c.in_len -= c.in_next;
            c.in_next = 0;
        }
        long n = platform::read_some(input_handle(c), c.in + c.in_len, console_buffer_size);
        if (n < 0) return false;
        if (n == 0) {
            // The last line of the input gets its LF, once.
            if (c.last_delivered != lf && c.delivered_any) {
                c.in[c.in_len++] = lf;
                c.last_delivered = lf;
                continue;
            }
            return true;
        }
        c.in_len += static_cast<std::size_t>(n);
        c.delivered_any = true;
        c.last_delivered = c.in[c.in_len - 1];
    }
    return true;
}

int peek_redirected(Connection& c, Cause* why) {
    if (!fill_redirected(c, 1)) {
        *why = Cause::read_failed;
        return -1;
    }
    if (c.in_next == c.in_len) {
        *why = Cause::end_of_file;
        return -1;
    }
    int b = static_cast<unsigned char>(c.in[c.in_next]);
    if (b != ctrl_z) return b;
    // A Ctrl-Z that is the last byte of its line ends the input; that line
    // is used up.
    if (!fill_redirected(c, 3)) {
        *why = Cause::read_failed;
        return -1;
    }
    std::size_t left = c.in_len - c.in_next;
    const char* next = c.in + c.in_next + 1;
    std::size_t line_end = 0;
    if (left >= 2 && next[0] == lf) line_end = 2;
    else if (left >= 3 && next[0] == cr && next[1] == lf) line_end = 3;
    else if (left == 1) line_end = 1;
    if (line_end == 0) return b;
    c.in_next += line_end;
    *why = Cause::end_of_file;
    return -1;
}

int peek_console(Connection& c, Cause* why) {
    if (!input_is_terminal()) return peek_redirected(c, why);
    if (c.in_next < c.in_len) return static_cast<unsigned char>(c.in[c.in_next]);
    return fill_typed(c, why);
}

}  // namespace

int peek_byte_slowly(Connection& c, Cause* why) {
    return is_console_like(c) ? peek_console(c, why) : peek_file(c, why);
}

void drop_delivery(Connection& c) { c.in_next = c.in_len = 0; }

Status move_to_record_start(Connection& c) {
    std::uint64_t p = c.position;
    if (p < 2) {
        c.position = 0;
        return done;
    }
    for (std::uint64_t q = p - 2;; --q) {
        Cause why = Cause::read_failed;
        int b = byte_before(c, q, &why);
        if (b < 0) return failure_code(why);
        if (b == lf) {
            c.position = q + 1;
            return done;
        }
        if (q == 0) break;
    }
    c.position = 0;
    return done;
}

}  // namespace records
