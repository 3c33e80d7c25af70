#include "encoder/encoder_data.h"

#include "host/resolved_routines.h"

namespace yenc {

void InitialiseEncoderData(EncoderData &data) {
  data.LineLength = kDefaultLineLength;
  data.LastError = kResultOk;
  data.SourceFile = nullptr;
  data.DestinationFile = nullptr;
  data.SourceSize = 0;
  data.SourceName = nullptr;
  data.PartCount = 0;
  data.PartsEncoded = 0;
  data.NextPartOffset = 0;
  data.SourcePosition = 0;
  data.MultiPart = 1;
  data.DestinationFailed = 0;
  data.InCall = 0;
}

void CleanUpEncoderData(EncoderData &data) {
  CloseJobFiles(data);
  if (data.SourceName != nullptr) {
    UnlockString(data.SourceName);
    data.SourceName = nullptr;
  }
}

bool CloseFile(k32::HANDLE file, bool flush) {
  bool flushed = true;
  if (flush) flushed = k32::kernel32.FlushFileBuffers(file) != 0;
  k32::kernel32.CloseHandle(file);
  return flushed;
}

void CloseJobFiles(EncoderData &data) {
  if (data.SourceFile != nullptr) CloseFile(data.SourceFile, false);
  if (data.DestinationFile != nullptr && !CloseFile(data.DestinationFile, true)) data.DestinationFailed = 1;
  data.SourceFile = nullptr;
  data.DestinationFile = nullptr;
}

}  // namespace yenc
