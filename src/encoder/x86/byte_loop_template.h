// The vector byte loop, compiled once per instruction set: the including
// file defines, in an anonymous namespace and with its target attributes,
//
//   YENC_VECTOR_ISA          the instruction sets, as for YENC_KERNEL
//   YENC_ENCODE_VECTORS      the name of the function to define
//   kWidth                   source bytes per vector: 16 or 32
//   Chunk                    a vector of encoded bytes; its `mask` member has
//                            bit i set when byte i is in the escape set
//   Load(source)             the next kWidth bytes, encoded
//   Store<kPlainLikely>(place, chunk)
//                            writes the chunk's text, escape pairs expanded,
//                            and returns its length; it may write up to
//                            2 * kWidth bytes. kPlainLikely tells it that most
//                            chunks hold no escape
//   kPlainPath               whether Store has a faster path for that case
//   CountBits(mask)          the number of bits set
//
// and then includes this file.
//
// Each vector is stored whole. When its last byte leaves the line count below
// LineLength, that is all. Otherwise the line ends after the first byte that
// brings the count to LineLength: CR LF goes right after that byte's text,
// over what the store put there, and the next vector starts at the following
// byte. Vectors are stored in place while a whole vector's text and a CR LF
// stay below the flush threshold, so that no flush can fall inside one;
// nearer the threshold, and for the last bytes of the read, one vector at a
// time goes through a staging buffer and only the text of the bytes before the
// flush is copied out. Loads never pass the end of the read, and stores stay
// within the 8,195 bytes of room that the passes guarantee.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace yenc::x86 {

