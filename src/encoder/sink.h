// Where a pass sends its text: a routine and a context value.
//
// Before each call the pass stores the number of pending bytes in the
// buffer's length word; the routine takes exactly that many bytes from the
// start of the buffer's text, which stay valid only during the call. The
// routine may overwrite the length word. It is never called with 0 bytes, and
// the "=yend" line always comes alone in the last call of a pass.
#pragma once

#include "host/host_string_access.h"

namespace yenc {

struct Sink {
  void (*routine)(void *context, HostString buffer);
  void *context;
};

}  // namespace yenc
