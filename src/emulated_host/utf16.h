// UTF-8 text to UTF-16LE bytes, as REALConvertString gives it for 0x100.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emulated_host {

// The UTF-16LE bytes of the text, without a terminator; none when the text is
// not well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included).
std::optional<std::string> Utf16LeFromUtf8(std::string_view text);

}  // namespace emulated_host
