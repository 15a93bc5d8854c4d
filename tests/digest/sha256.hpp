// SHA-256 of a byte stream, fed in pieces: the digest that stands for a batch's result bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace digest {

class Sha256 {
 public:
  Sha256();
  // Adds `size` bytes at `data` to the stream.
  void add(const void* data, std::size_t size);
  // The digest of everything added, as 64 lower-case hexadecimal digits. Ends the stream.
  std::string hex();

 private:
  void block(const unsigned char* p);
  std::array<std::uint32_t, 8> h_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

}  // namespace digest
