#include "plugin/script_methods.h"

#include <optional>

#include "encoder/encoder_jobs.h"
#include "encoder/file_sink.h"
#include "host/resolved_routines.h"
#include "plugin/class_records.h"
#include "plugin/destination_check.h"

namespace yenc {

namespace {

// The sink of the stream methods: the destination's "Write" routine, asked
// afresh at every call. None when the object offers no such routine.
std::optional<Sink> StreamSinkOf(void *stream) {
  const StreamWriteRoutine write = stream != nullptr ? StreamWriteRoutineOf(stream) : nullptr;
  if (write == nullptr) return std::nullopt;
  return Sink{write, stream};
}

// A stream's Write may run any script code, which may call into the object
// whose job is writing. Such a call is refused: the running job owns the
// record until it returns.
bool InsideCall(const EncoderData &data) { return data.InCall != 0; }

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

// Each method concludes once, with the code of its own check that refused
// the call or that of its job.
std::uint8_t EncodeToFileMethod(void *object, void *source, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  if (const std::int32_t refusal = NewDestinationRefusal(destination); refusal != kResultOk) {
    return Conclude(data, refusal);
  }
  return RunWholeJob(data, destination, source, FileSink(data));
}

std::uint8_t EncodeToStreamMethod(void *object, void *source, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  const std::optional<Sink> sink = StreamSinkOf(stream);
  if (!sink) return Conclude(data, kResultStreamNil);
  return RunStreamJob(object, stream, [&] { return RunWholeJob(data, nullptr, source, *sink); });
}

std::uint8_t BeginMultiPartMethod(void *object, void *source, std::int32_t partSize) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  return SetUpMultiPart(data, source, partSize);
}

// Inside a call it does nothing: the running part keeps its source.
void EndMultiPartMethod(void *object) {
  EncoderData &data = EncoderDataOf(object);
  if (!InsideCall(data)) EndMultiPart(data);
}

std::uint8_t EncodePartToFileMethod(void *object, void *destination) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  if (const std::int32_t refusal = NewDestinationRefusal(destination); refusal != kResultOk) {
    return Conclude(data, refusal);
  }
  return RunPartJob(data, destination, FileSink(data));
}

std::uint8_t EncodePartToStreamMethod(void *object, void *stream) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  const std::optional<Sink> sink = StreamSinkOf(stream);
  if (!sink) return Conclude(data, kResultStreamNil);
  return RunStreamJob(object, stream, [&] { return RunPartJob(data, nullptr, *sink); });
}

// Only reports, so it answers inside a call too.
std::uint8_t PartsDoneMethod(void *object) { return PartsDone(EncoderDataOf(object)); }

std::uint8_t SeekPartMethod(void *object, std::int32_t number) {
  EncoderData &data = EncoderDataOf(object);
  if (InsideCall(data)) return Conclude(data, kResultRefused);
  return SeekPart(data, number);
}

}  // namespace yenc
