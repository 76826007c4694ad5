// The report's last section when --skip-bad-lines passed over lines of a
// point file: how many in each file, and each line's number and fault.
// Written by the run after the report; nothing when no line was passed over.
#pragma once

#include "check/point_file.h"

#include <cstdio>
#include <vector>

namespace check {

void write_skipped_lines(std::FILE* stream, const std::vector<BadLine>& first, const std::vector<BadLine>& second,
                         bool list_all);

}  // namespace check
