// A look at the records to come: the bytes of a file unit's block that no
// read has taken yet. Moves nothing and reads nothing from the file, so a
// caller may use it to prepare for the next reads (the matching looks up
// the names ahead) without changing what the reads do. Used by the
// comparison.
#pragma once

#include <cstdint>
#include <string_view>

namespace records {

// From the unit's position (where the next read begins in its input
// stream) to the end of its block; no bytes for the console, a device, a
// unit not connected, or a position outside the block.
struct BytesAhead {
    std::string_view bytes;
    std::uint64_t position = 0;
};
BytesAhead bytes_ahead(std::int32_t unit);

}  // namespace records
