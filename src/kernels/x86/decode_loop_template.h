// The vector decoding loop, compiled once per instruction set: the including
// file defines, in an anonymous namespace and with its target attributes,
//
//   YENC_VECTOR_ISA          the instruction sets, as for YENC_KERNEL
//   YENC_DECODE_LOOP         the name of the function to define
//   Window                   a window of text, with the masks `equals`, `cr`
//                            and `lf`: bit i set when byte i is that byte; the
//                            window has as many bytes as a mask has bits
//   LoadWindow(text)         the next window, all read before any is written
//   Find(window, byte)       the mask of that byte in the window
//   Emit(out, window, keep, escaped)
//                            writes the bytes whose bit is set in `keep`, in
//                            order, each less 42 and less 64 more where its
//                            bit is set in `escaped`; returns how many
//   CountBits(mask)          the number of bits set
//   YENC_DECODE_CRC          optionally, a class that computes the CRC of the
//                            bytes written as they come (see BlockCrc for
//                            what it offers)
//
// and then includes this file. Emit may write up to a window's bytes from `out`:
// since a window never writes more bytes than it reads, that stays within the
// window itself when decoding is in place.
//
// A window is taken whole, without a branch on where its escapes and lines
// fall, when they are of the kinds an encoder writes. The few others (an "="
// after an "=", a CR after an "=" or at a line start, a control line) go to
// the portable loop, which also stops where the text calls for it.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "kernels/crc32.h"
#include "kernels/decode_bytes.h"

namespace yenc::x86 {

namespace {

using Mask = decltype(Window::equals);
constexpr std::size_t kWindow = 8 * sizeof(Mask);

// The CRC of the bytes written, taken by Crc32Update a block at a time, while
// the block is still in the first-level cache.
class BlockCrc {
 public:
  BlockCrc(std::uint32_t running, const std::uint8_t *out) : value_(running), done_(out) {}
  // After each window: the end of the bytes written so far.
  void Take(const std::uint8_t *end) {
    if (static_cast<std::size_t>(end - done_) >= kBlockBytes) Add(end);
  }
  std::uint32_t Finish(const std::uint8_t *end) {
    Add(end);
    return value_;
  }

 private:
  static constexpr std::size_t kBlockBytes = 16384;

  void Add(const std::uint8_t *end) {
    value_ = Crc32Update(value_, done_, static_cast<std::uint32_t>(end - done_));
    done_ = end;
  }

  std::uint32_t value_;
  const std::uint8_t *done_;
};

#ifndef YENC_DECODE_CRC
#define YENC_DECODE_CRC BlockCrc
#endif

// The position between windows as bits, each 0 or 1, that shift into the
// next window's masks.
struct Carry {
  Mask afterEquals;      // the next byte is escaped
  Mask lineStart;        // the next byte starts a line
  Mask lineStartEquals;  // that "=" was a line's first byte
  Mask lineStartDot;     // raw text: after a line's first dot

  static Carry Of(DecodePosition position) {
    using enum DecodePosition;
    return {position == kAfterEscape || position == kLineStartEquals, position == kLineStart,
            position == kLineStartEquals, position == kLineStartDot};
  }

