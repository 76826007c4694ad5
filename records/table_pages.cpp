// The program's table memory: straight from the platform's pages.
#include "records/table_pages.h"

#include "platform/platform.h"

namespace records {

void* allocate_table_pages(std::size_t size) { return platform::allocate_pages(size); }
void release_table_pages(void* pages, std::size_t size) { platform::release_pages(pages, size); }

}  // namespace records
