// Pages for large tables on Windows: committed virtual memory, which comes
// zeroed. Large pages need a privilege that a survey program does not
// have, so the table lives on ordinary pages here.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

void* allocate_pages(std::size_t size) {
    return size == 0 ? nullptr : ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_pages(void* pages, std::size_t) {
    if (pages != nullptr) ::VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace platform
