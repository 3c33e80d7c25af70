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
ResultCode OpenDestination(EncoderData &data, void *destination) {
  data.DestinationFailed = 0;
  if (destination == nullptr) return kResultOk;
  const OpenedFile opened = OpenFolderItemFile(destination, true);
  data.DestinationFile = opened.handle;
  if (data.DestinationFile != nullptr) return kResultOk;
  return opened.nameTaken ? kResultDestinationExists : kResultDestinationNotWritten;
}

// The common start of every job: ends any earlier job (closing a source it
// still holds), resets the job fields, reads the source's name, opens it and
// takes its size. A size that cannot be read fails the open.
ResultCode OpenSource(EncoderData &data, void *source) {
  StartAfresh(data);
  if (source == nullptr) return kResultSourceNil;
  if (data.SourceName != nullptr) {
    UnlockString(data.SourceName);
    data.SourceName = nullptr;
  }
  if (!GetPropertyString(source, "Name", &data.SourceName)) {
    data.SourceName = nullptr;
    return kResultRefused;
  }
  data.SourceFile = OpenFolderItemFile(source, false).handle;
  if (data.SourceFile == nullptr) return kResultOpenFailed;
  // A source whose size is unknown has no true size fields: it is refused as one that did not open.
  const std::optional<std::int64_t> size = ReadFileSize(data.SourceFile);
  if (!size) {
    CloseJobFiles(data);
    return kResultOpenFailed;
  }
  data.SourceSize = *size;
  return kResultOk;
}

// What a pass's job reports once its files are closed: the text that did not
// all reach its destination fails the job.
ResultCode PassResult(const EncoderData &data, const PassReport &report) {
  if (!report.made || data.DestinationFailed != 0) return kResultDestinationNotWritten;
  return report.lacksData ? kResultLastReadFailed : kResultOk;
}

bool PartPending(const EncoderData &data) { return data.MultiPart != 0 && data.PartsEncoded < data.PartCount; }

ResultCode WholeJob(EncoderData &data, void *destination, void *source, Sink sink) {
  if (const ResultCode opened = OpenSource(data, source); opened != kResultOk) return opened;
  if (const ResultCode opened = OpenDestination(data, destination); opened != kResultOk) {
    CloseJobFiles(data);
    return opened;
  }
  const PassReport report = EncodeWholeFile(data, sink);
  CloseJobFiles(data);
  return PassResult(data, report);
}

ResultCode MultiPartSetUp(EncoderData &data, void *source, std::int32_t partSize) {
  if (partSize <= 0) {
    StartAfresh(data);
    return kResultRefused;
  }
  if (const ResultCode opened = OpenSource(data, source); opened != kResultOk) return opened;
  data.PartSize = partSize;
  data.MultiPart = 1;
  data.PartCount = data.SourceSize / partSize + (data.SourceSize % partSize != 0 ? 1 : 0);
  return kResultOk;
}

// A job of one part writes it as a whole block, which closes the source; any
// other part leaves the source open for the next.
ResultCode PartJob(EncoderData &data, void *destination, Sink sink) {
  // With no source left open (the job was ended early), there is nothing to read.
  if (!PartPending(data) || data.SourceFile == nullptr) return kResultRefused;
  if (const ResultCode opened = OpenDestination(data, destination); opened != kResultOk) return opened;
  const bool single = data.PartCount == 1;
  const PassReport report = single ? EncodeWholeFile(data, sink) : EncodeNextPart(data, sink);
  data.SourcePosition += report.bytesRead;
  if (single) {
    CloseJobFiles(data);
  } else {
    CloseDestination(data);
    data.NextPartOffset += data.PartSize;
  }
  const ResultCode result = PassResult(data, report);
  // A part that did not reach its destination ends the job: no later part
  // may be encoded under the wrong number.
  if (result == kResultDestinationNotWritten) {
    CloseJobFiles(data);
  } else {
    ++data.PartsEncoded;
  }
  return result;
}

ResultCode PartSought(EncoderData &data, std::int32_t number) {
  if (data.MultiPart == 0 || data.SourceFile == nullptr || number < 1 || number > data.PartCount) {
    return kResultRefused;
  }
  const std::int64_t offset = (std::int64_t{number} - 1) * data.PartSize;
  if (data.SourcePosition != offset && !SeekFile(data.SourceFile, offset)) {
    // Where the source stands is unknown now: no part could be read under its number.
    CloseJobFiles(data);
    return kResultOpenFailed;
  }
  data.SourcePosition = offset;
  data.NextPartOffset = offset;
  data.PartsEncoded = number - 1;
  return kResultOk;
}

}  // namespace

bool RunWholeJob(EncoderData &data, void *destination, void *source, Sink sink) {
  return Conclude(data, WholeJob(data, destination, source, sink));
}

bool SetUpMultiPart(EncoderData &data, void *source, std::int32_t partSize) {
  return Conclude(data, MultiPartSetUp(data, source, partSize));
}

bool RunPartJob(EncoderData &data, void *destination, Sink sink) {
  return Conclude(data, PartJob(data, destination, sink));
}

bool SeekPart(EncoderData &data, std::int32_t number) { return Conclude(data, PartSought(data, number)); }

bool PartsDone(const EncoderData &data) { return !PartPending(data); }

void EndMultiPart(EncoderData &data) { CloseJobFiles(data); }

}  // namespace yenc
