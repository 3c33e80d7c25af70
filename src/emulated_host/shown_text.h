// Texts as they appear in problem reports and in the call trace: short
// printable ASCII texts in quotes, anything else by its size.
#pragma once

#include <string>
#include <string_view>

namespace emulated_host {

std::string Shown(std::string_view text);

// An address in hexadecimal, for pointers the host cannot name otherwise.
std::string ShownAddress(const void *address);

}  // namespace emulated_host
