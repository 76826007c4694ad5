// The operating-system work of stadiff-check's outputs: what a target name
// reaches, the identity of files, a temporary file beside the target that a
// termination signal removes, writes and syncs that a signal does not cut
// short, the rename into place, and the standard streams as byte streams.
// Used by output_file.cpp, run.cpp and main.cpp. Every call reports its
// outcome as a value; a failure carries the platform's reason, which
// reason_text puts in words.
//
// This header is the contract; posix/ and win32/ beside it each implement
// all of it, and the build picks one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace check::output_platform {

// Standard output and standard error carry the bytes as written.
void use_binary_standard_streams();

// The program's standard output as a stream whose writes are made whole.
std::FILE* standard_output();

std::string reason_text(int reason);

// What a look at a name's identity found: the identity; nothing that an
// open of the name could reach; or no answer (the look itself failed),
// which tells nothing either way.
enum class Identity { known, absent, unknown };

struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

// Whether the name reaches anything, and whether it reaches a folder;
// false also when the look fails.
bool exists(const std::string& name);
bool is_folder(const std::string& name);

// The identity of whatever the name reaches, symbolic links followed.
Identity identity_of(const std::string& name, FileId* id, int* reason);

// What an output's name reaches. A regular file (also one that a symbolic
// link names) is replaced whole by a file made beside it; anything else (a
// device, a FIFO, a terminal, a folder) is written directly.
struct Target {
    enum class Kind { absent, regular, other };
    Kind kind = Kind::absent;
    std::string file;          // the file to replace or create, links followed
    unsigned permissions = 0;  // of a regular file, for its replacement
};

// False, with the reason, when what the name reaches cannot be told.
bool look_at_target(const std::string& name, Target* target, int* reason);

// The characters that end a folder's part of a path.
extern const char* const folder_separators;
unsigned long process_id();

using Descriptor = int;
inline constexpr Descriptor no_descriptor = -1;

// Creates a new file that must not exist yet; *exists tells when one did.
// From its creation on (without a gap a signal could fall into) it is the
// temporary file that a termination signal removes, until it is forgotten.
// The permissions, when not 0, are given to it exactly.
Descriptor create_temporary(const std::string& name, unsigned permissions, bool* exists, int* reason);
// Removes the temporary file, if any, and forgets it; needs no memory.
void remove_temporary();
// From now on SIGTERM, SIGHUP and SIGINT (on Windows Ctrl-C and Ctrl-Break)
// remove the temporary file first and then end the process as they would.
void remove_temporary_on_termination();

// Opens an existing target that is no regular file, for writing through.
Descriptor open_for_writing(const std::string& name, int* reason);

// A buffered stream on the descriptor whose writes are made whole; closing
// the stream leaves the descriptor open.
std::FILE* stream_on(Descriptor d);

// Makes what was written reach the device; a file that cannot be synced (a
// pipe, a terminal) counts as synced.
bool make_durable(Descriptor d, int* reason);
bool close(Descriptor d, int* reason);

// Renames the temporary file onto the target, replacing it; the temporary
// file is then forgotten.
bool replace(const std::string& temporary, const std::string& target, int* reason);

}  // namespace check::output_platform
