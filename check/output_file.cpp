// The temporary file is created exclusively under a name of its own
// (".NAME.PID-N.tmp") beside the target, so that the rename stays within
// one file system and no other file is ever opened by mistake.
#include "check/output_file.h"

#include "check/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <utility>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace check {
namespace {

namespace fs = std::filesystem;

constexpr int attempts = 100;

// The output whose temporary file exists now; there is one at a time.
OutputFile* unfinished = nullptr;

bool make_durable(std::FILE* f) {
#ifdef _WIN32
    return _commit(fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0 || errno == EINVAL;  // EINVAL: a file that cannot be synced
#endif
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
    stream_ = nullptr;
    // Removed by the C library's call, which needs no memory: this may be
    // the answer to memory that has run out.
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    if (unfinished == this) unfinished = nullptr;
}

void OutputFile::discard_unfinished() {
    OutputFile* output = std::exchange(unfinished, nullptr);
    if (output != nullptr) output->discard();
}

bool OutputFile::open(const std::string& target) {
    target_ = target;
    if (target == "-") {
        stream_ = stdout;
        return true;
    }
    fs::path path(target);
    std::string leaf = path.filename().string();
    int error = 0;
    for (int n = 0; n < attempts; ++n) {
        // The name is made before the file, so that the file, once there,
        // is known by it whatever fails next.
        std::string candidate = (path.parent_path() /
                                 ("." + leaf + "." + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp"))
                                    .string();
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST) continue;
            break;
        }
        temporary_ = std::move(candidate);
        unfinished = this;
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            error = errno;
            ::close(fd);
            discard();
            break;
        }
        return true;
    }
    complain(target, std::string("cannot write: ") + std::strerror(error));
    return false;
}

bool OutputFile::commit() {
    if (stream_ == stdout) {
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
        complain("standard output", std::string("cannot write: ") + std::strerror(errno));
        return false;
    }
    errno = 0;
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && make_durable(stream_);
    int error = written ? 0 : errno;
    written = std::fclose(stream_) == 0 && written;
    if (!written && error == 0) error = EIO;
    stream_ = nullptr;
    std::error_code ec;
    if (written) fs::rename(temporary_, target_, ec);
    if (!written || ec) {
        complain(target_, "cannot write: " + (written ? ec.message() : std::string(std::strerror(error))));
        discard();
        return false;
    }
    temporary_.clear();
    unfinished = nullptr;
    return true;
}

}  // namespace check
