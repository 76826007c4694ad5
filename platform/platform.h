// The operating-system layer: standard streams, files and devices, process
// end and floating-point control. Only the record layer (records/) calls it;
// nothing here knows about units, layouts or failure numbers. Every call
// reports its outcome as a value and never throws.
//
// This header is the contract; posix/ and win32/ beside it each implement
// all of it, and the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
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
};

// The identity of a file, equal for one file under every name that reaches it.
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

struct Opened {
    Handle handle = no_handle;
    OpenError error = OpenError::none;
    FileId id;
    bool seekable = true;  // false for pipes and character devices
};

// Whether anything (file, folder, device) exists under the name.
bool exists(const std::string& name);

// The identity of whatever the name reaches; false when it cannot be looked at.
bool identity_of(const std::string& name, FileId* id);

// Opens an existing file, or with create set makes a new one that must not
// exist yet (ordinary read-write permission). No lock is taken and no byte
// is translated. A folder is refused.
Opened open_file(const std::string& name, Access access, bool create);

// Opens the platform device behind a device name ("NUL", "PRN", "LPT1".."LPT4",
// "COM1".."COM4"), upper case.
Opened open_device(std::string_view device, Access access);

void close(Handle h);

// Reading: a count of bytes (0 at the end), or -1 when the platform failed.
long read_some(Handle h, char* buffer, std::size_t size);
long read_at(Handle h, char* buffer, std::size_t size, std::uint64_t offset);

enum class WriteError { none, disk_full, refused, other };

// Writes all bytes, or stops at the first failure and tells its kind.
WriteError write_all(Handle h, const char* bytes, std::size_t size);

// Removes everything from the offset on. Reports only whether access was
// refused; every other refusal counts as done.
WriteError cut_at(Handle h, std::uint64_t offset);

// Floating-point traps: invalid, divide by zero and overflow trap; a trapped
// exception calls the handler with its kind and the handler must not return.
enum class FpKind { invalid, divide_by_zero, overflow };
using FpHandler = void (*)(FpKind);
void set_floating_point(FpHandler handler);

// Process-wide settings made once at start-up (a closed pipe on standard
// output must be an ignored write, not a signal).
void prepare_process();

// The command-line arguments after the program name.
std::vector<std::string> arguments(int argc, char** argv);

[[noreturn]] void end_process(int status);

}  // namespace platform
