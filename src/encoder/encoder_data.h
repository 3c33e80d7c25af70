// The per-object record of a YEncEncoder and the closing of a job's files.
//
// The host allocates the record inside each object and reads LineLength at
// byte 0 and LastError at byte 4 by itself; the other fields are the
// library's own. Sizes, offsets and counts that follow from the source's size
// are 64-bit, so that sources of 2 GiB and more are described truly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contract/yenc_encoder.h"
#include "host/host_string_access.h"
#include "kernel32/kernel32.h"

namespace yenc {

struct EncoderData {
  std::int32_t LineLength;
  std::int32_t LastError;
  k32::HANDLE SourceFile;       // none is null; the invalid-handle value never stands here
  k32::HANDLE DestinationFile;  // likewise
  std::int64_t SourceSize;
  HostString SourceName;        // owned: released when replaced and at clean-up
  std::int64_t PartCount;
  std::int64_t PartsEncoded;
  std::int64_t NextPartOffset;
  // Bytes read from SourceFile since it was opened: where its position
  // stands, which a part pass compares with NextPartOffset.
  std::int64_t SourcePosition;
  std::int32_t PartSize;
  std::uint8_t MultiPart;
  // Set when a write to DestinationFile, or its flush, failed during the job;
  // the job then reports -1602 instead of success.
  std::uint8_t DestinationFailed;
  // Set while a stream job runs: a call that its stream's Write makes into
  // the same object is refused.
  std::uint8_t InCall;
};

static_assert(offsetof(EncoderData, LineLength) == 0, "the host reads LineLength at byte 0");
static_assert(offsetof(EncoderData, LastError) == 4, "the host reads LastError at byte 4");

inline constexpr std::int32_t kDefaultLineLength = 128;

void InitialiseEncoderData(EncoderData &data);
void CleanUpEncoderData(EncoderData &data);

// Leaves the job fields as no job has them: LastError 0, no part counted,
// read or written, and MultiPart as given. The files, SourceName and
// SourceSize are the caller's.
void ResetJobFields(EncoderData &data, std::uint8_t multiPart);

// Closes the source without flushing and the destination after flushing it, and clears both.
void CloseJobFiles(EncoderData &data);

}  // namespace yenc
