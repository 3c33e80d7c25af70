// Runs a decoding loop over a text cut into pieces and records every call,
// so that two variants can be compared call for call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels/decode_loop.h"

namespace yenc::test {

struct DecodeRun {
  std::vector<DecodeResult> calls;
  DecodeState state;
  std::vector<std::uint8_t> bytes;
};

// Feeds text[0, length) to `routine` in pieces that end at `cuts` (ascending
// positions inside the text) and at the text's end, each call reading on from
// where the last stopped and writing after the bytes of the calls before, until
// a call stops early. `out` has room for length + kDecodeSlack bytes; with
// `out` equal to `text`, decoding is in place.
DecodeRun RunInPieces(DecodeLoopRoutine routine, DecodeState state, const std::uint8_t *text, std::size_t length,
                      const std::vector<std::size_t> &cuts, std::uint8_t *out);

// Empty when both runs are the same, else where they first part.
std::string FirstDifference(const DecodeRun &expected, const DecodeRun &actual);

}  // namespace yenc::test
