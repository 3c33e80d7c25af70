// The vector decoding loop, compiled once per instruction set: the including
// file defines, in an anonymous namespace and with its target attributes,
//
//   YENC_VECTOR_ISA          the instruction sets, as for YENC_KERNEL
//   YENC_DECODE_LOOP         the name of the function to define
//   Window                   64 bytes of text, with the masks `equals`, `cr`
//                            and `lf`: bit i set when byte i is that byte
//   LoadWindow(text)         the next 64 bytes, all read before any is written
//   EmitPlain(out, window)   writes the 64 bytes, each less 42
//   Emit(out, window, keep, escaped)
//                            writes the bytes whose bit is set in `keep`, in
//                            order, each less 42 and less 64 more where its
//                            bit is set in `escaped`; returns how many
//   CountBits(mask)          the number of bits set
//
// and then includes this file. Emit and EmitPlain may write up to 64 bytes
// from `out`: since a window never writes more bytes than it reads, that
// stays within the window itself when decoding is in place.
//
// A window is taken whole when its escapes, line ends and line starts are of
// the kinds an encoder writes; the few others (an "=" after an "=", a CR
// after an "=" or at a line start, a control line) go to the portable loop,
// which also stops where the text calls for it. The CRC is taken from the
// bytes written, a block at a time, while they are still in the cache.

#include <algorithm>
#include <cstdint>

#include "kernels/crc32.h"
#include "kernels/decode_bytes.h"

namespace yenc::x86 {

namespace {

constexpr std::size_t kWindow = 64;
// Text decoded before the CRC of its bytes is taken: those bytes stay in the
// first-level cache.
constexpr std::size_t kBlockBytes = 16384;
static_assert(kBlockBytes % kWindow == 0);

constexpr std::uint64_t Bit(bool set) { return set ? 1u : 0u; }

struct WindowPlan {
  std::uint64_t keep;
  std::uint64_t escaped;
  DecodePosition end;
};

// What the window's bytes become, or false when the portable loop must take
// it. Line starts are rare, so the bytes at them are looked at one by one.
YENC_INLINE(YENC_VECTOR_ISA)
bool PlanWindow(const Window &window, const std::uint8_t *text, DecodePosition position, bool raw, WindowPlan &plan) {
  const std::uint64_t escaped = (window.equals << 1) | Bit(position == DecodePosition::kAfterEscape) |
                                Bit(position == DecodePosition::kLineStartEquals);
  const std::uint64_t lineStarts = (window.lf << 1) | Bit(position == DecodePosition::kLineStart);
  if (((window.equals | window.cr | window.lf) & escaped) != 0 || (lineStarts & window.cr) != 0) return false;
  for (std::uint64_t afterStartEquals =
           ((lineStarts & window.equals) << 1) | Bit(position == DecodePosition::kLineStartEquals);
       afterStartEquals != 0; afterStartEquals &= afterStartEquals - 1) {
    if (text[__builtin_ctzll(afterStartEquals)] == 'y') return false;
  }
  std::uint64_t drop = window.equals | window.cr | window.lf;
  DecodePosition end = DecodePosition::kInLine;
  if ((window.equals >> 63) != 0) {
    end = (lineStarts >> 63) != 0 ? DecodePosition::kLineStartEquals : DecodePosition::kAfterEscape;
  } else if ((window.lf >> 63) != 0) {
    end = DecodePosition::kLineStart;
  }
  if (raw) {
    // A line's first dot is data; a dot right after it is dropped.
    std::uint64_t afterStartDots = Bit(position == DecodePosition::kLineStartDot);
    for (std::uint64_t starts = lineStarts; starts != 0; starts &= starts - 1) {
      const int at = __builtin_ctzll(starts);
      if (text[at] != '.') continue;
      if (at == 63) {
        end = DecodePosition::kLineStartDot;
      } else {
        afterStartDots |= std::uint64_t{1} << (at + 1);
      }
    }
    for (; afterStartDots != 0; afterStartDots &= afterStartDots - 1) {
      const int at = __builtin_ctzll(afterStartDots);
      if (text[at] == '.') drop |= std::uint64_t{1} << at;
      if (text[at] == '\r') return false;
    }
  }
  plan = {~drop, escaped, end};
  return true;
}

// Adds the window's bytes other than CR and LF to the line under way, ending
// a line at each LF.
YENC_INLINE(YENC_VECTOR_ISA) void CountColumns(DecodeState &state, const Window &window) {
  std::uint64_t counted = ~(window.cr | window.lf);
  for (std::uint64_t lf = window.lf; lf != 0; lf &= lf - 1) {
    const std::uint64_t before = (lf & (~lf + 1)) - 1;
    state.longestLine = std::max<std::uint64_t>(state.longestLine, state.column + CountBits(counted & before));
    state.column = 0;
    counted &= ~before;
  }
  state.column += CountBits(counted);
}

}  // namespace

YENC_KERNEL(YENC_VECTOR_ISA)
DecodeResult YENC_DECODE_LOOP(DecodeState &state, const std::uint8_t *text, std::size_t length, std::uint8_t *out) {
  std::size_t consumed = 0;
  std::size_t written = 0;
  DecodeStop stop = DecodeStop::kEndOfText;
  while (consumed < length && stop == DecodeStop::kEndOfText) {
    const std::size_t blockEnd = consumed + std::min(length - consumed, kBlockBytes);
    const std::size_t blockStart = written;
    while (consumed < blockEnd) {
      if (blockEnd - consumed >= kWindow) {
        const Window window = LoadWindow(text + consumed);
        WindowPlan plan;
        if ((window.equals | window.cr | window.lf) == 0 && state.position == DecodePosition::kInLine) {
          EmitPlain(out + written, window);
          written += kWindow;
          state.column += kWindow;
          consumed += kWindow;
          continue;
        }
        if (PlanWindow(window, text + consumed, state.position, state.raw, plan)) {
          written += Emit(out + written, window, plan.keep, plan.escaped);
          CountColumns(state, window);
          state.position = plan.end;
          consumed += kWindow;
          continue;
        }
      }
      const DecodeResult step =
          DecodeBytesPortable(state, text + consumed, std::min(kWindow, blockEnd - consumed), out + written);
      consumed += step.consumed;
      written += step.written;
      if (step.stop != DecodeStop::kEndOfText) {
        stop = step.stop;
        break;
      }
    }
    state.crc = Crc32Update(state.crc, out + blockStart, static_cast<std::uint32_t>(written - blockStart));
  }
  return {consumed, written, stop};
}

}  // namespace yenc::x86
