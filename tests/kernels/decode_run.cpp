/*
 * Calls a decoding loop once per piece of a text, with one state carried through all the calls,
 * and compares two such runs. The calls are compared first, then the bytes, then the final state,
 * so the message names the earliest sign of a difference. The state is taken by value, which lets
 * a caller start several runs from the same one.
 */
#include "decode_run.h"

#include <sstream>

namespace yenc::test {

DecodeRun RunInPieces(DecodeLoopRoutine routine, DecodeState state, const std::uint8_t *text, std::size_t length,
                      const std::vector<std::size_t> &cuts, std::uint8_t *out) {
  DecodeRun run;
  std::size_t consumed = 0;
  std::size_t written = 0;
  // There is one piece more than there are cuts: cuts at 3 and 9 in 14 characters give pieces of
  // 3, 6 and 5. A cut at 0 or at the end gives an empty piece, and the routine is called for it
  // too.
  for (std::size_t piece = 0; piece <= cuts.size(); ++piece) {
    const std::size_t end = piece < cuts.size() ? cuts[piece] : length;
    // The length is counted from what was really consumed, so the cuts must ascend or this
    // subtraction would wrap.
    const DecodeResult result = routine(state, text + consumed, end - consumed, out + written);
    run.calls.push_back(result);
    consumed += result.consumed;
    written += result.written;
    if (result.stop != DecodeStop::kEndOfText) break;
  }
  run.state = state;
  run.bytes.assign(out, out + written);
  return run;
}

std::string FirstDifference(const DecodeRun &expected, const DecodeRun &actual) {
  std::ostringstream difference;
  for (std::size_t i = 0; i < expected.calls.size() && i < actual.calls.size(); ++i) {
    const DecodeResult &e = expected.calls[i];
    const DecodeResult &a = actual.calls[i];
    if (e.consumed != a.consumed || e.written != a.written || e.stop != a.stop) {
      difference << "call " << i << ": consumed " << a.consumed << " (not " << e.consumed << "), written " << a.written
                 << " (not " << e.written << "), stop " << int(a.stop) << " (not " << int(e.stop) << ")";
      return difference.str();
    }
  }
  if (expected.calls.size() != actual.calls.size()) {
    difference << actual.calls.size() << " calls, not " << expected.calls.size();
    return difference.str();
  }
  // Equal calls wrote equally many bytes, so by now both byte vectors have the same size and one
  // bound serves for both.
  for (std::size_t i = 0; i < expected.bytes.size(); ++i) {
    if (expected.bytes[i] != actual.bytes[i]) {
      difference << "byte " << i << " is " << int(actual.bytes[i]) << ", not " << int(expected.bytes[i]);
      return difference.str();
    }
  }
  const DecodeState &e = expected.state;
  const DecodeState &a = actual.state;
  // From here on the differences are gathered instead of returned one by one, as state fields
  // often go wrong together.
  if (e.position != a.position) difference << "position " << int(a.position) << " (not " << int(e.position) << ") ";
  if (e.raw != a.raw) difference << "raw changed ";
  if (e.crc != a.crc) difference << "crc " << std::hex << a.crc << " (not " << e.crc << ")" << std::dec << " ";
  if (e.column != a.column) difference << "column " << a.column << " (not " << e.column << ") ";
  if (e.longestLine != a.longestLine)
    difference << "longest line " << a.longestLine << " (not " << e.longestLine << ")";
  return difference.str();
}

}  // namespace yenc::test
