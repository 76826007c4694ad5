// Messages on standard error, written in one piece each.
#include "check/message.h"

#include <cstdio>
#include <string>

namespace check {

void complain(std::string_view name, std::string_view reason) {
    std::string line;
    line.append(program_name).append(": ").append(name).append(": ").append(reason).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace check