  DecodePosition Position() const {
    using enum DecodePosition;
    if (lineStartEquals != 0) return kLineStartEquals;
    if (afterEquals != 0) return kAfterEscape;
    if (lineStart != 0) return kLineStart;
    return lineStartDot != 0 ? kLineStartDot : kInLine;
  }
};

// Whether a control line starts in the window: a "y" after one of the "="
// that start lines, which are rare enough to be looked at one by one.
inline bool ControlLineIn(const std::uint8_t *text, Mask afterStartEquals) {
  for (; afterStartEquals != 0; afterStartEquals &= afterStartEquals - 1) {
    if (text[std::countr_zero(afterStartEquals)] == 'y') return true;
  }
  return false;
}

}  // namespace

namespace {

// The loop over the text's whole windows, with `raw` fixed, so that what the
// text of a server needs costs the text of a file nothing.
template <bool kRaw>
YENC_INLINE(YENC_VECTOR_ISA)
DecodeResult DecodeWindows(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out,
                           YENC_DECODE_CRC &crc) {
  const std::uint8_t *in = text;
  const std::uint8_t *const windowsEnd = text + length / kWindow * kWindow;
  std::uint8_t *to = out;
  Carry carry = Carry::Of(state.position);
  std::uint64_t column = state.column;
  std::uint64_t longestLine = state.longestLine;
  for (; in != windowsEnd; in += kWindow) {
    const Window window = LoadWindow(in);
    const Mask escaped = (window.equals << 1) | carry.afterEquals;
    const Mask lineStarts = (window.lf << 1) | carry.lineStart;
    const Mask startEquals = lineStarts & window.equals;
    Mask drop = window.equals | window.cr | window.lf;
    Mask hard = (drop & escaped) | (lineStarts & window.cr);
    Mask startDots = 0;
    if constexpr (kRaw) {
      // A line's first dot is data; a dot right after it is dropped.
      const Mask dots = Find(window, '.');
      startDots = lineStarts & dots;
      const Mask afterStartDots = (startDots << 1) | carry.lineStartDot;
      drop |= afterStartDots & dots;
      hard |= afterStartDots & window.cr;
    }
    const Mask afterStartEquals = (startEquals << 1) | carry.lineStartEquals;
    if ((hard | afterStartEquals) != 0 && (hard != 0 || ControlLineIn(in, afterStartEquals))) {
      state.position = carry.Position();
      state.column = column;
      state.longestLine = longestLine;
      const DecodeResult step = DecodeBytesPortable(state, in, kWindow, to);
      to += step.written;
      if (step.stop != DecodeStop::kEndOfText) {
        return {static_cast<std::size_t>(in - text) + step.consumed, static_cast<std::size_t>(to - out), step.stop};
      }
      crc.Take(to);
      carry = Carry::Of(state.position);
      column = state.column;
      longestLine = state.longestLine;
      continue;
    }
    to += Emit(to, window, ~drop, escaped);
    crc.Take(to);
    // Bytes other than CR and LF make the lines; one LF at most, as lines of
    // more than 64 bytes have, takes no branch.
    Mask counted = ~(window.cr | window.lf);
    if ((window.lf & (window.lf - 1)) == 0) {
      const Mask before = window.lf ^ (window.lf - 1);
      const std::uint64_t ended = 0 - std::uint64_t{window.lf != 0};
      const std::uint64_t line = (column + CountBits(counted & before)) & ended;
      longestLine = std::max(longestLine, line);
      column = column + CountBits(counted) - line;
    } else {
      for (Mask lf = window.lf; lf != 0; lf &= lf - 1) {
        const Mask before = (lf & (~lf + 1)) - 1;
        longestLine = std::max<std::uint64_t>(longestLine, column + CountBits(counted & before));
        column = 0;
        counted &= ~before;
      }
      column += CountBits(counted);
    }
    constexpr int kLast = kWindow - 1;
    carry = {window.equals >> kLast, window.lf >> kLast, startEquals >> kLast, startDots >> kLast};
  }
  state.position = carry.Position();
  state.column = column;
  state.longestLine = longestLine;
  return {static_cast<std::size_t>(in - text), static_cast<std::size_t>(to - out), DecodeStop::kEndOfText};
}

}  // namespace

YENC_KERNEL(YENC_VECTOR_ISA)
DecodeResult YENC_DECODE_LOOP(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  YENC_DECODE_CRC crc(state.crc, out);
  DecodeResult result = state.raw ? DecodeWindows<true>(state, text, length, out, crc)
                                  : DecodeWindows<false>(state, text, length, out, crc);
  if (result.stop == DecodeStop::kEndOfText) {
    const DecodeResult rest =
        DecodeBytesPortable(state, text + result.consumed, length - result.consumed, out + result.written);
    result = {result.consumed + rest.consumed, result.written + rest.written, rest.stop};
  }
  state.crc = crc.Finish(out + result.written);
  return result;
}

}  // namespace yenc::x86
