// A tolerance as the user wrote it, exact to its last digit, and the test of
// a value as the report shows it against it. Parsed by the options; used by
// the findings, the report and the plan view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace check {

class Tolerance {
public:
    // A plain decimal number of metres, 0 or more ("0.01", ".5", "1e-3",
    // an exponent of 4 digits at most); nothing for any other text.
    static std::optional<Tolerance> parse(std::string_view text);

    // The nearest double, for drawing.
    double metres() const { return metres_; }
    // The exact value with 4 decimals at least: "0.0100", "0.01005".
    const std::string& text() const { return text_; }
    // Whether a value shown with 4 decimals, such as "-0.0123", is greater
    // in magnitude: decided on its digits, so never on binary noise.
    bool exceeded_by(std::string_view shown) const;

private:
    double metres_ = 0;
    std::string text_;
    // The tolerance in whole units of 0.0001 m, rounded down, as digits
    // without leading zeros: a value shown at 4 decimals is greater than
    // the tolerance exactly when its units are greater than these.
    std::string limit_;
};

}  // namespace check
