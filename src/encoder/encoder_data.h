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

// Who writes each field. The passes and the file sink only read the record;
// every field but LineLength is the jobs' (encoder_jobs.cpp), through the
// functions below where a job shares their work.
struct EncoderData {
  // The host, when a script sets it; 128 at initialisation.
  std::int32_t LineLength;
  // Conclude alone, once at the end of every method that does work.
  std::int32_t LastError;
  // Opened by the jobs, closed by CloseJobFiles and CloseDestination alone.
  // None is null; the invalid-handle value never stands here.
  k32::HANDLE SourceFile;
  k32::HANDLE DestinationFile;
  // The jobs, when they open the source; the size read then.
  std::int64_t SourceSize;
  // The jobs, when they open the source; owned: released when replaced and at clean-up.
  HostString SourceName;
  // The jobs: counted at the set-up of a multipart job.
  std::int64_t PartCount;
  // The jobs: the parts before the next one to encode, one more after each
  // part, set by SeekPart.
  std::int64_t PartsEncoded;
  // The jobs: the offset of the next part, PartSize more after each part, set by SeekPart.
  std::int64_t NextPartOffset;
  // The jobs, from the bytes each pass reports it read and the seeks of
  // SeekPart: where SourceFile's position stands, which a part pass compares
  // with NextPartOffset.
  std::int64_t SourcePosition;
  // The jobs, at the set-up of a multipart job.
  std::int32_t PartSize;
  std::uint8_t MultiPart;
  // The file sink sets it when a write to DestinationFile fails, CloseDestination
  // when its flush fails; the jobs clear it when they open a destination. The
  // job then reports -1602 instead of success.
  std::uint8_t DestinationFailed;
  // The plugin's methods, while a stream job runs: a call that its stream's
  // Write makes into the same object is refused.
  std::uint8_t InCall;
};

static_assert(offsetof(EncoderData, LineLength) == 0, "the host reads LineLength at byte 0");
static_assert(offsetof(EncoderData, LastError) == 4, "the host reads LastError at byte 4");

inline constexpr std::int32_t kDefaultLineLength = 128;

void InitialiseEncoderData(EncoderData &data);
void CleanUpEncoderData(EncoderData &data);

// Leaves the job fields as no job has them: no part counted, read or
// written, and MultiPart as given. The files, SourceName and SourceSize are
// the caller's.
void ResetJobFields(EncoderData &data, std::uint8_t multiPart);

// The one path by which the job's files are closed: the source without
// flushing, the destination after flushing it; both cleared.
void CloseJobFiles(EncoderData &data);
void CloseDestination(EncoderData &data);

// The method's code, its one write of LastError, and whether the method
// succeeded: 0, or 1 when the block lacks data.
bool Conclude(EncoderData &data, std::int32_t code);

}  // namespace yenc
