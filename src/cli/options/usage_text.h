// The texts of --help and --version.
#pragma once

#include <string_view>

namespace yenc_cli {

extern const std::string_view kUsageText;
extern const std::string_view kVersionText;

}  // namespace yenc_cli
