// Whether this test program is built with AddressSanitizer (SANITIZE=1, the fuzz build): there
// the slowest tests take a smaller sample of their cases, as a case costs several times as long.
#pragma once

namespace korvane::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderSanitizers = true;
#else
inline constexpr bool UnderSanitizers = false;
#endif
#else
inline constexpr bool UnderSanitizers = false;
#endif

}  // namespace korvane::test
