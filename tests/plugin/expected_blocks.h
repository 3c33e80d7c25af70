// The yEnc blocks the plugin must produce, built here from the source bytes
// alone: data lines by the test model, the CRC bit by bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "support/yenc_model.h"

namespace yenc::plugin_test {

// Every byte value, escapes included, in an order that is no simple run.
// Byte i depends on i alone, so a longer source begins with a shorter one.
inline std::string SourceBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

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

// A whole-file block whose fields name `size` bytes and whose data lines
// carry `data`: fewer bytes when the source shrank under the pass.
inline std::string WholeBlockCarrying(std::string_view name, std::size_t size, std::string_view data,
                                      std::int32_t lineLength = 128) {
  const std::string sizeText = std::to_string(size);
  return "=ybegin line=" + std::to_string(lineLength) + " size=" + sizeText + " name=" + std::string(name) +
         "\r\n" + test::ModelDataLines(data, lineLength) + "=yend size=" + sizeText + " crc32=" + Crc32Text(data) +
         " \r\n";
}

inline std::string WholeBlock(std::string_view name, std::string_view source, std::int32_t lineLength = 128) {
  return WholeBlockCarrying(name, source.size(), source, lineLength);
}

// Part `number` (from 1) of a source of `sourceSize` bytes at LineLength 128,
// whose fields name `length` bytes from offset `begin` and whose data lines
// carry `data`.
inline std::string PartBlockCarrying(std::string_view name, std::size_t sourceSize, std::size_t number,
                                     std::size_t begin, std::size_t length, std::string_view data) {
  return "=ybegin part=" + std::to_string(number) + " line=128 size=" + std::to_string(sourceSize) +
         " name=" + std::string(name) + "\r\n=ypart begin=" + std::to_string(begin + 1) +
         " end=" + std::to_string(begin + length) + "\r\n" + test::ModelDataLines(data, 128) +
         "=yend size=" + std::to_string(length) + " part=" + std::to_string(number) +
         " pcrc32=" + Crc32Text(data) + " \r\n";
}

// Part `number` (from 1) of `source` cut into parts of `partSize` bytes, at LineLength 128.
inline std::string PartBlock(std::string_view name, std::string_view source, std::size_t partSize,
                             std::size_t number) {
  const std::size_t begin = (number - 1) * partSize;
  const std::string_view part = source.substr(begin, partSize);
  return PartBlockCarrying(name, source.size(), number, begin, part.size(), part);
}

}  // namespace yenc::plugin_test
