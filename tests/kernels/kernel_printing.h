// Test parameters print as the kernel's name.
#pragma once

#include <ostream>

#include "encoder/kernel_choice.h"

namespace yenc {

template <typename Routine>
void PrintTo(const Kernel<Routine> &kernel, std::ostream *os) {
  *os << kernel.name;
}

}  // namespace yenc
