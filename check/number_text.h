// Numbers as stadiff-check writes them: metres with 4 decimals and a 0 in
// front of the point. Used by the report, the CSV and the plan view.
#pragma once

#include <cstddef>
#include <string_view>

namespace check {

// Room for the widest value a coordinate difference can take.
class NumberText {
public:
    std::string_view view() const { return {text_, size_}; }
    operator std::string_view() const { return view(); }

private:
    friend NumberText difference_text(double x);
    friend NumberText decimal_text(long double x, int decimals);
    friend NumberText hundredths_text(long double x);
    friend NumberText units_text(unsigned long long units);
    char text_[400];
    std::size_t size_ = 0;
};

// A difference with the digits of STADIFF's report: its real editing at 4
// decimals, so that both programs show the same value for the same pair.
NumberText difference_text(double x);

// Any other value rounded to the decimals given; no sign when it shows as 0.
NumberText decimal_text(long double x, int decimals = 4);

// Whole units of 0.0001 as a value with 4 decimals: 1234 is 0.1234.
NumberText units_text(unsigned long long units);

// The same with 2 decimals, by whole hundredths, a tie rounded away from 0:
// quick, for the many positions of a plan.
NumberText hundredths_text(long double x);

}  // namespace check
