#include "encoder/encoding_passes.h"

#include <algorithm>

#include "encoder/yenc_format.h"
#include "host/resolved_routines.h"
#include "kernels/byte_loop.h"

namespace yenc {

namespace {

// The byte loop's output, in the text of a host string that goes to the sink
// at every flush.
struct PassOutput : ByteLoopOutput {
  HostString buffer;
  Sink sink;
};

// Stores the flushed count in the length word and hands the buffer to the
// sink; the text is the buffer's own.
void FlushToSink(void *context, const char *, std::int32_t length) {
  const auto &out = *static_cast<const PassOutput *>(context);
  SetStringLength(out.buffer, length);
  out.sink.routine(out.sink.context, out.buffer);
}

struct SourceRead {
  std::int32_t count;  // 0 after a failure
  bool ok;
};

SourceRead ReadSource(const EncoderData &data, std::uint8_t *block, std::int32_t request) {
  k32::DWORD count = 0;
  const bool ok =
      k32::kernel32.ReadFile(data.SourceFile, block, static_cast<k32::DWORD>(request), &count, nullptr) != 0;
  return {ok ? static_cast<std::int32_t>(count) : 0, ok};
}

// After a part whose reads failed or came up short, the source's position
// stands before NextPartOffset. The bytes in between are read and dropped, so
// that a part never carries another part's bytes under its own numbers.
// False when such a read failed: the part cannot be read from its offset.
bool CatchUpWithPart(const EncoderData &data, std::uint8_t *block, std::int64_t &bytesRead) {
  while (data.SourcePosition + bytesRead < data.NextPartOffset) {
    const auto request = static_cast<std::int32_t>(
        std::min<std::int64_t>(kReadBlockSize, data.NextPartOffset - data.SourcePosition - bytesRead));
    const SourceRead read = ReadSource(data, block, request);
    if (!read.ok) return false;
    bytesRead += read.count;
    if (read.count < request) break;  // the source ends before the part: its reads will find nothing
  }
  return true;
}

// The bytes of a read that the block's fields still have room for: a source
// that grew since its size was taken gives more, and those are dropped.
std::int32_t WithinFields(std::int32_t count, std::int64_t room) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, room));
}

// Ends the block: closing line break, last flush, then the trailer alone.
void FinishBlock(PassOutput &out, std::int64_t size, std::int64_t partNumber) {
  if (out.lineCount > 0) {
    out.text[out.pending++] = '\r';
    out.text[out.pending++] = '\n';
  }
  if (out.pending > 0) Flush(out);
  out.pending = WriteEndLine(size, out.crc, partNumber, out.text);
  if (out.pending > 0) Flush(out);
}

bool StartBlock(PassOutput &out, const EncoderData &data, Sink sink) {
  out.buffer = BuildString(nullptr, OutputBufferSizeFor(StringLength(data.SourceName)));
  if (out.buffer == nullptr) return false;
  out.text = StringBytes(out.buffer);
  out.pending = 0;
  out.lineCount = 0;
  out.sink = sink;
  out.lineLength = &data.LineLength;
  out.crc = 0;
  out.flush = {&FlushToSink, &out};
  return true;
}

}  // namespace

std::int32_t OutputBufferSizeFor(std::intptr_t nameLength) {
  const std::int64_t controlLines = kBeginLineFixedBound + kPartLineBound + nameLength;
  return static_cast<std::int32_t>(std::max<std::int64_t>(kOutputBufferSize, controlLines + 2));
}

PassReport EncodeWholeFile(const EncoderData &data, Sink sink) {
  PassOutput out{};
  if (!StartBlock(out, data, sink)) return {false, false, 0};
  out.pending = WriteBeginLine(0, data.LineLength, data.SourceSize, data.SourceName, out.text);

  // Reading stops at the first short read, or once it has gone past
  // SourceSize: nothing beyond it is encoded.
  std::uint8_t block[kReadBlockSize];
  std::int64_t bytesRead = 0;
  std::int64_t encoded = 0;
  SourceRead read{};
  do {
    read = ReadSource(data, block, kReadBlockSize);
    bytesRead += read.count;
    const std::int32_t taken = WithinFields(read.count, data.SourceSize - encoded);
    RunByteLoop(out, block, static_cast<std::size_t>(taken));
    encoded += taken;
  } while (read.count == kReadBlockSize && bytesRead <= data.SourceSize);

  FinishBlock(out, data.SourceSize, 0);
  UnlockString(out.buffer);
  return {true, !read.ok || encoded < data.SourceSize, bytesRead};
}

PassReport EncodeNextPart(const EncoderData &data, Sink sink) {
  PassOutput out{};
  if (!StartBlock(out, data, sink)) return {false, false, 0};
  const std::int64_t partLength =
      data.NextPartOffset + data.PartSize > data.SourceSize ? data.SourceSize - data.NextPartOffset : data.PartSize;
  const std::int64_t partNumber = data.PartsEncoded + 1;
  out.pending = WriteBeginLine(partNumber, data.LineLength, data.SourceSize, data.SourceName, out.text);
  out.pending += WritePartLine(data.NextPartOffset + 1, data.NextPartOffset + partLength, out.text + out.pending);

  // Requests follow PartSize, not the part length: the end of the file cuts
  // the last part's reads short. Bytes past the part's length (of a source
  // that grew) are dropped.
  std::uint8_t block[kReadBlockSize];
  std::int64_t bytesRead = 0;
  std::int64_t encoded = 0;
  SourceRead read{0, CatchUpWithPart(data, block, bytesRead)};
  if (read.ok) {
    std::int64_t partBytesRead = 0;
    do {
      const std::int64_t request =
          data.PartSize < partBytesRead + kReadBlockSize ? data.PartSize - partBytesRead : kReadBlockSize;
      read = ReadSource(data, block, static_cast<std::int32_t>(request));
      partBytesRead += read.count;
      const std::int32_t taken = WithinFields(read.count, partLength - encoded);
      RunByteLoop(out, block, static_cast<std::size_t>(taken));
      encoded += taken;
    } while (read.count == kReadBlockSize);
    bytesRead += partBytesRead;
  }

  FinishBlock(out, partLength, partNumber);
  UnlockString(out.buffer);
  return {true, !read.ok || encoded < partLength, bytesRead};
}

}  // namespace yenc
