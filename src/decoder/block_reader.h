// Reads one yEnc block from text that comes in pieces of any size: the lines
// before "=ybegin" are passed over, the control lines are read into a
// bounded buffer, the data lines are decoded in place by the decoding loop
// as they come, whatever their length, and the trailer's fields are checked
// against what was decoded. Text after "=yend" is not read.
//
// Nothing is allocated: the control line and the name live in the reader,
// and no size that the text declares sizes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contract/yenc_decoder.h"
#include "decoder/control_lines.h"
#include "kernels/decode_loop.h"

namespace yenc {

struct BlockHeader {
  BeginFields begin;  // its name lies in the reader
  PartFields part;    // of a part; of a whole block, 1 to size
  std::int64_t Length() const { return part.end - part.begin + 1; }
};

struct BlockEvents {
  // Once the header is read, before any byte: kResultOk, or the code that refuses the block.
  std::int32_t (*header)(void *context, const BlockHeader &header);
  // The decoded bytes in order, never more than the header names; false
  // when they could not be kept, which refuses the block with -1602.
  bool (*bytes)(void *context, const std::uint8_t *bytes, std::size_t count);
  void *context;
};

class BlockReader {
 public:
  BlockReader(bool raw, BlockEvents events);

  // Reads the next `length` bytes of text. `text` has kDecodeSlack writable
  // bytes beyond them: the data is decoded over it. kResultOk while the block
  // goes on and once it has ended; otherwise the code that refuses it, which
  // every later call gives again.
  std::int32_t Read(std::uint8_t *text, std::size_t length);

  // At the end of the text: kResultOk when the block ended and passed its checks.
  std::int32_t Finish();

  bool Ended() const { return stage_ == Stage::kEnded; }
  bool HeaderRead() const { return headerRead_; }
  const BlockHeader &Header() const { return header_; }
  const EndFields &Trailer() const { return trailer_; }
  // The CRC-32 of the bytes decoded, and whether the trailer had a CRC of them that matched.
  std::uint32_t Crc() const { return loop_.crc; }
  bool CrcMatched() const { return crcMatched_; }
  std::uint64_t LongestLine() const { return loop_.longestLine; }

 private:
  enum class Stage : std::uint8_t { kSeeking, kControl, kData, kEnded, kRefused };
  enum class Expect : std::uint8_t { kBegin, kPart, kEnd };

  std::size_t Seek(const std::uint8_t *text, std::size_t length);
  std::size_t Collect(const std::uint8_t *text, std::size_t length);
  std::size_t Decode(std::uint8_t *text, std::size_t length);
  // Reads the control line collected, its line end left out.
  void EndControlLine();
  void StartHeader();
  void StartData();
  void CheckTrailer();
  void Refuse(std::int32_t code);

  BlockEvents events_;
  Stage stage_ = Stage::kSeeking;
  Expect expect_ = Expect::kBegin;
  std::int32_t refusal_ = kResultOk;
  bool skipping_ = false;  // passing over the rest of a line before "=ybegin"
  bool headerRead_ = false;
  bool crcMatched_ = false;
  DecodeState loop_;
  std::int64_t decoded_ = 0;
  BlockHeader header_;
  EndFields trailer_;
  std::size_t lineLength_ = 0;
  char line_[kMaxControlLine];
  char name_[kMaxControlLine];
};

}  // namespace yenc
