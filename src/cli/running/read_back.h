// --verify: a set that encoding has just written into its staging folder,
// before it moves into place, read back from the disk (each file synced and
// its cached pages dropped first, so that the read reaches the device),
// decoded by the plugin's YEncDecoder into a scratch file beside it, and
// compared byte for byte with the source. So a disk or a layer that drops
// or changes bytes without an error fails the file, and nothing of it ever
// stands under its final names.
#pragma once

#include <string>

#include "cli/outputs/set_placement.h"
#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"

namespace yenc_cli {

// Empty when the set's text decodes to exactly the source's bytes, else why not.
std::string ReadBack(const FilePlan &plan, const OutputSet &set, EncodingContext &context);

}  // namespace yenc_cli
