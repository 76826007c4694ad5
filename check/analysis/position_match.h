// Matching by position: a station found only in FIRST and one found only in
// SECOND are paired when each is the only candidate of the other file
// within the radius of the other (H horizontally, and V vertically when
// given): a unique mutual pairing. A candidate with others of the other
// file within its radius, or within the radius of one that has others, is
// ambiguous and stays unpaired. Candidates are found through a grid of
// square cells a little larger than H, so the work grows with the number
// of stations. Called by the analysis of the run.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace check {

// The radius in whole tenths of a millimetre, rounded down, as the user's
// digits give it: a distance shown at 4 decimals is within it when it has
// no more tenths.
struct Radius {
    double horizontal = 0;
    std::optional<double> vertical;
};

// A candidate: a station's coordinates (E, N, Z; has_z when Z was read).
struct Place {
    double e, n, z;
    bool has_z;
};

struct PositionMatches {
    struct Pairing {
        std::size_t first, second;  // candidates of FIRST and SECOND
    };
    std::vector<Pairing> pairs;  // in the order of FIRST's candidates
    // A candidate of FIRST left unpaired though candidates of SECOND lie
    // within its radius: those, in SECOND's order.
    struct Ambiguity {
        std::size_t first;
        std::vector<std::size_t> seconds;
    };
    std::vector<Ambiguity> ambiguous;  // in the order of FIRST's candidates
};

// Whether two places lie within the radius, on the differences as shown.
bool within(const Place& a, const Place& b, const Radius& radius);

void match_by_position(const std::vector<Place>& first, const std::vector<Place>& second, const Radius& radius,
                       PositionMatches* matches);

}  // namespace check
