// The progress line made to fit a terminal's width, counted in characters of
// UTF-8: the file's name gives way first, cut in the middle with "...", so
// that its start and end and all the numbers stay; only when the numbers
// alone are too wide are they cut at the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace yenc_cli {

std::string FitProgressLine(std::string_view name, std::string_view details, std::size_t width);

}  // namespace yenc_cli
