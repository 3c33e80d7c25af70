#include "encoder/encoding_passes.h"

#include <algorithm>

#include "kernels/byte_loop.h"
#include "encoder/yenc_format.h"
#include "host/file_access.h"
#include "host/resolved_routines.h"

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

// Reads into the input block; LastError tells whether the read succeeded,
// and a failed read counts as 0 bytes.
std::int32_t ReadSource(EncoderData &data, std::uint8_t *block, std::int32_t request) {
  k32::DWORD count = 0;
  const bool ok = k32::kernel32.ReadFile(data.SourceFile, block, static_cast<k32::DWORD>(request), &count, nullptr) != 0;
  data.LastError = ok ? kResultOk : kResultLastReadFailed;
  if (!ok) return 0;
  data.SourcePosition += count;
  return static_cast<std::int32_t>(count);
}

// After a part whose reads failed or came up short, the source's position
// stands before NextPartOffset. The bytes in between are read and dropped, so
// that a part never carries another part's bytes under its own numbers.
// False when such a read failed: the part cannot be read from its offset.
bool CatchUpWithPart(EncoderData &data, std::uint8_t *block) {
  while (data.SourcePosition < data.NextPartOffset) {
    const auto request =
        static_cast<std::int32_t>(std::min<std::int64_t>(kReadBlockSize, data.NextPartOffset - data.SourcePosition));
    const std::int32_t n = ReadSource(data, block, request);
    if (data.LastError != kResultOk) return false;
    if (n < request) break;  // the source ends before the part: its reads will find nothing
  }
  return true;
}

// The bytes of a read that the block's fields still have room for: a source
// that grew since its size was taken gives more, and those are dropped.
std::int32_t WithinFields(std::int32_t count, std::int64_t room) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(count, room));
}

// Stored after the block's last sink call, so that it is what the pass found
// whatever a sink routine did meanwhile: 1 when the last read failed or the
// block carries fewer bytes than its fields name (the source shrank).
void ReportOutcome(EncoderData &data, bool lastReadFailed, std::int64_t encoded, std::int64_t named) {
  data.LastError = lastReadFailed || encoded < named ? kResultLastReadFailed : kResultOk;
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

bool StartBlock(PassOutput &out, EncoderData &data, Sink sink) {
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

bool EncodeWholeFile(EncoderData &data, Sink sink) {
  PassOutput out{};
  if (!StartBlock(out, data, sink)) {
    CloseJobFiles(data);
    return false;
  }
  out.pending = WriteBeginLine(0, data.LineLength, data.SourceSize, data.SourceName, out.text);

  // Reading stops at the first short read, or once it has gone past
  // SourceSize: nothing beyond it is encoded.
  std::uint8_t block[kReadBlockSize];
  std::int64_t bytesRead = 0;
  std::int64_t encoded = 0;
  bool readFailed = false;
  std::int32_t n = 0;
  do {
    n = ReadSource(data, block, kReadBlockSize);
    readFailed = data.LastError != kResultOk;
    bytesRead += n;
    const std::int32_t taken = WithinFields(n, data.SourceSize - encoded);
    RunByteLoop(out, block, static_cast<std::size_t>(taken));
    encoded += taken;
  } while (n == kReadBlockSize && bytesRead <= data.SourceSize);

  FinishBlock(out, data.SourceSize, 0);
  UnlockString(out.buffer);
  CloseJobFiles(data);
  ReportOutcome(data, readFailed, encoded, data.SourceSize);
  return true;
}

bool EncodeNextPart(EncoderData &data, Sink sink) {
  PassOutput out{};
  const bool started = StartBlock(out, data, sink);
  if (started) {
    const std::int64_t partLength = data.NextPartOffset + data.PartSize > data.SourceSize
                                        ? data.SourceSize - data.NextPartOffset
                                        : data.PartSize;
    const std::int64_t partNumber = data.PartsEncoded + 1;
    out.pending = WriteBeginLine(partNumber, data.LineLength, data.SourceSize, data.SourceName, out.text);
    out.pending += WritePartLine(data.NextPartOffset + 1, data.NextPartOffset + partLength, out.text + out.pending);

    // Requests follow PartSize, not the part length: the end of the file cuts
    // the last part's reads short. Bytes past the part's length (of a source
    // that grew) are dropped.
    std::uint8_t block[kReadBlockSize];
    std::int64_t bytesRead = 0;
    std::int64_t encoded = 0;
    bool readFailed = !CatchUpWithPart(data, block);
    if (!readFailed) {
      std::int32_t n = 0;
      do {
        const std::int64_t request =
            data.PartSize < bytesRead + kReadBlockSize ? data.PartSize - bytesRead : kReadBlockSize;
        n = ReadSource(data, block, static_cast<std::int32_t>(request));
        readFailed = data.LastError != kResultOk;
        bytesRead += n;
        const std::int32_t taken = WithinFields(n, partLength - encoded);
        RunByteLoop(out, block, static_cast<std::size_t>(taken));
        encoded += taken;
      } while (n == kReadBlockSize);
    }

    FinishBlock(out, partLength, partNumber);
    UnlockString(out.buffer);
    ReportOutcome(data, readFailed, encoded, partLength);
  }
  if (data.DestinationFile != nullptr) {
    if (!CloseFile(data.DestinationFile, true)) data.DestinationFailed = 1;
    data.DestinationFile = nullptr;
  }
  data.NextPartOffset += data.PartSize;
  return started;
}

}  // namespace yenc
