// The look-ahead of the second-file pass: the station records still ahead
// in the unit's block are picked out by their type digit, and their names
// asked into the cache from the station table a few stations before the
// matching searches them, so that the cache misses of those searches
// overlap instead of queueing one after the other. Only hints: the
// matching finds the same without them, and nothing is read for them.
#pragma once

#include "comparison/station_table.h"

#include <cstdint>

namespace comparison {

class LookAhead {
public:
    explicit LookAhead(std::int32_t unit) : unit_(unit) {}

    // One step, before the matching of the station just read: the next
    // stations' entries are asked for (their slots were asked for at an
    // earlier step), and the slots of the names that come into view.
    // Returns the entry asked for the station just read, most likely the
    // one the matching will find, or StationTable::none.
    std::size_t step(const StationTable& table);

private:
    static constexpr std::size_t depth = 4;  // names in view at most
    struct Name {
        std::uint64_t at;  // where its record starts in the input stream
        std::uint64_t key;
        std::size_t entry;  // the entry asked for, once it has been
        bool asked;
    };

    std::int32_t unit_;
    std::uint64_t scanned_ = 0;  // where the next record to look at starts
    Name names_[depth];          // in file order from names_[first_]
    std::size_t first_ = 0, count_ = 0;
};

}  // namespace comparison
