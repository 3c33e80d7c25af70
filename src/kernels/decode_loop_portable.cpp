/*
 * Decodes yEnc text byte by byte into the caller's buffer, taking 42 off each character and a
 * further 64 after an escape. Position and column are loaded from DecodeState and stored back on
 * return, so a text may be cut between calls even inside an escape pair. Each input byte yields at
 * most one output byte, so `out` needs no more than `length` bytes. The CRC then runs over just
 * the bytes written, also after an early stop.
 */
#include "kernels/crc32.h"
#include "kernels/decode_bytes.h"
#include "kernels/decode_loop.h"

namespace yenc {

namespace {

constexpr std::uint8_t kCr = '\r';
constexpr std::uint8_t kLf = '\n';

// Crc32Update takes 32-bit lengths.
std::uint32_t CrcOf(std::uint32_t running, const std::uint8_t *data, std::size_t length) {
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (length > 0) {
    const std::size_t piece = length < kPiece ? length : kPiece;
    running = Crc32Update(running, data, static_cast<std::uint32_t>(piece));
    data += piece;
    length -= piece;
  }
  return running;
}

}  // namespace

DecodeResult DecodeBytesPortable(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  DecodePosition position = state.position;
  std::uint64_t column = state.column;
  std::size_t written = 0;
  std::size_t i = 0;
  DecodeStop stop = DecodeStop::kEndOfText;
  for (; i < length; ++i) {
    const std::uint8_t c = text[i];
    if (c == kCr || c == kLf) {
      // An "=" still waiting for its character stops the loop with i at the line break,
      // unconsumed.
      if (position == DecodePosition::kAfterEscape || position == DecodePosition::kLineStartEquals) {
        stop = DecodeStop::kLoneEscape;
        break;
      }
      // A CR changes neither column nor position; the LF alone ends the line.
      if (c == kCr) continue;
      if (column > state.longestLine) state.longestLine = column;
      column = 0;
      position = DecodePosition::kLineStart;
      continue;
    }
    // The "=" wrote nothing when it was read, so no output needs undoing here.
    if (position == DecodePosition::kLineStartEquals && c == 'y') {
      stop = DecodeStop::kControlLine;
      break;
    }
    ++column;
    switch (position) {
      case DecodePosition::kAfterEscape:
      case DecodePosition::kLineStartEquals:
        // The cast wraps modulo 256: "=}" gives 125 - 106 = 19, and "=@" gives 64 - 106, which
        // becomes 214.
        out[written++] = static_cast<std::uint8_t>(c - 64 - 42);
        position = DecodePosition::kInLine;
        continue;
      case DecodePosition::kLineStart:
        if (c == '=') {
          position = DecodePosition::kLineStartEquals;
          continue;
        }
        if (c == '.' && state.raw) {
          out[written++] = static_cast<std::uint8_t>('.' - 42);
          position = DecodePosition::kLineStartDot;
          continue;
        }
        break;
      case DecodePosition::kLineStartDot:
        // The line's first dot was written as data, so the second of a
        // doubled dot is the one dropped: the bytes are the same, and nothing
        // waits to be written across a cut.
        position = DecodePosition::kInLine;
        if (c == '.') continue;
        break;
      case DecodePosition::kInLine: break;
    }
    if (c == '=') {
      position = DecodePosition::kAfterEscape;
      continue;
    }
    out[written++] = static_cast<std::uint8_t>(c - 42);
    position = DecodePosition::kInLine;
  }
  state.position = position;
  state.column = column;
  return {i, written, stop};
}

DecodeResult DecodeLoopPortable(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  const DecodeResult result = DecodeBytesPortable(state, text, length, out);
  state.crc = CrcOf(state.crc, out, result.written);
  return result;
}

}  // namespace yenc
