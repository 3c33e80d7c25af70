// Every decoding loop this processor supports against the portable one, on
// the fuzzer's input: each call's result, the bytes and the state, with the
// text cut at the input's places, into room of its own and in place.
// Deviations are not tolerated.
//
// Input: a byte whose low bit sets raw and whose next bits pick the starting
// position (one that the text can be in: a dot pending at a line start only
// in raw text), four bytes of running CRC, a count of cuts and their places
// (two bytes each), then the text.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_run.h"
#include "fuzz_input.h"
#include "kernels/decode_loop_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace yenc;
  fuzz::Input input{data, size};
  DecodeState start;
  const std::uint8_t flags = input.Byte();
  start.raw = (flags & 1) != 0;
  start.position = static_cast<DecodePosition>((flags >> 1) % (start.raw ? 5 : 4));
  for (int i = 0; i < 4; ++i) start.crc = start.crc << 8 | input.Byte();
  std::vector<std::size_t> cuts(input.Byte() % 8);
  for (auto &cut : cuts) cut = static_cast<std::size_t>(input.Byte() | input.Byte() << 8);

  // Exactly sized, so that a read past the text or a write past the room is caught.
  const std::vector<std::uint8_t> text(input.at, input.at + input.left);
  for (auto &cut : cuts) cut = std::min(cut, text.size());
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::uint8_t> out(text.size() + kDecodeSlack);
  const test::DecodeRun expected =
      test::RunInPieces(&DecodeLoopPortable, start, text.data(), text.size(), cuts, out.data());
  for (const DecodeLoopKernel &kernel : AvailableDecodeLoops()) {
    std::string difference = test::FirstDifference(expected, test::RunInPieces(kernel.routine, start, text.data(),
                                                                               text.size(), cuts, out.data()));
    if (!difference.empty()) fuzz::Deviation("decoding loop", kernel.name, difference);
    std::copy(text.begin(), text.end(), out.begin());
    difference = test::FirstDifference(expected, test::RunInPieces(kernel.routine, start, out.data(), text.size(), cuts,
                                                                   out.data()));
    if (!difference.empty()) fuzz::Deviation("decoding loop", kernel.name, "in place: " + difference);
  }
  return 0;
}
