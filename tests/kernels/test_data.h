// Source bytes of the kinds that take the kernels down their different paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace yenc::test {

// kRuns alternates runs of zeros and of random bytes, so that a read may start
// plain and turn escape-heavy.
enum class Bytes { kRandom, kNoEscapes, kAllEscapes, kZeros, kHalfEscapes, kRuns };

// The six source bytes whose encoded value is escaped.
inline constexpr std::uint8_t kEscapedSources[] = {0xD6, 0xDF, 0xE0, 0xE3, 0x04, 0x13};

inline bool IsEscapedSource(std::uint8_t byte) {
  for (const std::uint8_t escaped : kEscapedSources) {
    if (byte == escaped) return true;
  }
  return false;
}

inline std::vector<std::uint8_t> MakeBytes(Bytes kind, std::size_t size, std::mt19937 &random) {
  std::vector<std::uint8_t> data(size);
  bool zeroRun = true;
  std::size_t runLeft = 0;
  for (auto &byte : data) {
    if (runLeft-- == 0) {
      zeroRun = !zeroRun;
      runLeft = random() % 600;
    }
    const auto any = static_cast<std::uint8_t>(random());
    const std::uint8_t escaped = kEscapedSources[random() % 6];
    switch (kind) {
      case Bytes::kRandom: byte = any; break;
      case Bytes::kNoEscapes: byte = IsEscapedSource(any) ? static_cast<std::uint8_t>(any ^ 0x80) : any; break;
      case Bytes::kAllEscapes: byte = escaped; break;
      case Bytes::kZeros: byte = 0; break;
      case Bytes::kHalfEscapes: byte = random() % 2 == 0 ? escaped : any; break;
      case Bytes::kRuns: byte = zeroRun ? 0 : any; break;
    }
  }
  return data;
}

}  // namespace yenc::test
