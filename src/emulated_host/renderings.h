// The texts of the global methods Format, Hex, Right and Lowercase, as the
// real host renders them, with the two renderings that vary between hosts
// made selectable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emulated_host {

// What Format(0, "#") gives: the digit 0, or, as BASIC hosts do for a "#"
// placeholder, no digit at all.
enum class FormatZero { kDigit, kEmpty };

// What Hex gives for a negative Integer: the digits of its 32-bit pattern (the
// real host: -1 gives "FFFFFFFF"), or a minus sign and the digits of its
// magnitude (-1 gives "-1"), a host the plugin must work around.
enum class HexNegative { kBitPattern, kMinusSign };

// Format(number, "#"): the number rounded to a whole number, half away from
// zero, in decimal digits without group separators; a leading "-" when negative.
std::string RenderWholeNumber(double number, FormatZero zero);

// Uppercase hexadecimal digits without leading zeros; "0" for 0.
std::string RenderHex(std::int32_t value, HexNegative negative);

// The last `count` bytes; all of them when there are fewer, none for a count of 0 or less.
std::string RenderRight(std::string_view text, std::int32_t count);

// The ASCII letters lowered; every other byte unchanged.
std::string RenderLowercase(std::string_view text);

}  // namespace emulated_host
