// The Host that a host routine serves.
#pragma once

#include "emulated_host/host.h"

namespace emulated_host {

// The current Host. A plugin that calls a routine with no Host alive (after
// its Host has gone, say) cannot be answered soundly: the process stops with
// a message naming the routine.
Host &CurrentHost(const char *routine);

}  // namespace emulated_host
