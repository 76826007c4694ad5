// Splitting a command line handed over as one string into the arguments
// after the program name. Pure; used where the platform does not split it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::string> split_command_line(std::string_view line);

}  // namespace platform
