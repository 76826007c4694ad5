// The station table's entries and name index. A search costs a few probes
// whatever the size of the first file; in a large table each of them lands
// at random, so the arrays sit in huge pages where the system has them and
// the look-ups to come can be asked into the cache in advance.
#include "comparison/station_table.h"

#include "records/table_pages.h"

#include <algorithm>
#include <bit>
#include <new>

namespace comparison {
namespace {

constexpr std::size_t entry_block_bytes = (std::size_t{1} << 16) * sizeof(Station);
static_assert(sizeof(Station) == 32, "an entry is half a cache line");

inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
    // A hint has no effect that the compiler can see: without this, a
    // caller that drops a look-up's result would lose the hint as well.
    asm volatile("" : : "r"(p));
#else
    (void)p;
#endif
}

}  // namespace

StationEntries::~StationEntries() {
    for (Station* block : more_) records::release_table_pages(block, entry_block_bytes);
}

// The first entry of a block: the block is had first.
bool StationEntries::append_in_new_block(const Station& station) {
    try {
        more_.reserve(more_.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    void* block = records::allocate_table_pages(entry_block_bytes);
    if (block == nullptr) return false;
    more_.push_back(static_cast<Station*>(block));
    more_.back()[0] = station;
    ++count_;
    return true;
}

// Multiplicative hashing: a bit of the product depends only on the key's
// bits at or below it, and the key's high bytes are the name's last
// characters. The slot therefore takes the top bits, which every character
// reaches: names that differ in their last character only (P0000001,
// P0000002 ...) spread as widely as any others. The tag takes the bits
// below the slot's.
// The tag bits are the 32 below the slot's with the entry bits cleared.
NameIndex::Hash NameIndex::hash(std::uint64_t key, int slot_bits, std::uint32_t entry_mask) {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    return {static_cast<std::size_t>(h >> (64 - slot_bits)),
            static_cast<std::uint32_t>((h << slot_bits) >> 32) & ~entry_mask};
}

NameIndex::~NameIndex() {
    if (slots_ != nullptr) records::release_table_pages(slots_, sizeof(std::uint32_t) << slot_bits_);
}

// From slot i on, the first slot that is free or holds the hash's tag: the
// probes of other names are passed without their entries.
std::size_t NameIndex::next_tagged(const Hash& h, std::size_t i) const {
    std::size_t mask = (std::size_t{1} << slot_bits_) - 1;
    while (slots_[i] != 0 && (slots_[i] & ~entry_mask()) != h.tag) i = (i + 1) & mask;
    return i;
}

// The slot of the key's entry, or the free slot where it would go.
std::size_t NameIndex::slot_of(const Hash& h, std::uint64_t key, const StationEntries& entries) const {
    std::size_t mask = (std::size_t{1} << slot_bits_) - 1;
    std::size_t i = next_tagged(h, h.slot);
    while (slots_[i] != 0 && name_key(entries[entry_in(slots_[i])].name) != key) i = next_tagged(h, (i + 1) & mask);
    return i;
}

std::size_t NameIndex::find(std::uint64_t key, const StationEntries& entries) const {
    if (slots_ == nullptr) return none;
    std::uint32_t s = slots_[slot_of(hash(key), key, entries)];
    return s == 0 ? none : entry_in(s);
}

// The probe is made in place, not called: every station is inserted, and
// the call's register saves cost more than the probe.
[[gnu::flatten]] void NameIndex::insert(const StationEntries& entries, std::size_t e) {
    const std::uint64_t key = name_key(entries[e].name);
    const Hash h = hash(key);
    // Most often the name's first slot is free, and no probe is needed.
    std::size_t i = slots_[h.slot] == 0 ? h.slot : slot_of(h, key, entries);
    if (slots_[i] != 0) return;  // an earlier entry has the name
    slots_[i] = h.tag | static_cast<std::uint32_t>(e + 1);
    firsts_[e / 64] |= std::uint64_t{1} << (e % 64);
    ++names_;
}

// The slots grow when one more name would fill more than half of them, and
// the entry bits when an entry number would not fit; both mean building the
// index again from the entries, which say all it holds.
bool NameIndex::grow(const StationEntries& entries, std::size_t count) {
    if (firsts_.size() * 64 <= count) {
        try {
            firsts_.resize(count / 64 + 1, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        note_room();
    }
    int slot_bits = slot_bits_ == 0 ? 15 : slot_bits_;
    if (2 * (names_ + 1) > (std::size_t{1} << slot_bits)) ++slot_bits;
    int entry_bits = entry_bits_ < slot_bits ? slot_bits : entry_bits_;
    if (count + 1 > entry_mask() && entry_bits == entry_bits_) ++entry_bits;
    if (entry_bits > 32 || slot_bits > 32) return false;
    if (slot_bits == slot_bits_ && entry_bits == entry_bits_) return true;
    return rebuild(entries, slot_bits, entry_bits);
}

void NameIndex::note_room() {
    if (slots_ == nullptr) return;
    room_entries_ = std::min<std::size_t>(64 * firsts_.size(), entry_mask());
    room_names_ = std::size_t{1} << (slot_bits_ - 1);
}

bool NameIndex::rebuild(const StationEntries& entries, int slot_bits, int entry_bits) {
    auto* bigger = static_cast<std::uint32_t*>(records::allocate_table_pages(sizeof(std::uint32_t) << slot_bits));
    if (bigger == nullptr) return false;
    if (slots_ != nullptr) records::release_table_pages(slots_, sizeof(std::uint32_t) << slot_bits_);
    slots_ = bigger;  // zeroed: every slot free
    slot_bits_ = slot_bits;
    entry_bits_ = entry_bits;
    // The indexed entries in file order, taken from the bits that mark
    // them: their names are read one after the other, not at random. The
    // index's sizes are held apart from the slots, which the loop writes.
    std::uint32_t* const slots = slots_;
    const std::uint32_t mask_of_entries = entry_mask();
    const std::size_t mask = (std::size_t{1} << slot_bits) - 1;
    for (std::size_t w = 0; w < firsts_.size(); ++w) {
        for (std::uint64_t bits = firsts_[w]; bits != 0; bits &= bits - 1) {
            const std::size_t e = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
            const Hash h = hash(name_key(entries[e].name), slot_bits, mask_of_entries);
            std::size_t i = h.slot;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = h.tag | static_cast<std::uint32_t>(e + 1);
        }
    }
    note_room();
    return true;
}

void NameIndex::expect_slot(std::uint64_t key) const {
    if (slots_ != nullptr) prefetch(&slots_[hash(key).slot]);
}

std::size_t NameIndex::expect_entry(std::uint64_t key, const StationEntries& entries) const {
    if (slots_ == nullptr) return none;
    Hash h = hash(key);
    std::uint32_t s = slots_[next_tagged(h, h.slot)];
    if (s == 0) return none;
    prefetch(&entries[entry_in(s)]);
    return entry_in(s);
}

// The station is indexed when the next one is added (see last_waits_).
bool StationTable::add(const Station& station) {
    std::size_t n = entries_.count();
    if (!index_.make_room(entries_, n)) return false;
    if (!entries_.append(station)) return false;
    if (last_waits_) index_.insert(entries_, n - 1);
    last_waits_ = true;
    index_.expect_slot(name_key(station.name));
    return true;
}

std::size_t StationTable::search(std::uint64_t key) const {
    std::size_t e = index_.find(key, entries_);
    if (e != none || !last_waits_) return e;
    std::size_t last = entries_.count() - 1;
    return name_key(entries_[last].name) == key ? last : none;
}

std::size_t SearchInOrder::find_number(std::size_t i) {
    if (!in_order_) {
        if (i + 16 < names_.count()) table_.expect_slot(name_key(names_[i + 16].name));
        if (i + 8 < names_.count()) table_.expect_entry(name_key(names_[i + 8].name));
    }
    std::size_t e = table_.find_number(name_key(names_[i].name), in_order_ ? next_ : StationTable::none);
    in_order_ = e == next_;
    if (e != StationTable::none) next_ = e + 1;
    return e;
}

const Station* StationTable::find(const char* name) const {
    std::size_t e = find_number(name_key(name));
    return e == none ? nullptr : &entries_[e];
}

}  // namespace comparison
