// Units: the numbers that name connected files and devices in the record
// statements, their open by name, the identity of what they hold, and their
// close. The connections behind them are the record layer's own
// (connection.h). Used by the comparison and stadiff-check. The open and the
// identity are implemented in open.cpp, the close in connection.cpp.
#pragma once

#include "records/status.h"

#include <cstdint>
#include <string_view>

namespace records {

// An open accepts the unit numbers -32767 to 32767, so that no file unit
// can take console_unit's number.
inline constexpr std::int32_t min_unit = -32767;
inline constexpr std::int32_t max_unit = 32767;

// The unit number that names the console in reads and writes.
inline constexpr std::int32_t console_unit = INT32_MIN;

// Connects the unit to the file or device of the name, a character field
// passed whole with its blanks; the status text is "OLD" or "UNKNOWN". With
// the error branch a failure comes back as its code; without it, it ends
// the run.
Status open_unit(std::int32_t unit, std::string_view name, std::string_view status,
                 bool error_branch);

// The identity of the file or device a unit is connected to, as the open
// took it from the opened handle: equal for one file under every name that
// reaches it. False for a unit that holds none with an identity.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
bool unit_identity(std::int32_t unit, FileIdentity* id);

// Disconnects the unit and keeps its file; harmless on a unit not connected.
Status close_unit(std::int32_t unit);

}  // namespace records
