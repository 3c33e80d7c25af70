#include "plugin/script_methods.h"

#include "encoder/encoder_jobs.h"
#include "encoder/file_sink.h"
#include "host/resolved_routines.h"
#include "plugin/class_records.h"

namespace yenc {

namespace {

// The destination of a file method must be given and must not exist yet.
// Nothing is opened or created here.
bool CheckNewDestination(EncoderData &data, void *destination) {
  if (destination == nullptr) {
    data.LastError = kResultDestinationNil;
    return false;
  }
  const std::optional<bool> exists = FileExists(destination);
  if (!exists.has_value()) {
    data.LastError = kResultRefused;
    return false;
  }
  if (*exists) {
    data.LastError = kResultDestinationExists;
    return false;
  }
  return true;
}

// The sink of the stream methods: the destination's "Write" routine, asked
// afresh at every call. None when the object offers no such routine.
bool StreamSinkOf(EncoderData &data, void *stream, Sink &sink) {
  const StreamWriteRoutine write = stream != nullptr ? StreamWriteRoutineOf(stream) : nullptr;
  if (write == nullptr) {
    data.LastError = kResultStreamNil;
    return false;
  }
  sink = Sink{write, stream};
  return true;
}

// Holds a reference on the stream for the length of the job.
template <typename Job>
bool WithLockedStream(void *stream, Job job) {
  LockObject(stream);
  const bool result = job();
  UnlockObject(stream);
  return result;
}

}  // namespace

void ConstructEncoder(void *object) { InitialiseEncoderData(EncoderDataOf(object)); }

void DestructEncoder(void *object) { CleanUpEncoderData(EncoderDataOf(object)); }

std::uint8_t EncodeToFileMethod(void *object, void *source, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (!CheckNewDestination(data, destination)) return 0;
  return RunWholeJob(data, destination, source, FileSink(data));
}

std::uint8_t EncodeToStreamMethod(void *object, void *source, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  Sink sink{};
  if (!StreamSinkOf(data, stream, sink)) return 0;
  return WithLockedStream(stream, [&] { return RunWholeJob(data, nullptr, source, sink); });
}

std::uint8_t BeginMultiPartMethod(void *object, void *source, std::int32_t partSize) {
  return SetUpMultiPart(EncoderDataOf(object), source, partSize);
}

void EndMultiPartMethod(void *object) { EndMultiPart(EncoderDataOf(object)); }

std::uint8_t EncodePartToFileMethod(void *object, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (!CheckNewDestination(data, destination)) return 0;
  return RunPartJob(data, destination, FileSink(data));
}

std::uint8_t EncodePartToStreamMethod(void *object, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  Sink sink{};
  if (!StreamSinkOf(data, stream, sink)) return 0;
  return WithLockedStream(stream, [&] { return RunPartJob(data, nullptr, sink); });
}

std::uint8_t PartsDoneMethod(void *object) { return PartsDone(EncoderDataOf(object)); }

}  // namespace yenc
