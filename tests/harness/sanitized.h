// Whether the tests and the programs under test are built with
// AddressSanitizer. It reserves terabytes of address space for its shadow
// memory, its allocator ends the process instead of failing an allocation,
// and its operator new, part of the program itself, cannot be replaced by a
// preloaded one: tests of failed allocations skip such a build.
#pragma once

namespace harness {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace harness
