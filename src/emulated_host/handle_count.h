// The number of file handles the process holds (on Linux its file
// descriptors, on Windows its handles of disk files), for a test to compare before and
// after: equal counts mean nothing was left open.
#pragma once

#include <cstddef>

namespace emulated_host {

std::size_t OpenHandleCount();

}  // namespace emulated_host
