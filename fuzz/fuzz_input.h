// What the kernel fuzzers share: reading their input's leading fields, and
// stopping at a variant that deviates from its reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace yenc::fuzz {

// The input's bytes, taken one at a time; 0 once they are used up.
struct Input {
  const std::uint8_t *at;
  std::size_t left;

  std::uint8_t Byte() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
};

[[noreturn]] inline void Deviation(const char *what, std::string_view variant, const std::string &detail) {
  std::fprintf(stderr, "%s %.*s deviates from the reference: %s\n", what, static_cast<int>(variant.size()),
               variant.data(), detail.c_str());
  std::abort();
}

}  // namespace yenc::fuzz
