#include <cstring>

#include "kernels/byte_loop.h"
#include "kernels/byte_texts.h"
#include "kernels/crc32.h"

namespace yenc {

void ByteLoopPortable(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length) {
  // A read of nothing leaves the CRC as it is.
  if (length > 0) out.crc = Crc32Update(out.crc, block, static_cast<std::uint32_t>(length));
  char *const text = out.text;
  const std::uint8_t *in = block;
  const std::uint8_t *const end = block + length;
  while (in != end) {
    // Neither test can be due until the text has grown by `room` characters,
    // so the bytes before that one go without them. Each byte's two
    // characters are written whatever its length, which leaves a branch for
    // the loop alone: the text stays within its room, as it is at most 8,193
    // bytes long between bytes, or the control lines alone.
    const std::int64_t room = std::min<std::int64_t>(*out.lineLength - out.lineCount, kFlushThreshold - out.pending);
    const std::int64_t stop = out.pending + room;
    std::int32_t pending = out.pending;
    do {
      const ByteText &byteText = kByteTexts[*in++];
      std::memcpy(text + pending, byteText.characters, 2);
      pending += byteText.length;
    } while (pending < stop && in != end);
    out.lineCount += pending - out.pending;
    out.pending = pending;
    if (pending < stop) break;
    // The byte that used up the room, and its tests.
    if (out.pending >= kFlushThreshold) Flush(out);
    if (out.lineCount >= *out.lineLength) {
      text[out.pending++] = '\r';
      text[out.pending++] = '\n';
      out.lineCount = 0;
    }
  }
}

}  // namespace yenc
