// The yEnc blocks the plugin must produce, built here from the source bytes
// alone: data lines by the test model, the CRC bit by bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "support/yenc_model.h"

namespace yenc::plugin_test {

inline std::string Crc32Text(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08x", ~crc);
  return text;
}

inline std::string WholeBlock(std::string_view name, std::string_view source, std::int32_t lineLength = 128) {
  const std::string size = std::to_string(source.size());
  return "=ybegin line=" + std::to_string(lineLength) + " size=" + size + " name=" + std::string(name) + "\r\n" +
         test::ModelDataLines(source, lineLength) + "=yend size=" + size + " crc32=" + Crc32Text(source) + " \r\n";
}

// Part `number` (from 1) of `source` cut into parts of `partSize` bytes, at LineLength 128.
inline std::string PartBlock(std::string_view name, std::string_view source, std::size_t partSize,
                             std::size_t number) {
  const std::size_t begin = (number - 1) * partSize;
  const std::string_view part = source.substr(begin, partSize);
  return "=ybegin part=" + std::to_string(number) + " line=128 size=" + std::to_string(source.size()) +
         " name=" + std::string(name) + "\r\n=ypart begin=" + std::to_string(begin + 1) +
         " end=" + std::to_string(begin + part.size()) + "\r\n" + test::ModelDataLines(part, 128) +
         "=yend size=" + std::to_string(part.size()) + " part=" + std::to_string(number) +
         " pcrc32=" + Crc32Text(part) + " \r\n";
}

}  // namespace yenc::plugin_test
