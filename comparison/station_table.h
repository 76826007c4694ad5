// The station table: the complete stations of the first coordinate file in
// file order (its entries), and an index from the 8-character name to the
// first entry of that name (its name index). Filled by the first-file pass,
// searched by the matching and by stadiff-check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace comparison {

inline constexpr std::size_t name_length = 8;

// What a coordinate of zero or below reads as: after reading, a coordinate
// is either greater than 0 or exactly this.
inline constexpr double missing_value = -100.0;

// 32 bytes: an entry that starts on a multiple of 32 lies in one cache line.
struct Station {
    char name[name_length];
    double easting = 0, northing = 0, elevation = 0;
};

// A name's 8 characters as one number: two names are equal when their keys are.
inline std::uint64_t name_key(const char* name) {
    std::uint64_t k;
    std::memcpy(&k, name, sizeof k);
    return k;
}

// The entries, numbered from 0 in file order. Room for the first `reserved`
// is reserved with the table; later ones go into blocks of 2 MB of the
// table's own pages (huge pages where the system has them), which never
// move once filled.
class StationEntries {
public:
    static constexpr std::size_t reserved = 19000;

    StationEntries() = default;
    StationEntries(const StationEntries&) = delete;
    StationEntries& operator=(const StationEntries&) = delete;
    ~StationEntries();

    // False when no memory could be had for the entry.
    bool append(const Station& station) {
        if (count_ < reserved) {
            first_[count_++] = station;
            return true;
        }
        const std::size_t i = (count_ - reserved) & (block_entries - 1);
        if (i == 0) return append_in_new_block(station);
        more_.back()[i] = station;
        ++count_;
        return true;
    }
    std::size_t count() const { return count_; }
    const Station& operator[](std::size_t i) const {
        if (i < reserved) return first_[i];
        i -= reserved;
        return more_[i >> block_shift][i & (block_entries - 1)];
    }

private:
    bool append_in_new_block(const Station& station);
    static constexpr std::size_t block_shift = 16;
    static constexpr std::size_t block_entries = std::size_t{1} << block_shift;  // 2 MB of entries

    Station first_[reserved];
    std::vector<Station*> more_;
    std::size_t count_ = 0;
};

// The name index: open addressing with linear probing over 4-byte slots,
// at a load of at most one half. A slot holds its entry's number + 1 in its
// low bits and, above them, a tag made of more bits of the name's hash, so
// that a probe of another name seldom needs its entry fetched; 0 is a free
// slot. Only the first entry of each name is indexed.
class NameIndex {
public:
    static constexpr std::size_t none = SIZE_MAX;

    NameIndex() = default;
    NameIndex(const NameIndex&) = delete;
    NameIndex& operator=(const NameIndex&) = delete;
    ~NameIndex();

    // The number of the indexed entry of the name, or none.
    std::size_t find(std::uint64_t key, const StationEntries& entries) const;
    // Whether entry e is the one the index gives for its name.
    bool is_first(std::size_t e) const { return e < 64 * firsts_.size() && ((firsts_[e / 64] >> (e % 64)) & 1); }

    // Makes room for entries up to number `count` and one more name; false
    // when the index could not grow (it is then as before). Most often
    // there is room, which the test here tells without a call.
    bool make_room(const StationEntries& entries, std::size_t count) {
        if (count < room_entries_ && names_ < room_names_) return true;
        return grow(entries, count);
    }
    // Indexes entry e unless an earlier entry has its name. Needs the room
    // that make_room made.
    void insert(const StationEntries& entries, std::size_t e);

    // Hints for a look-up to come, changing nothing: the key's first slot
    // is asked into the cache; later, with that slot at hand, the entry of
    // the first slot whose tag is the key's, most likely the name's. Its
    // number is returned (or none) for the search to try first.
    void expect_slot(std::uint64_t key) const;
    std::size_t expect_entry(std::uint64_t key, const StationEntries& entries) const;

private:
    struct Hash {
        std::size_t slot;
        std::uint32_t tag;  // already in place above the entry bits
    };
    static Hash hash(std::uint64_t key, int slot_bits, std::uint32_t entry_mask);
    Hash hash(std::uint64_t key) const { return hash(key, slot_bits_, entry_mask()); }
    std::size_t next_tagged(const Hash& h, std::size_t i) const;
    std::size_t slot_of(const Hash& h, std::uint64_t key, const StationEntries& entries) const;
    std::size_t entry_in(std::uint32_t slot) const { return (slot & entry_mask()) - 1; }
    bool grow(const StationEntries& entries, std::size_t count);
    bool rebuild(const StationEntries& entries, int slot_bits, int entry_bits);
    std::uint32_t entry_mask() const { return static_cast<std::uint32_t>((std::uint64_t{1} << entry_bits_) - 1); }

    std::uint32_t* slots_ = nullptr;
    int slot_bits_ = 0;   // 2^slot_bits_ slots
    int entry_bits_ = 0;  // the low bits that hold the entry number + 1
    std::size_t names_ = 0;
    std::vector<std::uint64_t> firsts_;  // bit e: entry e is indexed
    // Below these the index has room for an entry number and one more name
    // (both 0 before it has slots): a marking bit and entry bits for the
    // number, and a free half of the slots. note_room sets them whenever the
    // index changes size.
    std::size_t room_entries_ = 0;
    std::size_t room_names_ = 0;
    void note_room();
};

class StationTable {
public:
    static constexpr std::size_t reserved = StationEntries::reserved;
    static constexpr std::size_t none = NameIndex::none;

    // False when no memory could be had for the station; the table is as before.
    bool add(const Station& station);
    std::size_t count() const { return entries_.count(); }
    const Station& operator[](std::size_t i) const { return entries_[i]; }

    // The first entry whose name equals the name exactly, or nullptr.
    const Station* find(const char* name) const;
    // The number of that entry, or none. The entry `guess` is tried first:
    // a caller that walks the entries in file order finds it there without
    // a look-up.
    std::size_t find_number(std::uint64_t key, std::size_t guess = none) const {
        if (guess < entries_.count() && index_.is_first(guess) && name_key(entries_[guess].name) == key) return guess;
        return search(key);
    }

    // Hints for a look-up of the name to come (see NameIndex).
    void expect_slot(std::uint64_t key) const { index_.expect_slot(key); }
    std::size_t expect_entry(std::uint64_t key) const { return index_.expect_entry(key, entries_); }

private:
    // find_number past its guess.
    std::size_t search(std::uint64_t key) const;
    StationEntries entries_;
    NameIndex index_;
    // The last entry added waits to be indexed until the next one is added:
    // its slot, asked for when it came, is then at hand. Until then a
    // search compares it by itself.
    bool last_waits_ = false;
};

// Searches of the table for the names of another table's entries in their
// order (stadiff-check walks one table against the other). While the two
// follow one order the entry after the last one found is tried first; out
// of it each search is prepared a few entries ahead (the slot 16 ahead, the
// entry 8 ahead), so that searches landing at random in a large table
// overlap their cache misses.
class SearchInOrder {
public:
    SearchInOrder(const StationTable& table, const StationTable& names) : table_(table), names_(names) {}

    // The first entry of the table named as entry i of `names`: its number
    // (or StationTable::none), or the entry itself (or nullptr).
    std::size_t find_number(std::size_t i);
    const Station* find(std::size_t i) {
        std::size_t e = find_number(i);
        return e == StationTable::none ? nullptr : &table_[e];
    }

private:
    const StationTable& table_;
    const StationTable& names_;
    std::size_t next_ = 0;  // the entry after the last one found
    bool in_order_ = true;
};

}  // namespace comparison
