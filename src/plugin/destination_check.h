// The check that the file methods of both classes make of a destination
// before anything is opened: it must be given, the host must be able to say
// whether it exists, and it must not exist yet.
#pragma once

#include <cstdint>

namespace yenc {

// kResultOk, or the code that refuses the destination: -1003, -10100 or -1007.
std::int32_t NewDestinationRefusal(void *destination);

}  // namespace yenc
