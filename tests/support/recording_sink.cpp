/*
 * Copies each chunk handed to the sink into a list, and joins them on request.
 */
#include "support/recording_sink.h"

#include "host/host_string_access.h"

namespace yenc::test {

std::string RecordingSink::text() const {
  std::string all;
  for (const auto &chunk : chunks_) all += chunk;
  return all;
}

void RecordingSink::Receive(void *context, HostString buffer) {
  auto &self = *static_cast<RecordingSink *>(context);
  // Copied before the hook runs, so overwriting the buffer cannot alter the record.
  self.chunks_.emplace_back(StringView(buffer));
  if (self.during_call) self.during_call(buffer, self.chunks_.size() - 1);
}

}  // namespace yenc::test
