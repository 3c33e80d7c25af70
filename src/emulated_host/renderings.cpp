/*
 * Renders numbers and texts by functions that share no state and do not depend on the locale.
 */
#include "emulated_host/renderings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace emulated_host {

std::string RenderWholeNumber(double number, FormatZero zero) {
  const double whole = std::round(number);
  // Tested after rounding, so 0.4 and -0.4 count as zero too, and the -0.0 that the latter rounds
  // to never shows a minus sign.
  if (whole == 0.0) return zero == FormatZero::kDigit ? "0" : "";
  // Room for the digits of any finite double.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0).ptr;
  return {text, end};
}

std::string RenderHex(std::int32_t value, HexNegative negative) {
  auto pattern = static_cast<std::uint32_t>(value);
  std::string sign;
  if (value < 0 && negative == HexNegative::kMinusSign) {
    sign = "-";
    // Negated as unsigned, because the magnitude of -2147483648 does not fit a std::int32_t; here
    // it gives "-80000000".
    pattern = 0u - pattern;
  }
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, pattern, 16).ptr;
  std::string text = sign + std::string(digits, end);
  for (char &c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string RenderRight(std::string_view text, std::int32_t count) {
  if (count <= 0) return {};
  const auto wanted = static_cast<std::size_t>(count);
  // For "abcde" and 2 the tail starts at 5 - 2 = 3, giving "de". The size test keeps that
  // subtraction from wrapping.
  return std::string(wanted >= text.size() ? text : text.substr(text.size() - wanted));
}

std::string RenderLowercase(std::string_view text) {
  std::string lowered(text);
  for (char &c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace emulated_host
