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

bool is_console_like(const Connection& c) { return c.kind != ConnectionKind::file; }

platform::Handle input_handle(const Connection& c) {
    return c.kind == ConnectionKind::console ? platform::standard_input() : c.handle;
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
        c.read_reason = static_cast<int>(-n);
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
                c.read_reason = static_cast<int>(-m);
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

// The byte at an earlier offset, for the backward search of a step back:
// the block that ends with it is read again. A platform may hand over fewer
// bytes than asked for; the rest is asked for until the block is whole.
int byte_before(Connection& c, std::uint64_t offset, Cause* why) {
    if (in_block(c, offset)) return static_cast<unsigned char>(c.in[offset - c.block_start]);
    std::uint64_t start = offset + 1 > file_buffer_size ? offset + 1 - file_buffer_size : 0;
    std::size_t need = static_cast<std::size_t>(offset + 1 - start), got = 0;
    c.block_len = 0;  // the buffer is overwritten from here on
    while (c.seekable && got < need) {
        long n = platform::read_at(c.handle, c.in + got, file_buffer_size - got, start + got);
        if (n <= 0) {
            c.read_reason = n < 0 ? static_cast<int>(-n) : 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < need) {
        *why = Cause::read_failed;
        return -1;
    }
    c.block_start = start;
    c.block_len = got;
    return static_cast<unsigned char>(c.in[offset - start]);
}

// --- console and devices ------------------------------------------------------

// A terminal's delivery: one typed line, tested as typed input. Its line
// end, however the terminal ended it, counts as the two bytes CR LF: a typed
// line of up to 130 characters fits, and a Ctrl-Z right before the line end
// ends the input. A delivery without a line end (handed over by Ctrl-D, or
// all 132 bytes of a longer line) gets an LF when it has room for one.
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
    if (c.in[len - 1] != lf) {
        if (len == console_buffer_size) {
            *why = Cause::console_line_too_long;
            return -1;
        }
        c.in[len++] = lf;
    }
    std::size_t text = len - platform::typed_line_end(c.in, len);
    if (text + 2 > console_buffer_size) {
        *why = Cause::console_line_too_long;
        return -1;
    }
    if (text > 0 && c.in[text - 1] == ctrl_z) {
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

// The byte `ahead` places after the next one of a redirected input, read
// only when it is asked for: -1 when the input ends before it, -2 when the
// platform read failed.
int look_ahead(Connection& c, std::size_t ahead) {
    if (!fill_redirected(c, ahead + 1)) return -2;
    if (c.in_len - c.in_next <= ahead) return -1;
    return static_cast<unsigned char>(c.in[c.in_next + ahead]);
}

// At a Ctrl-Z: one that is the last byte of its line ends the input (-1),
// and that line is used up; any other is data. Only the bytes up to its line
// end are looked at, so no read waits on a live pipe once the LF has come.
int test_ctrl_z(Connection& c) {
    std::size_t line = 2;  // the Ctrl-Z and its line end
    int next = look_ahead(c, 1);
    if (next == cr) {
        line = 3;
        next = look_ahead(c, 2);
    }
    if (next == -2) return -2;
    if (next != lf && next != -1) return ctrl_z;
    c.in_next += next == lf ? line : line - 1;
    return -1;
}

int peek_redirected(Connection& c, Cause* why) {
    int b = look_ahead(c, 0);
    if (b == ctrl_z) b = test_ctrl_z(c);
    if (b == -1) *why = Cause::end_of_file;
    if (b == -2) *why = Cause::read_failed;
    return b < 0 ? -1 : b;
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
