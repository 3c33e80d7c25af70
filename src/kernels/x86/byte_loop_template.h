// The vector byte loop, compiled once per instruction set: the including
// file defines, in an anonymous namespace and with its target attributes,
//
//   YENC_VECTOR_ISA          the instruction sets, as for YENC_KERNEL
//   YENC_BYTE_LOOP           the name of the function to define
//   kWidth                   source bytes per vector: 16, 32 or 64
//   Chunk                    a vector of encoded bytes; its `mask` member, an
//                            unsigned integer of kWidth bits or more, has bit i
//                            set when byte i is in the escape set
//   Load(source)             the next kWidth bytes, encoded
//   Store<kPlainLikely>(place, chunk)
//                            writes the chunk's text, escape pairs expanded,
//                            and returns its length; it may write up to
//                            2 * kWidth bytes. kPlainLikely tells it that most
//                            chunks hold no escape
//   kPlainPath               whether Store has a faster path for that case
//   CountBits(mask)          the number of bits set
//   YENC_CRC                 optionally, a class that computes the CRC of the
//                            read from its vectors as they are encoded (see
//                            SeparateCrc for what it offers); without it the
//                            CRC comes from Crc32Update, before the encoding
//
// and then includes this file.
//
// The read is encoded in two steps, a piece at a time. First the text of the
// piece's bytes, escape pairs expanded and nothing else, goes to a staging
// buffer, vector after vector, without a branch on where lines end. Then that
// text is copied out a run at a time, each run ending where the reference
// would flush or break the line: after the character that brings the line to
// LineLength or the pending text to the flush threshold, or one further when
// that character is the "=" of a pair, since "=" is never a text of its own.
// So a line costs one step however its escapes fall. Each run is copied
// exactly, never past its end, so the output takes no more room than the
// reference's: 8,195 bytes, or the control lines and a line break.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "kernels/crc32.h"

namespace yenc::x86 {

namespace {

// Source bytes staged at a time; a multiple of kWidth.
constexpr std::size_t kPieceBytes = 4096;
static_assert(kPieceBytes % kWidth == 0);

// The piece's text: at most 2 characters a byte, and Store may write
// 2 * kWidth bytes from the end of the text before it.
constexpr std::size_t kStagingRoom = 2 * kPieceBytes + 2 * kWidth;

using EscapeMask = decltype(Chunk::mask);

// The escapes among the first `bytes` of a vector, bytes < kWidth.
YENC_INLINE(YENC_VECTOR_ISA) std::size_t EscapesBefore(EscapeMask mask, std::size_t bytes) {
  return CountBits(mask & ((EscapeMask{1} << bytes) - 1));
}

// The CRC of the read as Crc32Update computes it, ahead of its text.
class SeparateCrc {
 public:
  // The vectors the CRC takes at a time, a group; the groups of a read follow
  // one another from its start, and the bytes after the last one are left to
  // Finish.
  static constexpr std::size_t kVectors = 1;

  SeparateCrc(std::uint32_t running, const std::uint8_t *block, std::size_t length)
      : value_(Crc32Update(running, block, static_cast<std::uint32_t>(length))) {}
  // Whether the CRC has taken its first group (with Start, vector kIndex of
  // the group at a time; the later groups with Add).
  bool Started() const { return true; }
  template <std::size_t kIndex>
  void Start(const Chunk &) {}
  template <std::size_t kIndex>
  void Add(const Chunk &) {}
  std::uint32_t Finish() const { return value_; }

