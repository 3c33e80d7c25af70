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

// Both passes encode no byte past what their fields name, and leave LastError
// 1 when the last read failed or the source gave fewer bytes than that; 0
// otherwise.

// Encodes the SourceSize bytes from SourceFile's position as one block
// without part fields, then closes both files. Returns false only when the
// host could not make the output buffer (nothing reached the sink).
bool EncodeWholeFile(EncoderData &data, Sink sink);

// Encodes part PartsEncoded + 1, of PartSize bytes at most, from offset
// NextPartOffset (reading up to it first when an earlier part's reads fell
// short), then closes DestinationFile when open and advances NextPartOffset
// by PartSize. SourceFile stays open. Returns false only as EncodeWholeFile does.
bool EncodeNextPart(EncoderData &data, Sink sink);

}  // namespace yenc
