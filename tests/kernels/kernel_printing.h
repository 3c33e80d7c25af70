// Test parameters print as the kernel's name; test names take it with
// anything but letters and digits turned to "_".
#pragma once

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "kernels/kernel_choice.h"

namespace yenc {

template <typename Routine>
void PrintTo(const Kernel<Routine> &kernel, std::ostream *os) {
  *os << kernel.name;
}

template <typename Routine>
std::string TestNameOf(const Kernel<Routine> &kernel) {
  std::string name(kernel.name);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

}  // namespace yenc
