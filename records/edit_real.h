// Editing a double into a real output field Fw.d: the exact text of the
// field, or w asterisks when it does not fit. Pure; used by record output.
#pragma once

#include <cstddef>

namespace records {

// Writes exactly w characters to out (w >= 1, 0 <= d <= 30).
void edit_real(double x, int w, int d, char* out);

}  // namespace records
