/*
 * Writes each chunk to the record's destination and reports failure through the record, since the
 * routine returns nothing.
 */
#include "encoder/file_sink.h"

namespace yenc {

namespace {

void WriteToDestination(void *context, HostString buffer) {
  auto &data = *static_cast<EncoderData *>(context);
  const auto length = static_cast<k32::DWORD>(StringLength(buffer));
  k32::DWORD written = 0;
  const bool ok = k32::kernel32.WriteFile(data.DestinationFile, StringBytes(buffer), length, &written, nullptr) != 0;
  SetStringLength(buffer, static_cast<std::intptr_t>(written));
  // A short write counts as failure even when WriteFile succeeds.
  if (!ok || written != length) data.DestinationFailed = 1;
}

}  // namespace

Sink FileSink(EncoderData &data) { return Sink{WriteToDestination, &data}; }

}  // namespace yenc
