// What one method call does with an object's record once the method's own
// argument checks have passed: open the source and destination, run a pass,
// and leave the result in LastError.
#pragma once

#include <cstdint>

#include "encoder/encoder_data.h"
#include "encoder/sink.h"

namespace yenc {

// The common start of every job: ends any earlier job (closing a source it
// still holds), resets the job fields, reads the source's name, opens it and
// takes its size. A size that cannot be read fails the open (-1002).
bool OpenSource(EncoderData &data, void *source);

// Encodes the whole source as one block. `destination` is a FolderItem to
// create, or none when the sink is a stream.
bool RunWholeJob(EncoderData &data, void *destination, void *source, Sink sink);

// Opens the source and counts its parts; a part size of 0 or less is refused.
bool SetUpMultiPart(EncoderData &data, void *source, std::int32_t partSize);

// Encodes the next pending part into `destination` (a FolderItem to create)
// or, when none, into the sink alone.
bool RunPartJob(EncoderData &data, void *destination, Sink sink);

// Makes part `number` the next to encode, the source positioned at its
// offset, so that it and the parts after it are encoded as the job from its
// start would encode them. A number outside 1 to the part count, or no job
// with its source open, is refused; a source that cannot be positioned ends
// the job (-1002).
bool SeekPart(EncoderData &data, std::int32_t number);

bool PartsDone(const EncoderData &data);

void EndMultiPart(EncoderData &data);

}  // namespace yenc
