// The operating-system layer: standard streams, files and devices, process
// end and floating-point control, and the outputs of stadiff-check. The
// record layer (records/) and stadiff-check (check/) call it; the
// comparison never does. Nothing here knows about units, layouts or failure
// numbers. Every call reports its outcome as a value and never throws.
//
// This header is the contract; posix/ and win32/ beside it each implement
// all of it, and the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file, device or standard stream. Standard streams are never closed.
using Handle = std::intptr_t;
inline constexpr Handle no_handle = -1;

Handle standard_input();
Handle standard_output();
Handle standard_error();

// Whether the handle counts as a terminal, as each system's programs count
// it: on POSIX an interactive terminal (the null device is none), on
// Windows any character device (the console, NUL, a serial line).
bool is_terminal(Handle h);

// How many bytes at the end of a line delivered by a terminal (one that ends
// in LF) are its line end. The Windows console ends every typed line with
// CR LF, so there the last two bytes are; a Linux terminal ends one with LF,
// or with CR LF when a CR came before Enter.
std::size_t typed_line_end(const char* line, std::size_t size);

// What an open obtained, or asks for.
enum class Access { read_write, read_only, write_only };

// Why an open failed. The record layer turns these into failure numbers.
enum class OpenError {
    none,
    refused,        // access refused, protected, in use, or a folder
    not_found,      // no such file, or a folder on the path is missing
    exists,         // the exclusive creation found something there
    too_many_open,  // the process has no more descriptors
    invalid,        // the name or request is not acceptable
    one_way,        // a FIFO asked for reading and writing: it opens one way
};

// The identity of a file, equal for one file under every name that reaches it.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

// What an open obtained. The identity is the one of the opened handle
// itself, so no change of a name after the open can make it another file's.
struct Opened {
    Handle handle = no_handle;
    OpenError error = OpenError::none;
    int reason = 0;           // of a failure, the platform's code for it
    FileId id;
    bool identified = false;  // whether id is known
    bool seekable = true;     // false for pipes and character devices
};

// Whether anything (file, folder, device) exists under the name, and
// whether it is a folder; false also when the look fails, which tells
// nothing either way: no decision that guards a file rests on it.
bool exists(const std::string& name);
bool is_folder(const std::string& name);

// Opens an existing file, or with create set makes a new one that must not
// exist yet (ordinary read-write permission). No lock is taken and no byte
// is translated. A folder is refused. A FIFO asked for read-write access
// gives one_way and opens nothing: a reader that also wrote to it would never
// see the end of its data, and a writer that also read it would never hear
// that its reader had gone. A FIFO opened one way waits for the other end.
Opened open_file(const std::string& name, Access access, bool create);

// Opens the platform device behind a device name ("NUL", "PRN", "LPT1".."LPT4",
// "COM1".."COM4"), upper case.
Opened open_device(std::string_view device, Access access);

enum class WriteError { none, disk_full, refused, other };

// How a write or a close ended: the kind of failure and, for a
// failure, the platform's own code for it, which reason_text puts in words.
struct WriteOutcome {
    WriteError error = WriteError::none;
    int reason = 0;
};

// The platform's words for a failure's code, in lower case and without a
// closing period ("input/output error").
std::string reason_text(int reason);

// Releases a handle; the standard streams are never released. A failure
// tells that what was written may not have reached the file.
WriteOutcome close(Handle h);

// A handle of a file has one position, the connection's position, where
// writes go: write_all writes there and moves it past what it wrote, and
// cut_at moves it to the cut. read_at reads at the offset it is given and
// leaves the position where it was; read_some, for what cannot seek, reads
// on from where the handle stands.

// Reading: a count of bytes (0 at the end), or when the platform failed its
// code for the failure negated, below 0.
// A read interrupted by a signal is made again, and one of a non-blocking
// stream that has no data yet waits for it; a count below the size asked
// for is no failure.
long read_some(Handle h, char* buffer, std::size_t size);
long read_at(Handle h, char* buffer, std::size_t size, std::uint64_t offset);

// Writes all bytes, or stops at the first failure and tells its kind. A
// full device, an exhausted quota and a file grown too large for its file
// system are all disk_full.
WriteOutcome write_all(Handle h, const char* bytes, std::size_t size);

