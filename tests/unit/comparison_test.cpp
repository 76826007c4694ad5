// The comparison's own logic: the station table and its first-entry search,
// the differences and the choice of line.
#include "comparison/matching.h"
#include "comparison/station_table.h"

#include "station_of.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using comparison::Line;
using comparison::Station;


TEST(StationTable, TheSearchFindsTheFirstEntryOfAnExactName) {
    comparison::StationTable table;
    table.add(station("STA1", 1, 1, 1));
    table.add(station("STA1", 2, 2, 2));
    table.add(station("sta1", 3, 3, 3));
    table.add(station("STA 1", 4, 4, 4));
    EXPECT_EQ(table.count(), 4u);
    EXPECT_EQ(table.find(station("STA1", 0, 0, 0).name)->easting, 1);
    EXPECT_EQ(table.find(station("sta1", 0, 0, 0).name)->easting, 3);
    EXPECT_EQ(table.find(station("STA 1", 0, 0, 0).name)->easting, 4);
    EXPECT_EQ(table.find(station("STA1 ", 0, 0, 0).name)->easting, 1) << "blank-padded to 8";
    EXPECT_EQ(table.find(station("STA2", 0, 0, 0).name), nullptr);
}

// Searches in and out of file order: each finds the first entry of its
// name, never a later duplicate.
TEST(StationTable, SearchesInAnyOrderFindTheFirstEntry) {
    comparison::StationTable table;
    const char* names[] = {"A", "B", "A", "C", "B", "D", "D"};  // a duplicate added last
    for (int i = 0; i < 7; ++i) table.add(station(names[i], i + 1, 0, 0));
    const struct {
        const char* name;
        double first;  // 0: not found
    } searches[] = {{"A", 1}, {"B", 2}, {"A", 1}, {"C", 4}, {"B", 2}, {"A", 1}, {"A", 1},
                    {"D", 6}, {"E", 0}, {"D", 6}, {"C", 4}, {"D", 6}, {"B", 2}, {"B", 2}};
    for (const auto& s : searches) {
        const Station* found = table.find(station(s.name, 0, 0, 0).name);
        if (s.first == 0) {
            EXPECT_EQ(found, nullptr) << s.name;
        } else {
            ASSERT_NE(found, nullptr) << s.name;
            EXPECT_EQ(found->easting, s.first) << s.name;
        }
    }
}

// The last station added is indexed only at the next add: a search right
// after an add must already see it, and a duplicate added last must not
// hide the first entry of its name.
TEST(StationTable, SearchesBetweenAddsSeeTheLastStation) {
    comparison::StationTable table;
    const struct {
        const char* added;
        const char* searched;
        double first;  // 0: not found
    } steps[] = {{"A", "A", 1}, {"A", "A", 1}, {"B", "B", 3}, {"C", "A", 1},
                 {"B", "B", 3}, {"D", "C", 4}, {"E", "E", 7}, {"F", "G", 0}};
    for (int i = 0; i < 8; ++i) {
        table.add(station(steps[i].added, i + 1, 0, 0));
        const Station* found = table.find(station(steps[i].searched, 0, 0, 0).name);
        if (steps[i].first == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(found->easting, steps[i].first) << i;
        }
    }
    EXPECT_EQ(table.find(station("F", 0, 0, 0).name)->easting, 8);
}

TEST(StationTable, GrowsPastItsReservedRoomWithoutLosingAStation) {
    comparison::StationTable table;
    constexpr int n = 100000;
    for (int i = 0; i < n; ++i) table.add(station(std::string("S").append(std::to_string(i)), i + 1, 0, 0));
    for (int i = 0; i < n; i += 2) table.add(station(std::string("S").append(std::to_string(i)), -1, 0, 0));
    ASSERT_EQ(table.count(), n + n / 2u);
    for (int i = 0; i < n; ++i) {
        const Station* s = table.find(station(std::string("S").append(std::to_string(i)), 0, 0, 0).name);
        ASSERT_NE(s, nullptr) << i;
        ASSERT_EQ(s->easting, i + 1) << i;
    }
    EXPECT_EQ(table[n].easting, -1);
}

// Entries go into the reserved room, then into blocks of their own: the
// entries on either side of each edge hold what was added there.
TEST(StationTable, EntriesOnEitherSideOfABlockEdgeHoldWhatWasAdded) {
    auto table = std::make_unique<comparison::StationTable>();
    constexpr std::size_t block = std::size_t{1} << 16;
    constexpr std::size_t n = comparison::StationTable::reserved + 2 * block + 2;
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(table->add(station("S" + std::to_string(i % 1000), i + 1.0, 0, 0)));
    ASSERT_EQ(table->count(), n);
    const std::size_t reserved = comparison::StationTable::reserved;
    for (std::size_t edge : {reserved, reserved + block, reserved + 2 * block}) {
        for (std::size_t i : {edge - 1, edge, edge + 1}) EXPECT_EQ((*table)[i].easting, i + 1.0) << i;
    }
}

