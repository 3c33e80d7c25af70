// --verify: a set that encoding has just written, read back from the disk
// (each file synced and its cached pages dropped first, so that the read
// reaches the device), decoded by the plugin's YEncDecoder into a scratch
// file in a private folder beside the set, and compared byte for byte with
// the source. So a disk or a layer that drops or changes bytes without an
// error fails the file.
#pragma once

#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"

namespace yenc_cli {

// Empty when the set's text decodes to exactly the source's bytes, else why not.
std::string ReadBack(const FilePlan &plan, EncodingContext &context);

}  // namespace yenc_cli
