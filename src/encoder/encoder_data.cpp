/*
 * Manages the lifetime of an encoder record: first values, job reset, file closing and final
 * release. Closing nulls each handle, so repeating it is harmless.
 */
#include "encoder/encoder_data.h"

#include "host/file_access.h"
#include "host/resolved_routines.h"

namespace yenc {

// Overwrites handles and name without releasing them, so it must not run on a record that still
// owns any.
void InitialiseEncoderData(EncoderData &data) {
  data.LineLength = kDefaultLineLength;
  data.LastError = kResultOk;
  data.SourceFile = nullptr;
  data.DestinationFile = nullptr;
  data.SourceSize = 0;
  data.SourceName = nullptr;
  // A new object answers as if its empty multipart job were done.
  ResetJobFields(data, 1);
  data.InCall = 0;
}

void CleanUpEncoderData(EncoderData &data) {
  CloseJobFiles(data);
  if (data.SourceName != nullptr) {
    UnlockString(data.SourceName);
    data.SourceName = nullptr;
  }
}

// With both counts 0 no part is pending, whatever multiPart is. PartSize keeps its old value.
void ResetJobFields(EncoderData &data, std::uint8_t multiPart) {
  data.MultiPart = multiPart;
  data.PartCount = 0;
  data.PartsEncoded = 0;
  data.NextPartOffset = 0;
  data.SourcePosition = 0;
  data.DestinationFailed = 0;
}

void CloseJobFiles(EncoderData &data) {
  if (data.SourceFile != nullptr) CloseFile(data.SourceFile, false);
  data.SourceFile = nullptr;
  CloseDestination(data);
}

void CloseDestination(EncoderData &data) {
  // The flag is only raised here, so an earlier failed write survives a successful flush.
  if (data.DestinationFile != nullptr && !CloseFile(data.DestinationFile, true)) data.DestinationFailed = 1;
  data.DestinationFile = nullptr;
}

bool Conclude(EncoderData &data, std::int32_t code) {
  data.LastError = code;
  return code == kResultOk || code == kResultLastReadFailed;
}

}  // namespace yenc
