// An output file that appears whole or not at all: written to a temporary
// file in the same folder and renamed into place when complete, so that a
// failure leaves the old file (or none) and nothing half written. The file
// a symbolic link names is the one replaced, the link kept, and it keeps its
// permissions; a target that is no regular file (a device, a FIFO) is
// written directly. "-" is standard output. No output ever replaces one of
// the coordinate files it was made from. Used by the run for the CSV and
// the plan view.
#pragma once

#include "platform/platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace check {

// The files no output may replace: the coordinate files, by the identity
// of the handles they were read through.
using InputFiles = std::vector<platform::FileId>;

// False, with the message written, when the target is one of the inputs or
// cannot be told from them; for a refusal before anything is written.
bool may_replace(const std::string& target, const InputFiles& inputs);

class OutputFile {
public:
    explicit OutputFile(const InputFiles& inputs) : inputs_(inputs) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes the temporary file unless it was committed

    // False, with the message written, when the output cannot be begun.
    bool open(const std::string& target);
    std::FILE* stream() const { return stream_; }
    // Makes the file complete on disk and renames it into place; false, with
    // the message written and the temporary file removed, when anything failed.
    bool commit();

    // Removes the temporary file of the output being written, if any: for a
    // failure that ends the run in the middle of it, when no destructor runs.
    static void discard_unfinished();

private:
    bool open_directly();
    bool open_temporary(unsigned permissions);
    bool is_input(const platform::FileId& id) const;
    bool fail(int reason);
    bool refuse();
    void discard();

    const InputFiles& inputs_;
    std::string target_;     // as named, for the messages
    std::string file_;       // the file replaced, symbolic links followed
    std::string temporary_;  // empty when written directly
    platform::Handle handle_ = platform::no_handle;
    std::FILE* stream_ = nullptr;
};

}  // namespace check
