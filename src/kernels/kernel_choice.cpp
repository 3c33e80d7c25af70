/*
 * Finds a name in a comma-separated list by comparing whole entries exactly, so spaces and case
 * count.
 */
#include "kernels/kernel_choice.h"

namespace yenc {

bool NameListed(std::string_view list, std::string_view name) {
  while (true) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace yenc
