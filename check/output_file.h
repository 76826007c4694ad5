// An output file that appears whole or not at all: written to a temporary
// file in the same folder and renamed into place when complete, so that a
// failure leaves the old file (or none) and nothing half written. The file
// a symbolic link names is the one replaced, the link kept, and it keeps its
// permissions; a target that is no regular file (a device, a FIFO) is
// written directly. "-" is standard output. Used by the run for the CSV and
// the plan view.
#pragma once

#include "check/output_platform.h"

#include <cstdio>
#include <string>

namespace check {

class OutputFile {
public:
    OutputFile() = default;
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
    bool fail(int reason);
    void discard();

    std::string target_;     // as named, for the messages
    std::string file_;       // the file replaced, symbolic links followed
    std::string temporary_;  // empty when written directly
    output_platform::Descriptor descriptor_ = output_platform::no_descriptor;
    std::FILE* stream_ = nullptr;
};

}  // namespace check
