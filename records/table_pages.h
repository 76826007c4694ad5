// Memory of its own pages for a program's large tables (the station table's
// entries and name index), handed down to the platform: zeroed, and on Linux
// in huge pages where a block is large enough. Used by the comparison.
#pragma once

#include <cstddef>

namespace records {

// nullptr when no memory could be had.
void* allocate_table_pages(std::size_t size);
void release_table_pages(void* pages, std::size_t size);

}  // namespace records
