// Bytes in which no run repeats at any short distance, so that bytes read
// from the wrong place of a file, or in the wrong order, show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yenc::test {

inline std::string NoiseBytes(std::size_t size, std::uint32_t seed = 1) {
  std::string bytes(size, '\0');
  for (char &c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace yenc::test
