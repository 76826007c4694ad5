// The system-call floor of a whole run: the calls stadiff cannot avoid, with
// no computing between them. Reads both coordinate files in 1024-byte
// blocks (one pread each, as the record layer does), then replays a report
// that stadiff wrote: every line to standard output with one write, and the
// whole report to a file in 1024-byte blocks. The report is mapped, not
// read, so that its own reading adds no calls.
//
//   floor FIRST.XYZ SECOND.XYZ REPORT REPLAYED_REPORT
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t block = 1024;

bool read_blocks(const char* path) {
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    char buffer[block];
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(fd, buffer, block, at)) > 0) at += n;
    ::close(fd);
    return n == 0;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool replay(const char* report_path, const char* replayed_path) {
    int in = ::open(report_path, O_RDONLY);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0) return false;
    std::size_t size = static_cast<std::size_t>(st.st_size);
    const char* report = "";
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
        if (map == MAP_FAILED) return false;
        report = static_cast<const char*>(map);
    }
    int out = ::open(replayed_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return false;

    char buffer[block];
    std::size_t filled = 0;
    for (std::size_t start = 0; start < size;) {
        const void* lf = std::memchr(report + start, '\n', size - start);
        std::size_t end = lf ? static_cast<const char*>(lf) - report + 1 : size;
        std::size_t len = end - start;
        if (!write_all(STDOUT_FILENO, report + start, len)) return false;
        for (std::size_t i = 0; i < len;) {
            std::size_t k = std::min(block - filled, len - i);
            std::memcpy(buffer + filled, report + start + i, k);
            filled += k;
            i += k;
            if (filled == block) {
                if (!write_all(out, buffer, block)) return false;
                filled = 0;
            }
        }
        start = end;
    }
    bool ok = write_all(out, buffer, filled);
    return ::close(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FIRST.XYZ SECOND.XYZ REPORT REPLAYED_REPORT\n", argv[0]);
        return 2;
    }
    if (!read_blocks(argv[1]) || !read_blocks(argv[2]) || !replay(argv[3], argv[4])) {
        std::perror("floor");
        return 1;
    }
    return 0;
}
