// Messages of stadiff-check on standard error, in the one form it uses:
// "stadiff-check: NAME: reason". Used by every part of the program.
#pragma once

#include <string_view>

namespace check {

inline constexpr std::string_view program_name = "stadiff-check";

// The exit statuses: nothing beyond a tolerance, something beyond one, trouble.
inline constexpr int within_tolerance = 0;
inline constexpr int beyond_tolerance = 1;
inline constexpr int trouble = 2;

void complain(std::string_view name, std::string_view reason);

}  // namespace check
