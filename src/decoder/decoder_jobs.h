// What one method call of a YEncDecoder does with its record once the
// method's own argument checks have passed: read a block from a source,
// decode it into a new file, verify it, or join it into a set; and leave the
// result in LastError. A refusal leaves no destination file behind.
#pragma once

#include "decoder/decoder_data.h"

namespace yenc {

// Decodes the one block of `source`, which must hold the whole of its file,
// into the new file `destination`, made only once the block's header is
// read, and deleted again when the block is refused.
bool DecodeFile(DecoderData &data, void *source, void *destination);

// Reads the one block of `source`, a whole file or a part, and checks it, writing nothing.
bool VerifyFile(DecoderData &data, void *source);

// Starts a join into the new file `destination`, or, with none, one that
// only verifies. A join still going is abandoned first.
bool BeginJoin(DecoderData &data, void *destination);

// Reads one block of the set and writes its bytes at its range.
bool JoinPart(DecoderData &data, void *source);

// Whether every byte of the set has come from a part that passed its checks.
bool JoinComplete(const DecoderData &data);

// Ends the join: true when it is complete and its whole CRC, where a part
// gave one, matches. Otherwise the destination is deleted.
bool EndJoin(DecoderData &data);

// Ends a join without success: the destination is closed and deleted.
void AbandonJoin(DecoderData &data);

}  // namespace yenc
