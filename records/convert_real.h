// Converting the text of a real input field into a double. Pure; used by
// record input, which builds the text from the field's bytes first.
#pragma once

#include "records/frame.h"

#include <string_view>

namespace records {

// The text holds no blanks. d is the number of implied decimals of Fw.d.
// Returns done with the nearest double in *value, or 6103 (not a number) or
// 6102 (too large for a double) with *value unchanged. Raises no
// floating-point exception that traps.
Status convert_real(std::string_view text, int d, double* value);

}  // namespace records
