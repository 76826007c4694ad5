// The CSV of stadiff-check (RFC 4180: a header row, CR LF line ends): the
// ledger's rows in its order, one per station: those of SECOND, compared or
// only-second, in file order, then those of FIRST not compared (only-first,
// or not-compared: a later station of a name repeated in FIRST), each with
// its differences and its coordinates in both files. Written by the run.
#pragma once

#include "check/inputs.h"

#include <cstdio>

namespace check {

void write_csv(std::FILE* stream, const Inputs& in);

}  // namespace check