 private:
  std::uint32_t value_;
};

#ifndef YENC_CRC
#define YENC_CRC SeparateCrc
#endif

// Vector kIndex of a group: loaded, given to the CRC, its text written.
template <bool kPlainLikely, bool kFirstGroup, std::size_t kIndex, typename Crc>
YENC_INLINE(YENC_VECTOR_ISA)
void EncodeGroupVector(char *&out, const std::uint8_t *group, Crc &crc) {
  const Chunk chunk = Load(group + kIndex * kWidth);
  if constexpr (kFirstGroup) {
    crc.template Start<kIndex>(chunk);
  } else {
    crc.template Add<kIndex>(chunk);
  }
  out += Store<kPlainLikely>(out, chunk);
}

// A group's vectors one after another, spelt out so that each has its own
// registers in the CRC whatever the optimiser unrolls.
template <bool kPlainLikely, bool kFirstGroup, typename Crc, std::size_t... kIndex>
YENC_INLINE(YENC_VECTOR_ISA)
void EncodeGroup(char *&out, const std::uint8_t *group, Crc &crc, std::index_sequence<kIndex...>) {
  (EncodeGroupVector<kPlainLikely, kFirstGroup, kIndex>(out, group, crc), ...);
}

// Writes the text of `length` bytes, at most kPieceBytes, to `staged` and
// returns its length. The CRC takes the vectors in groups.
template <bool kPlainLikely, typename Crc>
YENC_INLINE(YENC_VECTOR_ISA)
std::size_t Expand(char *staged, const std::uint8_t *piece, std::size_t length, Crc &crc) {
  constexpr std::size_t kGroupBytes = Crc::kVectors * kWidth;
  static_assert(kPieceBytes % kGroupBytes == 0);
  char *out = staged;
  const std::uint8_t *in = piece;
  const std::uint8_t *const groupsEnd = piece + (length - length % kGroupBytes);
  constexpr auto kIndices = std::make_index_sequence<Crc::kVectors>();
  if (in != groupsEnd && !crc.Started()) {
    EncodeGroup<kPlainLikely, true>(out, in, crc, kIndices);
    in += kGroupBytes;
  }
  for (; in != groupsEnd; in += kGroupBytes) EncodeGroup<kPlainLikely, false>(out, in, crc, kIndices);
  for (; piece + length - in >= kWidth; in += kWidth) out += Store<kPlainLikely>(out, Load(in));
  const auto count = static_cast<std::size_t>(piece + length - in);
  if (count > 0) {
    // Zeros after the last bytes encode to a plain "*", which escapes nothing.
    std::uint8_t source[kWidth] = {};
    std::memcpy(source, in, count);
    const Chunk chunk = Load(source);
    Store<false>(out, chunk);
    out += count + EscapesBefore(chunk.mask, count);
  }
  return static_cast<std::size_t>(out - staged);
}

// kWidth bytes at any address, copied as one register.
typedef char TextVector __attribute__((vector_size(kWidth), aligned(1), may_alias));

YENC_INLINE(YENC_VECTOR_ISA) void CopyVector(char *to, const char *from) {
  *reinterpret_cast<TextVector *>(to) = *reinterpret_cast<const TextVector *>(from);
}

// Copies `count` bytes, writing none past them: whole vectors, the last one
// ending with the run and overlapping the one before.
YENC_INLINE(YENC_VECTOR_ISA) void CopyRun(char *to, const char *from, std::size_t count) {
  if (count < kWidth) {
    std::memcpy(to, from, count);
    return;
  }
  for (std::size_t at = 0; at + kWidth < count; at += kWidth) CopyVector(to + at, from + at);
  CopyVector(to + count - kWidth, from + count - kWidth);
}

template <std::size_t... kIndex>
YENC_INLINE(YENC_VECTOR_ISA)
void CopyVectors(char *to, const char *from, std::index_sequence<kIndex...>) {
  (CopyVector(to + kIndex * kWidth, from + kIndex * kWidth), ...);
}

// Copies whole lines, each of `lineLength` characters or one more when the
// last is an escape's "=", and a CR LF after each, from staged + at to
// text + pending, and moves both on, while a line surely ends within the
// `chars` staged and brings no flush. Every line takes the same vectors,
// lineLength / kWidth of them, then, if they leave some of it, one ending with
// the line; kVectors, when not 0, is that count, so that the copies are spelt
// out.
template <std::size_t kVectors>
YENC_INLINE(YENC_VECTOR_ISA)
void CopyWholeLines(char *text, std::int64_t &pending, const char *staged, std::size_t &at, std::size_t chars,
                    std::size_t lineLength) {
  // A line whose lineLength characters are staged is all there: the text never
  // ends with the "=" of a pair. With a pair at its end it is lineLength + 1
  // characters long, and must not bring the pending text to the threshold.
  const auto lastStart = static_cast<std::int64_t>(chars) - static_cast<std::int64_t>(lineLength);
  const std::int64_t lastPending = kFlushThreshold - 2 - static_cast<std::int64_t>(lineLength);
  const std::size_t wholeVectors = lineLength - lineLength % kWidth;
  while (static_cast<std::int64_t>(at) <= lastStart && pending <= lastPending) {
    // A branch, rarely taken, rather than a sum or a conditional move: the
    // next line's place then need not wait for this load. The empty statement
    // keeps the optimiser from turning it into either.
    std::size_t run = lineLength;
    if (staged[at + lineLength - 1] == '=') [[unlikely]] {
      ++run;
      __asm__("");
    }
    char *const to = text + pending;
    const char *const from = staged + at;
    if constexpr (kVectors == 0) {
      for (std::size_t done = 0; done + kWidth <= lineLength; done += kWidth) CopyVector(to + done, from + done);
    } else {
      CopyVectors(to, from, std::make_index_sequence<kVectors>());
    }
    // Lines of whole vectors, 128 characters among them, need it only for a
    // pair at the end, rarely.
    if (run > wholeVectors) CopyVector(to + run - kWidth, from + run - kWidth);
    std::memcpy(to + run, "\r\n", 2);
    pending += static_cast<std::int64_t>(run) + 2;
    at += run;
  }
}

// Copies the staged text to the output, breaking lines and flushing where the
// reference does. The counts live in locals between flushes: stores through
// `text` could otherwise alias them.
YENC_INLINE(YENC_VECTOR_ISA) void BreakLines(ByteLoopOutput &out, const char *staged, std::size_t chars) {
  char *const text = out.text;
  std::int64_t pending = out.pending;
  std::int64_t lineCount = out.lineCount;
  std::int64_t lineLength = *out.lineLength;
  std::size_t at = 0;
  while (at < chars) {
    // Whole lines, while they surely end within the staged text and bring no
    // flush, even with a pair at the end of each: they need no test but for
    // that pair.
    if (lineCount == 0 && lineLength >= kWidth) {
      const auto length = static_cast<std::size_t>(lineLength);
      // Lines of up to eight vectors, among them those of 128 characters,
      // yEnc's usual length, have their copies spelt out.
      switch (length / kWidth) {
        case 1: CopyWholeLines<1>(text, pending, staged, at, chars, length); break;
        case 2: CopyWholeLines<2>(text, pending, staged, at, chars, length); break;
        case 3: CopyWholeLines<3>(text, pending, staged, at, chars, length); break;
        case 4: CopyWholeLines<4>(text, pending, staged, at, chars, length); break;
        case 5: CopyWholeLines<5>(text, pending, staged, at, chars, length); break;
        case 6: CopyWholeLines<6>(text, pending, staged, at, chars, length); break;
        case 7: CopyWholeLines<7>(text, pending, staged, at, chars, length); break;
        case 8: CopyWholeLines<8>(text, pending, staged, at, chars, length); break;
        default: CopyWholeLines<0>(text, pending, staged, at, chars, length); break;
      }
      if (at == chars) break;
    }
    // Characters until the run ends; at least the next byte's, also when a
    // sink has lowered LineLength below the line so far, or the control lines
    // alone reach the threshold.
    const std::int64_t needed = std::max<std::int64_t>(1, std::min(lineLength - lineCount, kFlushThreshold - pending));
    const auto left = static_cast<std::int64_t>(chars - at);
    if (needed > left) {
      CopyRun(text + pending, staged + at, static_cast<std::size_t>(left));
      pending += left;
      lineCount += left;
      break;
    }
    auto run = static_cast<std::size_t>(needed);
    if (staged[at + run - 1] == '=') ++run;
    CopyRun(text + pending, staged + at, run);
    at += run;
    pending += static_cast<std::int64_t>(run);
    lineCount += static_cast<std::int64_t>(run);
    if (pending >= kFlushThreshold) {
      out.pending = static_cast<std::int32_t>(pending);
      Flush(out);
      pending = 0;
      lineLength = *out.lineLength;
    }
    if (lineCount >= lineLength) {
      std::memcpy(text + pending, "\r\n", 2);
      pending += 2;
      lineCount = 0;
    }
  }
  out.pending = static_cast<std::int32_t>(pending);
  out.lineCount = lineCount;
}

// Whether the read starts with eight vectors that hold no escape: then most of
// it is likely to be plain too.
YENC_INLINE(YENC_VECTOR_ISA) bool StartsPlain(const std::uint8_t *block, std::size_t length) {
  constexpr std::size_t kSample = 8 * kWidth;
  if (length < kSample) return false;
  EscapeMask escapes = 0;
  for (std::size_t at = 0; at < kSample; at += kWidth) escapes |= Load(block + at).mask;
  return escapes == 0;
}

template <bool kPlainLikely, typename Crc>
YENC_INLINE(YENC_VECTOR_ISA)
void EncodePieces(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length, Crc &crc) {
  alignas(kWidth) char staged[kStagingRoom];
  for (std::size_t done = 0; done < length; done += kPieceBytes) {
    const std::size_t piece = std::min(kPieceBytes, length - done);
    BreakLines(out, staged, Expand<kPlainLikely>(staged, block + done, piece, crc));
  }
}

}  // namespace

YENC_KERNEL(YENC_VECTOR_ISA) void YENC_BYTE_LOOP(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length) {
  // A read of nothing leaves the CRC as it is.
  if (length == 0) return;
  YENC_CRC crc(out.crc, block, length);
  if (kPlainPath && StartsPlain(block, length)) {
    EncodePieces<true>(out, block, length, crc);
  } else {
    EncodePieces<false>(out, block, length, crc);
  }
  out.crc = crc.Finish();
}

}  // namespace yenc::x86
