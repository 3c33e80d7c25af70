// The text of every source byte, for loops that encode without a branch on
// the escapes: each byte writes both characters of its entry and moves on by
// its length. A plain byte's second character is "=", which the next byte's
// text writes over, or which stays after the end of the text.
#pragma once

#include <array>
#include <cstdint>

#include "kernels/byte_loop.h"

namespace yenc {

struct alignas(4) ByteText {
  char characters[2];
  std::uint8_t length;
};

inline constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> texts{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto encoded = static_cast<std::uint8_t>(byte + 42);
    if (IsEscaped(encoded)) {
      texts[byte] = {{'=', static_cast<char>(static_cast<std::uint8_t>(encoded + 64))}, 2};
    } else {
      texts[byte] = {{static_cast<char>(encoded), '='}, 1};
    }
  }
  return texts;
}();

}  // namespace yenc
