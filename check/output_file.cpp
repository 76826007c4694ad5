// The temporary file is created exclusively under a name of its own
// (".NAME.PID-N.tmp") beside the file it replaces, so that the rename stays
// within one file system and no other file is ever opened by mistake.
#include "check/output_file.h"

#include "check/message.h"

#include <cerrno>
#include <string>
#include <utility>

namespace check {
namespace {

namespace os = output_platform;

constexpr int attempts = 100;

// The output whose temporary file exists now; there is one at a time.
OutputFile* unfinished = nullptr;

}  // namespace

OutputFile::~OutputFile() { discard(); }

// Closed and removed by calls that need no memory: this may be the answer
// to memory that has run out.
void OutputFile::discard() {
    if (stream_ != nullptr && target_ != "-") std::fclose(stream_);
    stream_ = nullptr;
    int ignored;
    if (descriptor_ != os::no_descriptor) os::close(descriptor_, &ignored);
    descriptor_ = os::no_descriptor;
    if (!temporary_.empty()) os::remove_temporary();
    temporary_.clear();
    if (unfinished == this) unfinished = nullptr;
}

void OutputFile::discard_unfinished() {
    OutputFile* output = std::exchange(unfinished, nullptr);
    if (output != nullptr) output->discard();
}

bool OutputFile::fail(int reason) {
    complain(target_, "cannot write: " + os::reason_text(reason));
    discard();
    return false;
}

bool OutputFile::open(const std::string& target) {
    target_ = target;
    if (target == "-") {
        stream_ = os::standard_output();
        return true;
    }
    os::Target reached;
    int reason = 0;
    if (!os::look_at_target(target, &reached, &reason)) return fail(reason);
    file_ = reached.file;
    if (reached.kind == os::Target::Kind::other) {
        descriptor_ = os::open_for_writing(target, &reason);
        if (descriptor_ == os::no_descriptor) return fail(reason);
    } else {
        unsigned permissions = reached.kind == os::Target::Kind::regular ? reached.permissions : 0;
        std::size_t cut = file_.find_last_of(os::folder_separators);
        std::size_t leaf = cut == std::string::npos ? 0 : cut + 1;
        for (int n = 0; n < attempts && descriptor_ == os::no_descriptor; ++n) {
            std::string candidate = file_.substr(0, leaf) + "." + file_.substr(leaf) + "." +
                                    std::to_string(os::process_id()) + "-" + std::to_string(n) + ".tmp";
            bool exists = false;
            descriptor_ = os::create_temporary(candidate, permissions, &exists, &reason);
            if (descriptor_ != os::no_descriptor) {
                temporary_ = std::move(candidate);
                unfinished = this;
            } else if (!exists) {
                return fail(reason);
            }
        }
        if (descriptor_ == os::no_descriptor) return fail(reason);
    }
    stream_ = os::stream_on(descriptor_);
    return stream_ != nullptr || fail(errno);
}

bool OutputFile::commit() {
    if (target_ == "-") {
        if (std::fflush(stream_) == 0 && !std::ferror(stream_)) return true;
        complain("standard output", "cannot write: " + os::reason_text(errno));
        return false;
    }
    errno = 0;
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int reason = written || errno == 0 ? EIO : errno;
    std::fclose(stream_);
    stream_ = nullptr;
    if (!written || !os::make_durable(descriptor_, &reason)) return fail(reason);
    bool closed = os::close(descriptor_, &reason);
    descriptor_ = os::no_descriptor;
    if (!closed) return fail(reason);
    if (!temporary_.empty() && !os::replace(temporary_, file_, &reason)) return fail(reason);
    temporary_.clear();
    if (unfinished == this) unfinished = nullptr;
    return true;
}

}  // namespace check
