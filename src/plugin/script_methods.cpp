#include "plugin/script_methods.h"

#include "encoder/encoder_jobs.h"
#include "encoder/file_sink.h"
#include "host/resolved_routines.h"
#include "plugin/class_records.h"
#include "plugin/destination_check.h"

namespace yenc {

namespace {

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

// A stream's Write may run any script code, which may call into the object
// whose job is writing. Such a call is refused: the running job owns the
// record until it returns.
bool RefusedInsideCall(EncoderData &data) {
  if (data.InCall == 0) return false;
  data.LastError = kResultRefused;
  return true;
}

// Runs a stream job with the object marked as inside a call, and holds a
// reference on the object and on the stream until it ends: a Write that drops
// the script's last reference to either frees it only after the job.
template <typename Job>
std::uint8_t RunStreamJob(void *object, void *stream, Job job) {
  EncoderData &data = EncoderDataOf(object);
  LockObject(object);
  LockObject(stream);
  data.InCall = 1;
  const bool result = job();
  data.InCall = 0;
  UnlockObject(stream);
  // The last reference may go here, and the destructor run: nothing of the record is touched after it.
  UnlockObject(object);
  return result;
}

}  // namespace

void ConstructEncoder(void *object) { InitialiseEncoderData(EncoderDataOf(object)); }

void DestructEncoder(void *object) { CleanUpEncoderData(EncoderDataOf(object)); }

std::uint8_t EncodeToFileMethod(void *object, void *source, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (RefusedInsideCall(data) || !CheckNewDestination(data, destination)) return 0;
  return RunWholeJob(data, destination, source, FileSink(data));
}

std::uint8_t EncodeToStreamMethod(void *object, void *source, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  Sink sink{};
  if (RefusedInsideCall(data) || !StreamSinkOf(data, stream, sink)) return 0;
  return RunStreamJob(object, stream, [&] { return RunWholeJob(data, nullptr, source, sink); });
}

std::uint8_t BeginMultiPartMethod(void *object, void *source, std::int32_t partSize) {
  EncoderData &data = EncoderDataOf(object);
  if (RefusedInsideCall(data)) return 0;
  return SetUpMultiPart(data, source, partSize);
}

// Inside a call it does nothing: the running part keeps its source.
void EndMultiPartMethod(void *object) {
  EncoderData &data = EncoderDataOf(object);
  if (data.InCall == 0) EndMultiPart(data);
}

std::uint8_t EncodePartToFileMethod(void *object, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (RefusedInsideCall(data) || !CheckNewDestination(data, destination)) return 0;
  return RunPartJob(data, destination, FileSink(data));
}

std::uint8_t EncodePartToStreamMethod(void *object, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  Sink sink{};
  if (RefusedInsideCall(data) || !StreamSinkOf(data, stream, sink)) return 0;
  return RunStreamJob(object, stream, [&] { return RunPartJob(data, nullptr, sink); });
}

// Only reports, so it answers inside a call too.
std::uint8_t PartsDoneMethod(void *object) { return PartsDone(EncoderDataOf(object)); }

std::uint8_t SeekPartMethod(void *object, std::int32_t number) {
  EncoderData &data = EncoderDataOf(object);
  if (RefusedInsideCall(data)) return 0;
  return SeekPart(data, number);
}

}  // namespace yenc
