// Pages for large tables on POSIX systems: anonymous mappings, which come
// zeroed and take memory only where they are touched; on Linux a large one
// is trimmed to huge-page boundaries and advised for huge pages.
#include "platform/platform.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

void* map(std::size_t size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void* allocate_pages(std::size_t size) {
#if defined(MADV_HUGEPAGE)
    if (size >= huge_page && size <= SIZE_MAX - huge_page) {
        // A huge page more than asked for, and the ends beyond the aligned
        // block given back.
        char* p = static_cast<char*>(map(size + huge_page));
        if (p == nullptr) return nullptr;
        std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
        std::size_t head = (huge_page - at % huge_page) % huge_page;
        if (head > 0) ::munmap(p, head);
        ::munmap(p + head + size, huge_page - head);
        ::madvise(p + head, size, MADV_HUGEPAGE);  // only advice: small pages serve as well
        return p + head;
    }
#endif
    return size == 0 ? nullptr : map(size);
}

void release_pages(void* pages, std::size_t size) {
    if (pages != nullptr) ::munmap(pages, size);
}

}  // namespace platform
