/*
 * Encodes a block one byte at a time into the pending text of the output, which carries the line
 * count, the CRC and the unflushed text from call to call.
 */
#include "byte_loop_model.h"

#include "kernels/crc32.h"

namespace yenc::test {

void ByteLoopModel(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length) {
  if (length > 0) out.crc = Crc32UpdatePortable(out.crc, block, static_cast<std::uint32_t>(length));
  char *const text = out.text;
  for (std::size_t i = 0; i < length; ++i) {
    const auto encoded = static_cast<std::uint8_t>(block[i] + 42);
    if (IsEscaped(encoded)) {
      text[out.pending++] = '=';
      text[out.pending++] = static_cast<char>(static_cast<std::uint8_t>(encoded + 64));
      out.lineCount += 2;
    } else {
      text[out.pending++] = static_cast<char>(encoded);
      out.lineCount += 1;
    }
    // This test comes before the line-break test, so a break due at the same byte is written after
    // the flush, against the line length the flush may have changed.
    if (out.pending >= kFlushThreshold) Flush(out);
    if (out.lineCount >= *out.lineLength) {
      text[out.pending++] = '\r';
      text[out.pending++] = '\n';
      out.lineCount = 0;
    }
  }
}

}  // namespace yenc::test
