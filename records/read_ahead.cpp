// The unread bytes of a file unit's block.
#include "records/read_ahead.h"

#include "records/input_stream.h"

namespace records {

BytesAhead bytes_ahead(std::int32_t unit) {
    const Connection* c = unit == console_unit ? nullptr : find_unit(unit);
    if (c == nullptr) return {};
    std::size_t n;
    const char* p = buffered_bytes(*c, &n);
    return {p == nullptr ? std::string_view() : std::string_view(p, n), c->position};
}

}  // namespace records
