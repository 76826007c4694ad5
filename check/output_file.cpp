// The temporary file is created exclusively under a name of its own
// (".NAME.PID-N.tmp") beside the file it replaces, so that the rename stays
// within one file system and no other file is ever opened by mistake.
// Whether a target is one of the inputs is told by the identity of a handle
// on it, never by a name looked up apart from it: at the open, and for a
// replaced file once more just before the rename.
#include "check/output_file.h"

#include "check/message.h"
#include "records/program.h"

#include <algorithm>
#include <string>
#include <utility>

namespace check {
namespace {

constexpr int attempts = 100;

// The output whose temporary file exists now; there is one at a time.
OutputFile* unfinished = nullptr;

bool among(const InputFiles& inputs, const platform::FileId& id) {
    return std::find(inputs.begin(), inputs.end(), id) != inputs.end();
}

void complain_of_input(const std::string& target) { complain(target, "is one of the coordinate files; not replaced"); }

}  // namespace

bool may_replace(const std::string& target, const InputFiles& inputs) {
    if (target.empty() || target == "-") return true;
    platform::Target reached;
    int reason = 0;
    if (!platform::look_at_target(target, &reached, &reason)) {
        complain(target, "cannot tell whether it is one of the coordinate files: " + platform::reason_text(reason));
        return false;
    }
    if (reached.kind != platform::Target::Kind::absent && among(inputs, reached.id)) {
        complain_of_input(target);
        return false;
    }
    return true;
}

OutputFile::~OutputFile() { discard(); }

// Closed and removed by calls that need no memory: this may be the answer
// to memory that has run out.
void OutputFile::discard() {
    if (stream_ != nullptr && target_ != "-") std::fclose(stream_);
    stream_ = nullptr;
    if (handle_ != platform::no_handle) platform::close(handle_);
    handle_ = platform::no_handle;
    if (!temporary_.empty()) platform::remove_temporary();
    temporary_.clear();
    if (unfinished == this) unfinished = nullptr;
}

void OutputFile::discard_unfinished() {
    OutputFile* output = std::exchange(unfinished, nullptr);
    if (output != nullptr) output->discard();
}

bool OutputFile::fail(int reason) {
    complain(target_, "cannot write: " + platform::reason_text(reason));
    discard();
    return false;
}

bool OutputFile::refuse() {
    complain_of_input(target_);
    discard();
    return false;
}

bool OutputFile::is_input(const platform::FileId& id) const { return among(inputs_, id); }

// A device or FIFO, opened without cutting anything. Should the name have
// come to reach a regular file since the look, that file is told by the
// opened handle, and cut only when it is none of the inputs.
bool OutputFile::open_directly() {
    platform::Opened opened = platform::open_target(target_);
    if (opened.error != platform::OpenError::none) return fail(opened.reason);
    handle_ = opened.handle;
    if (opened.identified && is_input(opened.id)) return refuse();
    platform::WriteOutcome cut = platform::cut_at(handle_, 0);
    return cut.error == platform::WriteError::none || fail(cut.reason);
}

bool OutputFile::open_temporary(unsigned permissions) {
    std::size_t cut = file_.find_last_of(platform::folder_separators);
    std::size_t leaf = cut == std::string::npos ? 0 : cut + 1;
    for (int n = 0; n < attempts; ++n) {
        std::string candidate = file_.substr(0, leaf) + "." + file_.substr(leaf) + "." +
                                std::to_string(platform::process_id()) + "-" + std::to_string(n) + ".tmp";
        platform::Opened opened = platform::create_temporary(candidate, permissions);
        if (opened.error == platform::OpenError::none) {
            handle_ = opened.handle;
            temporary_ = std::move(candidate);
            unfinished = this;
            return true;
        }
        if (opened.error != platform::OpenError::exists || n + 1 == attempts) return fail(opened.reason);
    }
    return false;
}

bool OutputFile::open(const std::string& target) {
    target_ = target;
    if (target == "-") {
        stream_ = platform::standard_output_stream();
        return true;
    }
    platform::Target reached;
    int reason = 0;
    if (!platform::look_at_target(target, &reached, &reason)) return fail(reason);
    if (reached.kind != platform::Target::Kind::absent && is_input(reached.id)) return refuse();
    file_ = reached.file;
    bool begun = reached.kind == platform::Target::Kind::other ? open_directly() : open_temporary(reached.permissions);
    if (!begun) return false;
    stream_ = platform::stream_on(handle_);
    if (stream_ == nullptr) records::fail_run(records::Cause::no_memory);
    return true;
}

bool OutputFile::commit() {
    platform::WriteOutcome w = platform::flush_stream(stream_);
    if (target_ == "-") {
        if (w.error == platform::WriteError::none) return true;
        complain("standard output", "cannot write: " + platform::reason_text(w.reason));
        return false;
    }
    std::fclose(stream_);
    stream_ = nullptr;
    if (w.error == platform::WriteError::none) w = platform::sync(handle_);
    if (w.error != platform::WriteError::none) return fail(w.reason);
    w = platform::close(std::exchange(handle_, platform::no_handle));
    if (w.error != platform::WriteError::none) return fail(w.reason);
    if (temporary_.empty()) return true;
    // The file the rename replaces, looked at again: a name changed since
    // the open must not bring an input under it.
    platform::Target reached;
    int reason = 0;
    if (!platform::look_at_target(file_, &reached, &reason)) return fail(reason);
    if (reached.kind != platform::Target::Kind::absent && is_input(reached.id)) return refuse();
    w = platform::replace_with_temporary(temporary_, file_);
    if (w.error != platform::WriteError::none) return fail(w.reason);
    temporary_.clear();
    if (unfinished == this) unfinished = nullptr;
    return true;
}

}  // namespace check
