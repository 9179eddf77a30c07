#pragma once
// SWEETINK_ASAN is 1 in AddressSanitizer builds, with GCC (which defines
// __SANITIZE_ADDRESS__) and with clang (which only answers __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define SWEETINK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEETINK_ASAN 1
#endif
#endif
#ifndef SWEETINK_ASAN
#define SWEETINK_ASAN 0
#endif
