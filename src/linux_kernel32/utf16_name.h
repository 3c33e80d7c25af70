// File names as CreateFileW receives them (UTF-16) turned into the UTF-8 bytes that POSIX calls take.
#pragma once

#include <span>

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

// Writes the zero-terminated UTF-8 form of the zero-terminated UTF-16 `name` into `out`.
// False when `name` holds a surrogate without its partner, which no file name can
// carry in UTF-8, or when the result does not fit in `out`.
bool Utf8NameFromUtf16(const WideChar *name, std::span<char> out);

}  // namespace k32::linux_layer
