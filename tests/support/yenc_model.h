// A deliberately simple model of yEnc data lines, kept with the tests as the
// oracle for whole blocks: byte by byte, nothing shared with the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yenc::test {

inline std::string ModelDataLines(std::string_view source, std::int32_t lineLength) {
  std::string text;
  std::int32_t column = 0;
  for (const char c : source) {
    const auto e = static_cast<unsigned char>(static_cast<unsigned char>(c) + 42);
    if (e == 0x00 || e == 0x09 || e == 0x0A || e == 0x0D || e == 0x2E || e == 0x3D) {
      text += '=';
      text += static_cast<char>(static_cast<unsigned char>(e + 64));
      column += 2;
    } else {
      text += static_cast<char>(e);
      column += 1;
    }
    if (column >= lineLength) {
      text += "\r\n";
      column = 0;
    }
  }
  if (column > 0) text += "\r\n";
  return text;
}

}  // namespace yenc::test
