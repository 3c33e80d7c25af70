// A whole run: the plugin loaded, every file planned and encoded, to files by
// several objects at once or to standard output one after another, then the
// summary. Returns the exit status: 0 when every file was encoded, else 1.
#pragma once

#include "cli/options/options.h"
#include "cli/sources/standard_streams.h"

namespace yenc_cli {

int RunEncoding(const Options &options, const ClosedStreams &closed);

}  // namespace yenc_cli
