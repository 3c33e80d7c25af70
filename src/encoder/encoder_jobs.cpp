#include "encoder/encoder_jobs.h"

#include "encoder/encoding_passes.h"
#include "host/file_access.h"
#include "host/resolved_routines.h"

namespace yenc {

namespace {

// Every new job ends the one before it: no multipart job is left pending,
// and no handle of it is left open.
void StartAfresh(EncoderData &data) {
  CloseJobFiles(data);
  ResetJobFields(data, 0);
}

// A name that another program took since the method's existence check is
// told as that check tells it.
bool OpenDestination(EncoderData &data, void *destination) {
  data.DestinationFailed = 0;
  if (destination == nullptr) return true;
  const OpenedFile opened = OpenFolderItemFile(destination, true);
  data.DestinationFile = opened.handle;
  if (data.DestinationFile != nullptr) return true;
  data.LastError = opened.nameTaken ? kResultDestinationExists : kResultDestinationNotWritten;
  return false;
}

bool PartPending(const EncoderData &data) { return data.MultiPart != 0 && data.PartsEncoded < data.PartCount; }

}  // namespace

bool OpenSource(EncoderData &data, void *source) {
  StartAfresh(data);
  if (source == nullptr) {
    data.LastError = kResultSourceNil;
    return false;
  }
  if (data.SourceName != nullptr) {
    UnlockString(data.SourceName);
    data.SourceName = nullptr;
  }
  if (!GetPropertyString(source, "Name", &data.SourceName)) {
    data.SourceName = nullptr;
    data.LastError = kResultRefused;
    return false;
  }
  data.SourceFile = OpenFolderItemFile(source, false).handle;
  if (data.SourceFile == nullptr) {
    data.LastError = kResultOpenFailed;
    return false;
  }
  // A source whose size is unknown has no true size fields: it is refused as one that did not open.
  const std::optional<std::int64_t> size = ReadFileSize(data.SourceFile);
  if (!size) {
    CloseJobFiles(data);
    data.LastError = kResultOpenFailed;
    return false;
  }
  data.SourceSize = *size;
  return true;
}

bool RunWholeJob(EncoderData &data, void *destination, void *source, Sink sink) {
  if (!OpenSource(data, source)) return false;
  if (!OpenDestination(data, destination)) {
    CloseJobFiles(data);
    return false;
  }
  const bool encoded = EncodeWholeFile(data, sink);
  if (!encoded || data.DestinationFailed != 0) {
    data.LastError = kResultDestinationNotWritten;
    return false;
  }
  return true;
}

bool SetUpMultiPart(EncoderData &data, void *source, std::int32_t partSize) {
  if (partSize <= 0) {
    StartAfresh(data);
    data.LastError = kResultRefused;
    return false;
  }
  if (!OpenSource(data, source)) return false;
  data.PartSize = partSize;
  data.MultiPart = 1;
  data.PartCount = data.SourceSize / partSize + (data.SourceSize % partSize != 0 ? 1 : 0);
  return true;
}

bool RunPartJob(EncoderData &data, void *destination, Sink sink) {
  // With no source left open (the job was ended early), there is nothing to read.
  if (!PartPending(data) || data.SourceFile == nullptr) {
    data.LastError = kResultRefused;
    return false;
  }
  if (!OpenDestination(data, destination)) return false;
  const bool encoded = data.PartCount == 1 ? EncodeWholeFile(data, sink) : EncodeNextPart(data, sink);
  if (!encoded || data.DestinationFailed != 0) {
    // A part that did not reach its destination ends the job: no later part
    // may be encoded under the wrong number.
    CloseJobFiles(data);
    data.LastError = kResultDestinationNotWritten;
    return false;
  }
  ++data.PartsEncoded;
  return true;
}

bool SeekPart(EncoderData &data, std::int32_t number) {
  if (data.MultiPart == 0 || data.SourceFile == nullptr || number < 1 || number > data.PartCount) {
    data.LastError = kResultRefused;
    return false;
  }
  const std::int64_t offset = (std::int64_t{number} - 1) * data.PartSize;
  if (data.SourcePosition != offset && !SeekFile(data.SourceFile, offset)) {
    // Where the source stands is unknown now: no part could be read under its number.
    CloseJobFiles(data);
    data.LastError = kResultOpenFailed;
    return false;
  }
  data.SourcePosition = offset;
  data.NextPartOffset = offset;
  data.PartsEncoded = number - 1;
  data.LastError = kResultOk;
  return true;
}

bool PartsDone(const EncoderData &data) { return !PartPending(data); }

void EndMultiPart(EncoderData &data) { CloseJobFiles(data); }

}  // namespace yenc
