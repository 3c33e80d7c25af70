#include "decoder/block_reader.h"

#include <algorithm>
#include <cstring>

namespace yenc {

namespace {

constexpr std::string_view kBeginKeyword = "=ybegin";

// Whether the first bytes of a line, `complete` when its line end came
// within them, start a "=ybegin" line.
bool StartsBeginLine(std::string_view start, bool complete) {
  if (!start.starts_with(kBeginKeyword)) return false;
  if (start.size() == kBeginKeyword.size()) return complete;
  const char next = start[kBeginKeyword.size()];
  return next == ' ' || next == '\r';
}

}  // namespace

BlockReader::BlockReader(bool raw, BlockEvents events) : events_(events) { loop_.raw = raw; }

std::int32_t BlockReader::Read(std::uint8_t *text, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    switch (stage_) {
      case Stage::kSeeking: at += Seek(text + at, length - at); break;
      case Stage::kControl: at += Collect(text + at, length - at); break;
      case Stage::kData: at += Decode(text + at, length - at); break;
      case Stage::kEnded:
      case Stage::kRefused: return refusal_;
    }
  }
  return refusal_;
}

std::int32_t BlockReader::Finish() {
  // A last control line may lack its line end.
  if (stage_ == Stage::kControl) EndControlLine();
  if (stage_ == Stage::kSeeking) {
    Refuse(kResultNoBegin);
  } else if (stage_ != Stage::kEnded && stage_ != Stage::kRefused) {
    Refuse(kResultNoEnd);
  }
  return refusal_;
}

// Before "=ybegin": the first bytes of each line are gathered until they tell
// whether it begins the block; the rest of any other line is passed over.
std::size_t BlockReader::Seek(const std::uint8_t *text, std::size_t length) {
  if (skipping_) {
    const auto *lineEnd = static_cast<const std::uint8_t *>(std::memchr(text, '\n', length));
    if (lineEnd == nullptr) return length;
    skipping_ = false;
    lineLength_ = 0;
    return static_cast<std::size_t>(lineEnd - text) + 1;
  }
  const char c = static_cast<char>(text[0]);
  if (c == '\n') {
    const bool begins = StartsBeginLine({line_, lineLength_}, true);
    if (begins) EndControlLine();
    lineLength_ = 0;
    return 1;
  }
  line_[lineLength_++] = c;
  if (lineLength_ <= kBeginKeyword.size()) {
    if (!kBeginKeyword.starts_with(std::string_view(line_, lineLength_))) skipping_ = true;
    return 1;
  }
  if (StartsBeginLine({line_, lineLength_}, false)) {
    stage_ = Stage::kControl;
    expect_ = Expect::kBegin;
  } else {
    skipping_ = true;
  }
  return 1;
}

std::size_t BlockReader::Collect(const std::uint8_t *text, std::size_t length) {
  const auto *lineEnd = static_cast<const std::uint8_t *>(std::memchr(text, '\n', length));
  const std::size_t taken = lineEnd == nullptr ? length : static_cast<std::size_t>(lineEnd - text) + 1;
  // The line end counts toward the bound; it is not kept.
  if (lineLength_ + taken > kMaxControlLine) {
    Refuse(kResultControlLineTooLong);
    return taken;
  }
  const std::size_t kept = lineEnd == nullptr ? taken : taken - 1;
  std::memcpy(line_ + lineLength_, text, kept);
  lineLength_ += kept;
  if (lineEnd != nullptr) EndControlLine();
  return taken;
}

std::size_t BlockReader::Decode(std::uint8_t *text, std::size_t length) {
  const DecodeResult result = RunDecodeLoop(loop_, text, length, text);
  if (result.written > 0) {
    if (static_cast<std::uint64_t>(decoded_) + result.written > static_cast<std::uint64_t>(header_.Length())) {
      Refuse(kResultSizeMismatch);
      return length;
    }
    decoded_ += static_cast<std::int64_t>(result.written);
    if (!events_.bytes(events_.context, text, result.written)) {
      Refuse(kResultDestinationNotWritten);
      return length;
    }
  }
  switch (result.stop) {
    case DecodeStop::kEndOfText: break;
    case DecodeStop::kControlLine:
      // The loop took the "=" of "=y"; the line is read from its "y" on.
      line_[0] = '=';
      lineLength_ = 1;
      stage_ = Stage::kControl;
      expect_ = Expect::kEnd;
      break;
    case DecodeStop::kLoneEscape: Refuse(kResultLoneEscape); return length;
  }
  return result.consumed;
}

void BlockReader::EndControlLine() {
  std::string_view line(line_, lineLength_);
  if (line.ends_with('\r')) line.remove_suffix(1);
  lineLength_ = 0;
  const ControlLine kind = line.starts_with("=y") ? KindOf(From(line, 2)) : ControlLine::kOther;
  const std::string_view fields = FieldsOf(From(line, 2), kind);
  switch (expect_) {
    case Expect::kBegin: {
      const std::int32_t refusal = ReadBeginLine(fields, header_.begin);
      if (refusal != kResultOk) return Refuse(refusal);
      std::memcpy(name_, header_.begin.name.data(), header_.begin.name.size());
      header_.begin.name = {name_, header_.begin.name.size()};
      if (header_.begin.part > 0) {
        expect_ = Expect::kPart;
        return;
      }
      header_.part = PartFields{1, header_.begin.size};
      return StartHeader();
    }
    case Expect::kPart: {
      // A part's "=ybegin" line is followed by its range.
      if (kind != ControlLine::kPart) return Refuse(kResultFieldMissing);
      const std::int32_t refusal = ReadPartLine(fields, header_.part);
      if (refusal != kResultOk) return Refuse(refusal);
      if (header_.part.begin < 1 || header_.part.begin > header_.part.end || header_.part.end > header_.begin.size) {
        return Refuse(kResultPartOutsideSize);
      }
      return StartHeader();
    }
    case Expect::kEnd: {
      // Inside the data only the trailer may stand; another block's start means this one lost its end.
      if (kind != ControlLine::kEnd) return Refuse(kResultNoEnd);
      const std::int32_t refusal = ReadEndLine(fields, trailer_);
      if (refusal != kResultOk) return Refuse(refusal);
      return CheckTrailer();
    }
  }
}

void BlockReader::StartHeader() {
  headerRead_ = true;
  const std::int32_t refusal = events_.header(events_.context, header_);
  if (refusal != kResultOk) return Refuse(refusal);
  stage_ = Stage::kData;
}

void BlockReader::CheckTrailer() {
  const std::int64_t length = header_.Length();
  if (decoded_ != length || trailer_.size != length) return Refuse(kResultSizeMismatch);
  if (trailer_.part != 0 && trailer_.part != header_.begin.part) return Refuse(kResultTrailerMismatch);
  // A part's own CRC is pcrc32; a whole block's is crc32, or pcrc32 where only that is given.
  const bool whole = header_.begin.part == 0;
  const bool wholeCrc = whole && trailer_.hasCrc;
  const bool hasCrc = wholeCrc || trailer_.hasPartCrc;
  const std::uint32_t crc = wholeCrc ? trailer_.crc : trailer_.partCrc;
  if (hasCrc && crc != loop_.crc) return Refuse(kResultCrcMismatch);
  crcMatched_ = hasCrc;
  stage_ = Stage::kEnded;
}

void BlockReader::Refuse(std::int32_t code) {
  stage_ = Stage::kRefused;
  refusal_ = code;
}

}  // namespace yenc
