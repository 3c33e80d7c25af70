// The two encoding passes: a whole source, or the next part of a multipart
// job, turned into one complete yEnc block that reaches a sink chunk by chunk.
#pragma once

#include <cstdint>

#include "encoder/encoder_data.h"
#include "encoder/sink.h"
#include "host/file_access.h"

namespace yenc {

inline constexpr std::int32_t kReadBlockSize = kFileBlockSize;
inline constexpr std::int32_t kOutputBufferSize = 8292;

// Room for the control lines of a block whose name has this many bytes, plus
// what the byte loop can add before the first flush: 8,292 bytes whenever the
// control lines are short.
std::int32_t OutputBufferSizeFor(std::intptr_t nameLength);

// What a pass did. The passes only read the record; its job records what
// they report and closes the files.
struct PassReport {
  // False when the host could not make the output buffer: nothing reached the sink.
  bool made;
  // The last read failed, or the source gave fewer bytes than the block's fields name.
  bool lacksData;
  // Bytes read from SourceFile, those read to catch up with the part included.
  std::int64_t bytesRead;
};

// Encodes the SourceSize bytes from SourceFile's position as one block
// without part fields; no byte past what its fields name.
PassReport EncodeWholeFile(const EncoderData &data, Sink sink);

// Encodes part PartsEncoded + 1, of PartSize bytes at most, from offset
// NextPartOffset, reading up to it first when the source stands before it
// (an earlier part's reads fell short).
PassReport EncodeNextPart(const EncoderData &data, Sink sink);

}  // namespace yenc
