// TempDir and crlf(): small helpers for writing end-to-end tests.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/run_program.h"

namespace harness {

// Turns text into CRLF form and manages one scratch directory: the constructor makes it, the file
// methods join names onto its path, and the destructor removes it with all it holds.
std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TempDir::TempDir() {
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / "stadiff-e2e-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own writable
    // buffer. On failure path_ stays empty, and the destructor then removes nothing.
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::path(std::string_view name) const { return path_ + "/" + std::string(name); }

bool TempDir::write(std::string_view name, std::string_view bytes) const {
    std::ofstream file(path(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream file(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(std::string_view name) const {
    struct stat st {};
    // lstat looks at the name itself without following a symbolic link, so a link whose target is
    // gone still exists here.
    return ::lstat(path(name).c_str(), &st) == 0;
}

bool TempDir::give_to(uid_t uid, gid_t gid) const { return ::chown(path_.c_str(), uid, gid) == 0; }

}  // namespace harness
