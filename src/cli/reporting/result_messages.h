// The LastError codes of YEncEncoder and YEncDecoder in words. The class gives numbers only;
// the program is where they become text for people.
#pragma once

#include <cstdint>
#include <string>

#include "contract/yenc_encoder.h"

namespace yenc_cli {

std::string DescribeResult(std::int32_t code);

}  // namespace yenc_cli
