/*
 * Tests for null before asking the host, and keeps an unanswered existence query apart from
 * "absent", so that it refuses the destination.
 */
#include "plugin/destination_check.h"

#include <optional>

#include "contract/yenc_encoder.h"
#include "host/resolved_routines.h"

namespace yenc {

std::int32_t NewDestinationRefusal(void *destination) {
  if (destination == nullptr) return kResultDestinationNil;
  const std::optional<bool> exists = FileExists(destination);
  if (!exists.has_value()) return kResultRefused;
  return *exists ? kResultDestinationExists : kResultOk;
}

}  // namespace yenc
