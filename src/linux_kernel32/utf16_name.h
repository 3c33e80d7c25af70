// File names as CreateFileW receives them (UTF-16) turned into the UTF-8 bytes that POSIX calls take.
#pragma once

#include <span>

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

// Writes the zero-terminated UTF-8 form of the zero-terminated UTF-16 `name` into `out`.
// Linux names are bytes, and not all are UTF-8: a lone U+DC80..U+DCFF stands for
// the byte 0x80..0xFF that it ends in, as Python's surrogateescape maps such bytes,
// so every name that the emulated host widens comes back byte for byte.
// False when `name` holds another surrogate without its partner, or when the
// result does not fit in `out`.
bool Utf8NameFromUtf16(const WideChar *name, std::span<char> out);

}  // namespace k32::linux_layer
