// The BOOL results of the Windows routines, which the seam's header leaves to each side.
#pragma once

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

inline constexpr BOOL kFalse = 0;
inline constexpr BOOL kTrue = 1;

inline constexpr BOOL ToBool(bool value) { return value ? kTrue : kFalse; }

}  // namespace k32::linux_layer
