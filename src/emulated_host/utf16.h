// UTF-8 text to UTF-16LE bytes, as REALConvertString gives it for 0x100.
#pragma once

#include <string>
#include <string_view>

namespace emulated_host {

// The UTF-16LE bytes of the text, without a terminator. Linux names are bytes,
// not always well-formed UTF-8: each byte that does not begin a well-formed
// sequence (overlong forms, surrogates and values past U+10FFFF included)
// becomes the lone surrogate U+DC00 + the byte, as Python's surrogateescape
// maps it, so that the Linux KERNEL32 layer gives the name back byte for byte.
std::string Utf16LeFromUtf8(std::string_view text);

}  // namespace emulated_host
