// Why a set is incomplete, in words: the parts that no file gave, by their
// numbers, and the files of it that failed. E.g. "incomplete: parts 3 and 5
// to 7 of 12 are missing (a.03.yenc failed)".
#pragma once

#include <string>

#include "cli/running/set_joins.h"

namespace yenc_cli {

std::string MissingParts(const DecodeSet &set);

}  // namespace yenc_cli
