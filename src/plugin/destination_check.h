// The check that the file methods of both classes make of a destination
// before anything is opened: it must be given, the host must be able to say
// whether it exists, and it must not exist yet.
#pragma once

#include <cstdint>

#include "contract/yenc_encoder.h"

namespace yenc {

// kResultOk, or the code that refuses the destination: -1003, -10100 or -1007.
std::int32_t NewDestinationRefusal(void *destination);

// The same, leaving the refusal in the object's record, as its method does. Nothing is opened or created.
template <typename Record>
bool CheckNewDestination(Record &data, void *destination) {
  const std::int32_t refusal = NewDestinationRefusal(destination);
  if (refusal == kResultOk) return true;
  data.LastError = refusal;
  return false;
}

}  // namespace yenc
