// The comparison run: the program's main routine, from the banner to the
// stop. Started by the program entry.
#pragma once

namespace comparison {

[[noreturn]] void run_comparison();

}  // namespace comparison
