/*
 * Turns the host's calls into decoder jobs: each routine finds the object's data record through
 * the class's data offset and passes it on, so the state of a join lasts from one call to the next
 * in that record. The two methods given a destination check it first, and on a refusal return 0
 * with the code in LastError, before the job is entered.
 */
#include "plugin/decoder_methods.h"

#include "decoder/decoder_jobs.h"
#include "host/resolved_routines.h"
#include "plugin/class_records.h"
#include "plugin/destination_check.h"

namespace yenc {

void ConstructDecoder(void *object) { InitialiseDecoderData(DecoderDataOf(object)); }

void DestructDecoder(void *object) { CleanUpDecoderData(DecoderDataOf(object)); }

std::uint8_t DecodeToFileMethod(void *object, void *source, void *destination) {
  DecoderData &data = DecoderDataOf(object);
  if (!CheckNewDestination(data, destination)) return 0;
  return DecodeFile(data, source, destination);
}

std::uint8_t VerifyFileMethod(void *object, void *source) { return VerifyFile(DecoderDataOf(object), source); }

std::uint8_t BeginJoinMethod(void *object, void *destination) {
  DecoderData &data = DecoderDataOf(object);
  if (!CheckNewDestination(data, destination)) return 0;
  return BeginJoin(data, destination);
}

// A null destination goes straight to BeginJoin here; CheckNewDestination would refuse it with
// kResultDestinationNil.
std::uint8_t BeginVerifyJoinMethod(void *object) { return BeginJoin(DecoderDataOf(object), nullptr); }

std::uint8_t JoinPartMethod(void *object, void *source) { return JoinPart(DecoderDataOf(object), source); }

std::uint8_t JoinCompleteMethod(void *object) { return JoinComplete(DecoderDataOf(object)); }

std::uint8_t EndJoinMethod(void *object) { return EndJoin(DecoderDataOf(object)); }

// A new string for the host, holding the name's bytes as they stand; empty
// when no block has declared one.
HostString DeclaredNameMethod(void *object) {
  const HostString name = DecoderDataOf(object).DeclaredName;
  return BuildString(StringView(name).data(), static_cast<std::int32_t>(StringLength(name)));
}

}  // namespace yenc
