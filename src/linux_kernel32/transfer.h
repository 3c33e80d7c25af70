// What a read or a write of a handle gives back to ReadFile or WriteFile.
#pragma once

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

struct Transfer {
  bool ok;
  DWORD count;  // bytes moved, also when not ok
};

}  // namespace k32::linux_layer
