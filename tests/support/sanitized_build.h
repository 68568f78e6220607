// Built with AddressSanitizer, whose quarantine and slowness change every
// memory and time figure: those are checked in the plain build only.
// GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PANEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANEL_TEST_SANITIZED 1
#endif
#endif

#if defined(PANEL_TEST_SANITIZED)
inline constexpr bool SANITIZED_BUILD = true;
#else
inline constexpr bool SANITIZED_BUILD = false;
#endif
