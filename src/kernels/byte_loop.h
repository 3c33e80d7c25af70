// The byte loop shared by both passes: encodes the bytes of one read into the
// output buffer, breaking lines and flushing to the sink as it goes, and adds
// them to the block's CRC.
//
// For each source byte: the data-byte rule (1 or 2 characters), then a flush
// when 8,192 or more bytes are pending, then CR LF when the line count has
// reached LineLength. The flush comes before the line break, so a chunk may end
// between a data line and its CR LF, but never inside an escape pair.
#pragma once

#include <cstddef>
#include <cstdint>

#include "encoder/sink.h"
#include "host/host_string_access.h"

namespace yenc {

inline constexpr std::int32_t kFlushThreshold = 8192;

struct PassOutput {
  HostString buffer;
  char *text;
  std::int32_t pending;
  std::int32_t lineCount;
  Sink sink;
  // Read at every line-break test: a sink routine may change it between bytes.
  const std::int32_t *lineLength;
  // The running CRC-32 of the source bytes encoded so far, as Crc32Update
  // gives it.
  std::uint32_t crc;
};

// Stores the pending count in the length word, hands the buffer to the sink
// and starts the text afresh.
inline void Flush(PassOutput &out) {
  SetStringLength(out.buffer, out.pending);
  out.sink.routine(out.sink.context, out.buffer);
  out.pending = 0;
}

// The six encoded values that are written as "=" and the value plus 64:
// NUL, TAB, LF, CR, full stop and the equals sign.
inline constexpr bool IsEscaped(std::uint8_t encoded) {
  return encoded == 0x00 || encoded == 0x09 || encoded == 0x0A || encoded == 0x0D || encoded == 0x2E ||
         encoded == 0x3D;
}

using ByteLoopRoutine = void (*)(PassOutput &out, const std::uint8_t *block, std::size_t length);

// The portable reference, byte by byte, after Crc32Update over the read.
void ByteLoopPortable(PassOutput &out, const std::uint8_t *block, std::size_t length);

// The byte loop the passes run.
void RunByteLoop(PassOutput &out, const std::uint8_t *block, std::size_t length);

}  // namespace yenc