namespace {

// The escapes among the first `bytes` of a vector.
YENC_INLINE(YENC_VECTOR_ISA) std::ptrdiff_t EscapesBefore(std::uint32_t mask, std::int64_t bytes) {
  const std::uint32_t before = bytes >= 32 ? mask : mask & ((std::uint32_t{1} << bytes) - 1);
  return static_cast<std::ptrdiff_t>(CountBits(before));
}

// The number of bytes, from 1, after which the text of a vector (escape pairs
// counting 2) reaches `needed` characters, which it must reach: the least k
// with f(k) = k + EscapesBefore(k) >= needed. f grows by 1 or 2 per byte, so
// needed - EscapesBefore(needed) is never past the answer, and neither is a
// step of half the characters still missing.
YENC_INLINE(YENC_VECTOR_ISA) std::int64_t BytesToReach(std::uint32_t mask, std::int64_t needed) {
  // Also a line that a sink, lowering LineLength, has already filled: it ends
  // after the next byte.
  if (needed <= 1) return 1;
  std::int64_t bytes = needed - EscapesBefore(mask, needed);
  while (true) {
    const std::int64_t missing = needed - (bytes + EscapesBefore(mask, bytes));
    if (missing <= 0) return bytes;
    bytes += (missing + 1) / 2;
  }
}

struct LoopState {
  char *text;
  std::int32_t pending;
  std::int32_t lineCount;
  std::int64_t lineLength;
  std::size_t done;
};

// Whole vectors written in place, while their text and a CR LF stay below the
// flush threshold.
template <bool kPlainLikely>
YENC_INLINE(YENC_VECTOR_ISA) void EncodeInPlace(LoopState &s, const std::uint8_t *block, std::size_t length) {
  char *const last = s.text + (kFlushThreshold - 1 - 2 * kWidth);
  const std::uint8_t *const end = block + length;
  const std::uint8_t *in = block + s.done;
  char *out = s.text + s.pending;
  // What the line can take before the text of a byte ends it.
  std::int64_t room = s.lineLength - s.lineCount;
  if (end - in < kWidth) return;
  Chunk chunk = Load(in);
  while (end - in >= kWidth && out <= last) {
    // The next vector is loaded before this one's stores, which a load may
    // wait for.
    Chunk next = chunk;
    if (end - in >= 2 * kWidth) next = Load(in + kWidth);
    const std::ptrdiff_t written = Store<kPlainLikely>(out, chunk);
    if (written < room) {
      out += written;
      room -= written;
      in += kWidth;
      chunk = next;
      continue;
    }
    const std::int64_t bytes = BytesToReach(chunk.mask, room);
    out += bytes + EscapesBefore(chunk.mask, bytes);
    *out++ = '\r';
    *out++ = '\n';
    room = s.lineLength;
    in += bytes;
    if (end - in >= kWidth) chunk = Load(in);
  }
  s.pending = static_cast<std::int32_t>(out - s.text);
  s.lineCount = static_cast<std::int32_t>(s.lineLength - room);
  s.done = static_cast<std::size_t>(in - block);
}

// One vector of up to kWidth bytes through the staging buffer. Returns false
// when a flush is due after the next byte that is left.
YENC_INLINE(YENC_VECTOR_ISA) bool EncodeStaged(LoopState &s, const std::uint8_t *block, std::size_t length) {
  const auto count = static_cast<std::int64_t>(std::min<std::size_t>(length - s.done, kWidth));
  // Zeros after the last bytes encode to a plain "*", which escapes nothing.
  std::uint8_t source[kWidth] = {};
  std::memcpy(source, block + s.done, static_cast<std::size_t>(count));
  const Chunk chunk = Load(source);
  char staged[2 * kWidth];
  Store<false>(staged, chunk);
  const std::int64_t chars = count + EscapesBefore(chunk.mask, count);
  const std::int64_t toFlush = kFlushThreshold - s.pending;
  const std::int64_t toLineEnd = s.lineLength - s.lineCount;
  // Byte counts, from 1, after which the flush and the line end fall; past
  // the vector when they do not fall within it.
  const std::int64_t flushAfter = toFlush <= chars ? BytesToReach(chunk.mask, toFlush) : count + 1;
  const std::int64_t lineEndAfter = toLineEnd <= chars ? BytesToReach(chunk.mask, toLineEnd) : count + 1;
  // The flush comes before the line break of the same byte.
  const bool flushFirst = flushAfter <= lineEndAfter;
  const std::int64_t bytes = flushFirst ? flushAfter - 1 : lineEndAfter;
  const auto written = static_cast<std::int32_t>(bytes + EscapesBefore(chunk.mask, bytes));
  std::memcpy(s.text + s.pending, staged, static_cast<std::size_t>(written));
  s.pending += written;
  s.lineCount += written;
  s.done += static_cast<std::size_t>(bytes);
  if (flushFirst) return bytes == count;
  s.text[s.pending++] = '\r';
  s.text[s.pending++] = '\n';
  s.lineCount = 0;
  return true;
}

template <bool kPlainLikely>
YENC_INLINE(YENC_VECTOR_ISA) void EncodeUntilFlush(LoopState &s, const std::uint8_t *block, std::size_t length) {
  while (s.done < length) {
    EncodeInPlace<kPlainLikely>(s, block, length);
    if (s.done == length || !EncodeStaged(s, block, length)) return;
  }
}

// Whether the read starts with eight vectors that hold no escape: then most of
// it is likely to be plain too.
YENC_INLINE(YENC_VECTOR_ISA) bool StartsPlain(const std::uint8_t *block, std::size_t length) {
  constexpr std::size_t kSample = 8 * kWidth;
  if (length < kSample) return false;
  std::uint32_t escapes = 0;
  for (std::size_t at = 0; at < kSample; at += kWidth) escapes |= Load(block + at).mask;
  return escapes == 0;
}

}  // namespace

YENC_KERNEL(YENC_VECTOR_ISA) std::size_t YENC_ENCODE_VECTORS(PassOutput &out, const std::uint8_t *block,
                                                           std::size_t length) {
  // Only a flush calls the sink, which alone may change LineLength.
  LoopState s{out.text, out.pending, out.lineCount, *out.lineLength, 0};
  if (kPlainPath && StartsPlain(block, length)) {
    EncodeUntilFlush<true>(s, block, length);
  } else {
    EncodeUntilFlush<false>(s, block, length);
  }
  out.pending = s.pending;
  out.lineCount = s.lineCount;
  return s.done;
}

}  // namespace yenc::x86
