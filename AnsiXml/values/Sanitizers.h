// Which sanitizer the build runs under: ANSIXML_ASAN for AddressSanitizer,
// ANSIXML_TSAN for ThreadSanitizer (GCC defines __SANITIZE_*__, clang answers
// __has_feature). Internal to the library and its tests.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ANSIXML_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANSIXML_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ANSIXML_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ANSIXML_TSAN 1
#endif
#endif
