// The station table: the complete stations of the first coordinate file in
// file order, with an index from the 8-character name to the first entry of
// that name. Filled by the first-file pass, searched by the matching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace comparison {

inline constexpr std::size_t name_length = 8;

// What a coordinate of zero or below reads as: after reading, a coordinate
// is either greater than 0 or exactly this.
inline constexpr double missing_value = -100.0;

struct Station {
    char name[name_length];
    double easting = 0, northing = 0, elevation = 0;
};

class StationTable {
public:
    // Room for this many entries is reserved at start-up; the table grows
    // past it without dropping a station.
    static constexpr std::size_t reserved = 19000;

    // False when no memory could be had for the station; the table is as before.
    bool add(const Station& station);
    std::size_t count() const { return count_; }
    const Station& operator[](std::size_t i) const {
        return i < reserved ? first_[i] : more_[i / reserved - 1][i % reserved];
    }

    // The first entry whose name equals the name exactly, or nullptr.
    // Two surveys of one site list their stations in much the same order,
    // so the entry after the last one found is tried before the index.
    const Station* find(const char* name) const;

private:
    bool grow_index();
    std::size_t slot_for(std::uint64_t k) const;
    void index_last() const;
    bool first_of_name(std::size_t i) const { return (firsts_[i / 64] >> (i % 64)) & 1; }
    Station& entry(std::size_t i) { return const_cast<Station&>(std::as_const(*this)[i]); }

    Station first_[reserved];
    std::vector<std::unique_ptr<Station[]>> more_;  // further chunks of `reserved` entries
    std::size_t count_ = 0;
    // Open addressing: entry number + 1, or 0 for a free slot. The last
    // entry added waits to be indexed until the next add or search.
    mutable std::vector<std::uint32_t> slots_;
    mutable std::size_t names_ = 0;
    mutable bool last_unindexed_ = false;
    // Bit i: entry i is the first of its name, the one the index gives.
    mutable std::vector<std::uint64_t> firsts_;
    mutable std::size_t next_guess_ = 0;
};

}  // namespace comparison
