/*
 * Turns texts and addresses into short forms for messages.
 */
#include "emulated_host/shown_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace emulated_host {

namespace {

constexpr std::size_t kLongestQuoted = 40;

bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

std::string Shown(std::string_view text) {
  // A text of 41 characters, or one with a newline, is shown by its size; an empty one passes and
  // appears as two quotes.
  if (text.size() <= kLongestQuoted && std::all_of(text.begin(), text.end(), Printable)) {
    return "\"" + std::string(text) + "\"";
  }
  return "<" + std::to_string(text.size()) + " bytes>";
}

std::string ShownAddress(const void *address) {
  // Room for the prefix, two digits per byte and the terminating zero.
  char text[2 + 2 * sizeof(void *) + 1];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

}  // namespace emulated_host
