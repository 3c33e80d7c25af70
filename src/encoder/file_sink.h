// The sink of the file methods: each chunk goes to the job's DestinationFile
// in one WriteFile call, straight from the output buffer.
#pragma once

#include "encoder/encoder_data.h"
#include "encoder/sink.h"

namespace yenc {

// Its context is the job's EncoderData. After each call the buffer's length
// word holds the bytes written; a failed or short write is kept in
// DestinationFailed.
Sink FileSink(EncoderData &data);

}  // namespace yenc
