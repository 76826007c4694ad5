// The report's sections of the analysis: the best fit, the tolerance bands,
// the significant stations and the pairs by position. Written by the
// report, each at its place.
#pragma once

#include "check/inputs.h"
#include "check/ledger.h"
#include "check/text_out.h"

namespace check {

// A station's dN, dE, dZ and horizontal distance in columns of 11, "-"
// where not formed: the columns of the beyond list and of these sections.
void difference_columns(TextOut& out, const Values& v);

// The note after a list's heading when --list was not given and the list
// holds more than the report shows.
void limit_note(TextOut& out, std::size_t count, bool list_all);

// The model, its parameters with their standard errors, sigma0 and the
// stations used and left out; nothing without a fit.
void write_fit_section(TextOut& out, const Inputs& in, bool list_all);

// Counts and shares within T, (T, 2T] and beyond 2T, and the percentiles of the
// horizontal difference; nothing without a tolerance.
void write_bands_section(TextOut& out, const Inputs& in);

// The stations significant at 95 %; nothing without --sigma.
void write_significance_section(TextOut& out, const Inputs& in, bool list_all);

// The pairs by position and the ambiguous candidates; nothing without --match-radius.
void write_position_section(TextOut& out, const Inputs& in, bool list_all);

}  // namespace check