// Removes everything from the offset on and leaves the position there. What
// is no regular file (a FIFO, a device) has nothing to cut: done, and the
// position is left alone. A cut that fails is a failure of the write it
// prepares: refused when access or a seal is in the way, otherwise with the
// platform's reason.
WriteOutcome cut_at(Handle h, std::uint64_t offset);

// Floating-point traps: invalid, divide by zero and overflow trap; a trapped
// exception calls the handler with its kind and the handler must not return.
enum class FpKind { invalid, divide_by_zero, overflow };
using FpHandler = void (*)(FpKind);
void set_floating_point(FpHandler handler);

// Process-wide settings, made first at start-up: a standard stream that is
// not open is opened on the null device, so that no file or device opened
// later can take its place, and a closed pipe on standard output is an
// ignored write, not a signal, as is a write beyond the process's file-size
// limit, which then fails as a full device does. False when the null device
// cannot be opened.
bool prepare_process();

// Zeroed memory of its own pages for a large table, or nullptr when none
// could be had; given back with release_pages and the same size. On Linux
// a block of 2 MB or more lies on 2 MB boundaries and is advised for huge
// pages, so that look-ups landing at random in it walk few page tables.
void* allocate_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);

// --- The outputs of stadiff-check -------------------------------------
// An output appears whole or not at all: it is written to a temporary file
// beside the file it replaces and renamed into place when complete. A
// target that is no regular file (a device, a FIFO) is written directly.

// Standard output and standard error carry the bytes as written.
void use_binary_standard_streams();

// Standard output as a stream whose writes are made whole.
std::FILE* standard_output_stream();

// What an output's name reaches, looked at through a handle of its own that
// opens nothing of a device or FIFO and needs no access to the file: the
// identity is that handle's, so a name changed after the look cannot pass
// another file off as the one looked at.
struct Target {
    enum class Kind { absent, regular, other };
    Kind kind = Kind::absent;
    FileId id;                 // of a regular file or other target
    std::string file;          // the file to replace or create, links followed
    unsigned permissions = 0;  // of a regular file, for its replacement
};

// Nothing there is the one failed look that tells what the name reaches:
// the target is absent, and a symbolic link that names nothing yet leads to
// the file to make. Every other failure (a symbolic-link loop, a file where
// a folder should be, a look refused or failing) is no answer: false, with
// the platform's reason.
bool look_at_target(const std::string& name, Target* target, int* reason);

// Opens the target that the look found to be no regular file for writing,
// without cutting anything, by the name as given: on Windows a device name
// such as NUL is the device wherever it stands.
Opened open_target(const std::string& name);

// The characters that end a folder's part of a path.
extern const char* const folder_separators;
unsigned long process_id();

// Creates the temporary file, which must not exist yet (the error is exists
// when one does, invalid for every other failure), for writing. From
// its creation on (without a gap a signal could fall into) it is the
// temporary file that a termination signal removes, until it is renamed
// onto its target or removed. The permissions, when not 0, are given to it
// exactly.
Opened create_temporary(const std::string& name, unsigned permissions);
// Removes the temporary file, if any, and forgets it; needs no memory.
void remove_temporary();
// From now on SIGTERM, SIGHUP and SIGINT (on Windows Ctrl-C and Ctrl-Break)
// remove the temporary file first and then end the process as they would.
void remove_temporary_on_termination();
// Renames the temporary file onto the target, replacing it; the temporary
// file is then forgotten.
WriteOutcome replace_with_temporary(const std::string& temporary, const std::string& target);

// A buffered stream on the handle whose writes are made whole, or nullptr;
// closing the stream leaves the handle open.
std::FILE* stream_on(Handle h);
// Writes out what a stream of stream_on or standard_output_stream holds.
WriteOutcome flush_stream(std::FILE* stream);
// Makes what was written reach the device; what cannot be synced (a pipe,
// a terminal) counts as synced.
WriteOutcome sync(Handle h);

// Appends the bytes of a whole file (a small one: a list of names) to
// *bytes; 0, or the platform's reason why it could not be read.
int read_whole_file(const std::string& name, std::string* bytes);

// The command-line arguments after the program name.
std::vector<std::string> arguments(int argc, char** argv);

[[noreturn]] void end_process(int status);

}  // namespace platform
