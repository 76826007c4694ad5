// The look-ahead over the second file's block.
#include "comparison/look_ahead.h"

#include "records/field_scan.h"
#include "records/read_ahead.h"

#include <cstring>
#include <string_view>

namespace comparison {
namespace {

// The name in columns 6-13 of a record of `size` bytes that ends in its
// LF; a shorter record supplies blanks, as the station read does, and so
// does a CR, which ends the field.
std::uint64_t name_in(const char* record, std::size_t size) {
    if (size > 5 + name_length && records::line_end_bytes(records::load_word(record + 5)) == 0) {
        return name_key(record + 5);
    }
    char name[name_length];
    std::size_t k = 0;
    for (; k < name_length && 5 + k < size - 1 && record[5 + k] != '\r'; ++k) name[k] = record[5 + k];
    for (; k < name_length; ++k) name[k] = ' ';
    return name_key(name);
}

}  // namespace

std::size_t LookAhead::step(const StationTable& table) {
    // The names whose records have been read; the last of them is the
    // station just read.
    const records::BytesAhead ahead = records::bytes_ahead(unit_);
    const std::uint64_t at = ahead.position;
    std::size_t expected = StationTable::none;
    while (count_ > 0 && names_[first_].at < at) {
        expected = names_[first_].entry;
        first_ = (first_ + 1) % depth;
        --count_;
    }
    // The next two stations' entries, their slots asked for at an earlier
    // step; each name's once.
    for (std::size_t k = 0; k < count_ && k < 2; ++k) {
        Name& n = names_[(first_ + k) % depth];
        if (!n.asked) n.entry = table.expect_entry(n.key);
        n.asked = true;
    }

    const std::string_view bytes = ahead.bytes;
    if (scanned_ < at) scanned_ = at;
    while (count_ < depth && scanned_ - at < bytes.size()) {
        const char* record = bytes.data() + (scanned_ - at);
        std::size_t left = bytes.size() - static_cast<std::size_t>(scanned_ - at);
        const void* lf = std::memchr(record, '\n', left);
        if (lf == nullptr) break;  // the block's end cuts it: seen in the next block
        std::size_t size = static_cast<std::size_t>(static_cast<const char*>(lf) - record) + 1;
        if (size > 5 && record[3] == '1') {
            Name& n = names_[(first_ + count_) % depth];
            n = {scanned_, name_in(record, size), StationTable::none, false};
            ++count_;
            table.expect_slot(n.key);
        }
        scanned_ += size;
    }
    return expected;
}

}  // namespace comparison
