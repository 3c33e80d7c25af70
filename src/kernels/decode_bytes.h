// The portable decoding loop without its CRC, for the kernels, which hand it
// the windows of text they do not take themselves and add the CRC of its
// bytes to theirs.
#pragma once

#include "kernels/decode_loop.h"

namespace yenc {

// As DecodeLoopPortable, but state.crc is left as it is.
DecodeResult DecodeBytesPortable(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);

}  // namespace yenc
