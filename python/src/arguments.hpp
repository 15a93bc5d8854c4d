// The arguments the module's functions share, checked as Python hands them over.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <optional>
#include <string>

inline constexpr long long kMaxThreads = 65536;  // more threads than any machine has cores

// The thread count of a batch: 0 for every processor the process may run on, or 1 to
// kMaxThreads; ValueError otherwise.
inline unsigned threadsArgument(long long threads) {
  if (threads < 0 || threads > kMaxThreads)
    throw pybind11::value_error("threads = " + std::to_string(threads) +
                                ": give None or 0 for every hardware thread, or a count up to " +
                                std::to_string(kMaxThreads));
  return static_cast<unsigned>(threads);
}

// The values of a result array the batch writes in place: ValueError unless it holds `expected`
// values, and for a read-only array.
template <class T>
T* resultPointer(pybind11::array_t<T, pybind11::array::c_style>& out, pybind11::ssize_t expected,
                 const char* name) {
  if (out.size() != expected)
    throw pybind11::value_error(std::string(name) + " holds " + std::to_string(out.size()) +
                                " values where the batch writes " + std::to_string(expected));
  return out.mutable_data();  // raises for a read-only array
}

// The same for a result that may be left out: nullptr for None.
template <class T>
T* resultPointer(std::optional<pybind11::array_t<T, pybind11::array::c_style>>& out,
                 pybind11::ssize_t expected, const char* name) {
  return out ? resultPointer(*out, expected, name) : nullptr;
}
