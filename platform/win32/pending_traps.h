// The x87 unit holds a trapped floating-point exception back until its next
// waiting instruction; an overflow found when a result is stored may wait
// that way for ever. The writes and the process end raise it first, so that
// a trap ends the run before anything more is written. Used by files.cpp and
// process.cpp only.
#pragma once

namespace platform {

inline void raise_pending_traps() {
#if defined(__GNUC__) && defined(__i386__)
    __asm__ volatile("fwait");
#endif
}

}  // namespace platform
