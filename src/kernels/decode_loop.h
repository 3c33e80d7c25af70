// The decoding loop: turns the data text of a yEnc block back into bytes.
//
// The text may hold many lines and may be cut anywhere between calls; the
// state carries what the loop needs across a cut. For each byte of the text:
// CR and LF are dropped (LF starts a new line); "=" makes the next byte an
// escaped one, whose value is taken 64 down before the 42 that every byte is
// taken down by; every other byte becomes its value less 42 (mod 256).
//
// The loop stops early in two cases:
// - at a line start that holds "=y", a control line ("=yend", "=ypart"):
//   the "=" is consumed, `consumed` stops before the "y", and the caller reads
//   the control line from there;
// - at an "=" followed by CR or LF, which no encoder writes: `consumed` stops
//   at that CR or LF.
//
// With `raw` set the text came as a server sends it: a line that starts with
// ".." stands for one that starts with "." (NNTP's doubled dot). Off, a line's
// leading ".." is data, as a saved file may hold it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yenc {

// Where the loop stands in the text, carried from one call to the next.
enum class DecodePosition : std::uint8_t {
  kInLine,           // inside a data line
  kAfterEscape,      // after an "=" inside a line: the next byte is escaped
  kLineStart,        // at the start of a line (the text's first, or after LF)
  kLineStartEquals,  // after an "=" at a line start: "y" makes a control line
  kLineStartDot,     // raw text only: after a "." at a line start, written
                     // already (of a doubled dot, the second is dropped)
};

enum class DecodeStop : std::uint8_t {
  kEndOfText,    // every byte of the text was consumed
  kControlLine,  // stopped before the "y" of an "=y" at a line start
  kLoneEscape,   // stopped at the CR or LF that follows an "="
};

struct DecodeState {
  DecodePosition position = DecodePosition::kLineStart;
  bool raw = false;
  // The running CRC-32 of the bytes written, as Crc32Update gives it.
  std::uint32_t crc = 0;
  // The bytes other than CR and LF of the line under way so far (a line's
  // doubled dot counts twice), and the most that any line ended by LF had.
  std::uint64_t column = 0;
  std::uint64_t longestLine = 0;
};

struct DecodeResult {
  std::size_t consumed;  // bytes of text read
  std::size_t written;   // bytes decoded into `out`
  DecodeStop stop;
};

// `out` has room for the text's length plus kDecodeSlack bytes; the loop may
// write over bytes past `written`. `out` may be `text` itself: the loop never
// writes ahead of what it has read.
inline constexpr std::size_t kDecodeSlack = 64;

using DecodeLoopRoutine = DecodeResult (*)(DecodeState &state, const std::uint8_t *text, std::size_t length,
                                           std::uint8_t *out);

// The portable reference, byte by byte.
DecodeResult DecodeLoopPortable(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);

// The decoding loop the decoder runs, chosen at run time.
DecodeResult RunDecodeLoop(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out);

}  // namespace yenc
