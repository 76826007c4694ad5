// The station table and its name index. Entries live in fixed chunks so
// that growing never moves them; the index holds one 4-byte slot per name
// at a load of at most one half, so a search costs a few probes whatever
// the size of the first file.
#include "comparison/station_table.h"

#include <bit>
#include <cstring>
#include <new>

namespace comparison {
namespace {

std::uint64_t key(const char* name) {
    std::uint64_t k;
    std::memcpy(&k, name, sizeof k);
    return k;
}

// Multiplicative hashing: a bit of the product depends only on the key's
// bits at or below it, and the key's high bytes are the name's last
// characters. The slot therefore takes the top bits, which every character
// reaches: names that differ in their last character only (P0000001,
// P0000002 ...) spread as widely as any others.
std::size_t slot_of(std::uint64_t k, std::size_t mask) {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - std::bit_width(mask)));
}

}  // namespace

// The slot of the first entry of the name, or of the free slot where it
// would go.
std::size_t StationTable::slot_for(std::uint64_t k) const {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(k, mask);
    while (slots_[i] != 0 && key((*this)[slots_[i] - 1].name) != k) i = (i + 1) & mask;
    return i;
}

// Indexes the last entry added, unless an earlier one has its name. The
// index always has room for it (see add).
void StationTable::index_last() const {
    if (!last_unindexed_) return;
    last_unindexed_ = false;
    std::size_t i = count_ - 1;
    std::uint32_t& slot = slots_[slot_for(key((*this)[i].name))];
    if (slot != 0) return;  // the search keeps finding the earlier entry
    slot = static_cast<std::uint32_t>(count_);
    firsts_[i / 64] |= std::uint64_t{1} << (i % 64);
    ++names_;
}

const Station* StationTable::find(const char* name) const {
    index_last();
    std::uint64_t k = key(name);
    std::size_t g = next_guess_;
    if (g < count_ && first_of_name(g)) {
        const Station& entry = (*this)[g];
        if (key(entry.name) == k) {
            next_guess_ = g + 1;
            return &entry;
        }
    }
    if (slots_.empty()) return nullptr;
    std::uint32_t s = slots_[slot_for(k)];
    if (s == 0) return nullptr;
    next_guess_ = s;
    return &(*this)[s - 1];
}

// A station is indexed when the next one is added or the table is searched:
// its slot, asked for in advance, has then come into the cache while the
// next station was read.
bool StationTable::add(const Station& station) {
    // Room for the last entry and this one, so that indexing never grows.
    if (2 * (names_ + 2) > slots_.size() && !grow_index()) return false;
    if (firsts_.size() * 64 == count_) {
        try {
            firsts_.push_back(0);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (count_ == (more_.size() + 1) * reserved) {
        std::unique_ptr<Station[]> chunk(new (std::nothrow) Station[reserved]);
        if (chunk == nullptr) return false;
        try {
            more_.push_back(std::move(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    index_last();
    entry(count_) = station;
    ++count_;
    last_unindexed_ = true;
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[slot_of(key(station.name), slots_.size() - 1)]);
#endif
    return true;
}

bool StationTable::grow_index() {
    std::vector<std::uint32_t> bigger;
    try {
        bigger.assign(slots_.empty() ? std::size_t{1} << 15 : slots_.size() * 2, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    slots_ = std::move(bigger);  // the old slots go at once: the entries say all
    // The indexed entries (the first of each name; the last entry added is
    // not yet among them) in file order: their names are read one after the
    // other, not at random.
    std::size_t mask = slots_.size() - 1;
    for (std::size_t e = 0; e < count_; ++e) {
        if (!first_of_name(e)) continue;
        std::size_t i = slot_of(key((*this)[e].name), mask);
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(e + 1);
    }
    return true;
}

}  // namespace comparison
