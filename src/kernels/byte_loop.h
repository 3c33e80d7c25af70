// The byte loop shared by both passes: encodes the bytes of one read into the
// output text, breaking lines and flushing as it goes, and adds them to the
// block's CRC. It knows plain memory only: the passes hand the flushed text
// on to their sink.
//
// For each source byte: the data-byte rule (1 or 2 characters), then a flush
// when 8,192 or more bytes are pending, then CR LF when the line count has
// reached LineLength. The flush comes before the line break, so a chunk may end
// between a data line and its CR LF, but never inside an escape pair.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yenc {

inline constexpr std::int32_t kFlushThreshold = 8192;

// What a flush does with the pending text: `length` bytes from the start of
// the output text, which the loop writes over once the routine returns. The
// routine may change LineLength.
struct TextFlush {
  void (*routine)(void *context, const char *text, std::int32_t length);
  void *context;
};

struct ByteLoopOutput {
  // The output text, with room for 8,195 bytes, or for the pending text and a
  // line break when that is longer: the loop never lets more pile up.
  char *text;
  std::int32_t pending;
  // Between bytes the count stays below LineLength, but a pair may bring it
  // one past INT32_MAX before the line-break test.
  std::int64_t lineCount;
  // Read at every line-break test: a flush routine may change it between bytes.
  const std::int32_t *lineLength;
  // The running CRC-32 of the source bytes encoded so far, as Crc32Update
  // gives it.
  std::uint32_t crc;
  TextFlush flush;
};

// Hands the pending text to the flush routine and starts the text afresh.
inline void Flush(ByteLoopOutput &out) {
  out.flush.routine(out.flush.context, out.text, out.pending);
  out.pending = 0;
}

// The six encoded values that are written as "=" and the value plus 64:
// NUL, TAB, LF, CR, full stop and the equals sign.
inline constexpr bool IsEscaped(std::uint8_t encoded) {
  return encoded == 0x00 || encoded == 0x09 || encoded == 0x0A || encoded == 0x0D || encoded == 0x2E || encoded == 0x3D;
}

using ByteLoopRoutine = void (*)(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

// The portable reference, byte by byte from a table of each byte's text, after
// Crc32Update over the read.
void ByteLoopPortable(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

// The byte loop the passes run.
void RunByteLoop(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

}  // namespace yenc
