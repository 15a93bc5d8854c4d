// Included first by every public header of callvorel. The library's interface is C++20 (std::span
// among others): a translation unit compiled as an earlier standard stops here, with a message
// that says why, before any other error. The CMake target callvorel::scattering carries C++20; with
// the flags of pkg-config, which choose no standard, pass -std=c++20 (or a later one) yourself.
#pragma once

#if !defined(__cplusplus) || __cplusplus < 202002L
#error "callvorel requires C++20: compile with -std=c++20 or later"
#endif
