// A length the user gives (a tolerance, a matching radius, a sigma), exact
// to its last digit: parsed once, compared in tenths of a millimetre and
// printed as written. Parsed by the options; read by the ledger, the
// analysis sections, the report and the plan view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace check {

class Length {
public:
    // A plain decimal number of metres, 0 or more ("0.01", ".5", "1e-3",
    // an exponent of 4 digits at most); nothing for any other text.
    static std::optional<Length> parse(std::string_view text);

    // The nearest double, for drawing.
    double metres() const { return metres_; }
    // The exact value with 4 decimals at least: "0.0100", "0.01005".
    const std::string& text() const { return text_; }
    // Whether a value shown with 4 decimals, such as "-0.0123", is greater
    // in magnitude: decided on its digits, so never on binary noise.
    bool exceeded_by(std::string_view shown) const;
    // The length in whole tenths of a millimetre, rounded down, and twice
    // it the same way: a value shown at 4 decimals is beyond it exactly
    // when it has more tenths. Held at far_tenths.
    double floor_tenths() const;
    double twice_floor_tenths() const;

private:
    double metres_ = 0;
    std::string text_;
    // The tolerance in whole units of 0.0001 m, rounded down, as digits
    // without leading zeros.
    std::string limit_;
};

// A length and, where given after a comma, a second one: "H" or "H,V".
struct LengthPair {
    Length first;
    std::optional<Length> second;
};

}  // namespace check