// The index is built again when its slots fill to one half and when an
// entry number outgrows the slot's entry bits; a search must find what a
// scan from the first entry finds at every size, between adds, whatever
// entry is tried first, and with the entry a look-ahead asked for as that
// try. Names from a small pool make many duplicates (the entry bits grow
// while the names stay few); a large pool makes most names new (the slots
// grow).
TEST(StationTable, SearchesFindWhatAScanFromTheFirstEntryFinds) {
    struct Case {
        const char* label;
        int pool;  // names drawn from P0 .. P(pool-1)
        int adds;
        bool padded;  // P0000000 .. : only the last characters differ
    } cases[] = {
        {"three names, entry bits outgrown", 3, 140000, false},
        {"mostly new names, slots outgrown", 400000, 150000, false},
        {"names repeated a few times", 30000, 150000, false},
        {"names that differ in their last characters", 70000, 70000, true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto table = std::make_unique<comparison::StationTable>();
        std::unordered_map<std::uint64_t, std::size_t> first;  // the scan's answer
        auto name_of = [&](int k) {
            std::string digits = std::to_string(k);
            return "P" + std::string(c.padded ? 7 - digits.size() : 0, '0') + digits;
        };
        auto check = [&](const Station& wanted) {
            const std::uint64_t key = comparison::name_key(wanted.name);
            auto it = first.find(key);
            const std::size_t want = it == first.end() ? comparison::StationTable::none : it->second;
            const std::size_t count = table->count();
            const std::size_t guesses[] = {comparison::StationTable::none, random() % (count + 1), count - 1,
                                           table->expect_entry(key)};
            for (std::size_t guess : guesses) ASSERT_EQ(table->find_number(key, guess), want) << guess;
            ASSERT_EQ(table->find(wanted.name), want == comparison::StationTable::none ? nullptr : &(*table)[want]);
        };
        for (int i = 0; i < c.adds; ++i) {
            const Station s = station(name_of(static_cast<int>(random() % c.pool)), i, 0, 0);
            ASSERT_TRUE(table->add(s));
            first.emplace(comparison::name_key(s.name), static_cast<std::size_t>(i));
            if (i % 97 == 0) check(s);  // right after its add
            if (i % 89 == 0) check(station(name_of(static_cast<int>(random() % c.pool)), 0, 0, 0));
        }
        for (int k = 0; k < c.pool; ++k) check(station(name_of(k), 0, 0, 0));
        check(station("ABSENT", 0, 0, 0));
    }
}

// A slot's tag is only a filter: two names whose hashes agree in all the
// bits that slot and tag take must both be indexed and found. Such a pair
// is searched for among random names (the index's multiplier; in a small
// index slot and tag take the top 32 bits).
TEST(StationTable, NamesOfTheSameSlotAndTagAreBothFound) {
    std::unordered_map<std::uint64_t, std::string> seen;
    std::string a, b;
    std::mt19937 random(11);
    for (int k = 0; b.empty() && k < 2000000; ++k) {
        std::string name(8, ' ');
        for (char& ch : name) ch = static_cast<char>('A' + random() % 26);
        std::uint64_t top = (comparison::name_key(station(name, 0, 0, 0).name) * 0x9E3779B97F4A7C15ull) >> 32;
        auto [it, added] = seen.emplace(top, name);
        if (!added && it->second != name) a = it->second, b = name;
    }
    ASSERT_FALSE(b.empty());
    comparison::StationTable table;
    for (const std::string& name : {a, b, std::string("OTHER"), a}) table.add(station(name, 1 + table.count(), 0, 0));
    for (const auto& [name, entry] : {std::pair{a, 0}, {b, 1}, {std::string("OTHER"), 2}}) {
        const Station* found = table.find(station(name, 0, 0, 0).name);
        EXPECT_EQ(found, &table[entry]) << name;
    }
}

// A walk of one table against another finds for each entry what a search
// of its own finds, whether the two follow one order, another, or one for a
// while and then none, and past names the other table lacks or repeats.
TEST(StationTable, ASearchInOrderFindsWhatEachSearchFinds) {
    constexpr int n = 60000;
    auto table = std::make_unique<comparison::StationTable>();
    for (int i = 0; i < n; ++i) table->add(station("P" + std::to_string(i % 50000), i, 0, 0));  // repeats
    std::vector<int> same(n), shuffled(n), switching(n);
    for (int i = 0; i < n; ++i) same[i] = i;
    shuffled = same;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    for (int i = 0; i < n; ++i) switching[i] = (i / 1000) % 2 == 0 ? i : shuffled[i];
    for (const auto* order : {&same, &shuffled, &switching}) {
        auto names = std::make_unique<comparison::StationTable>();
        for (int k : *order) names->add(station((k % 7 == 3 ? "Q" : "P") + std::to_string(k), 0, 0, 0));
        comparison::SearchInOrder search(*table, *names);
        for (std::size_t i = 0; i < names->count(); ++i) {
            ASSERT_EQ(search.find(i), table->find((*names)[i].name)) << i;
        }
    }
}

TEST(Matching, DifferencesAreFirstMinusSecondWhereBothArePresent) {
    auto d = comparison::differences(station("A", 1000.5, 2000.25, 300), station("A", 1000, 2000, -100));
    EXPECT_EQ(d.east, 0.5);
    EXPECT_EQ(d.north, 0.25);
    EXPECT_EQ(d.elevation, comparison::no_difference);
    d = comparison::differences(station("A", -100, 0.0001, 5), station("A", 7, 0.0001, 6));
    EXPECT_EQ(d.east, comparison::no_difference);
    EXPECT_EQ(d.north, 0.0);
    EXPECT_EQ(d.elevation, -1.0);
}

TEST(Matching, TheLineIsChosenByEastingAndElevation) {
    constexpr double none = comparison::no_difference;
    struct Case {
        double east, elevation;
        Line line;
    } cases[] = {
        {0.1, 0.2, Line::full},
        {0.1, none, Line::horizontal},
        {none, 0.2, Line::elevation},
        {none, none, Line::none},
        {-1.0E6, 0.2, Line::none},
        {0.1, -1.0E6, Line::none},
        {-1.5E6, 0.2, Line::elevation},
        {0.1, -1.5E6, Line::horizontal},
        {-999999.99, -999999.99, Line::full},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparison::choose_line({none, c.east, c.elevation}), c.line)
            << c.east << " " << c.elevation;
    }
}

}  // namespace
