// A run of -d or -t: every FILE's block joined into its set by the plugin's
// YEncDecoder, each set that is complete written to its name in the output
// folder (-d) or only checked (-t), then the summary. Returns the exit
// status: 0 when every set is complete and every file passed, else 1.
#pragma once

#include "cli/options/options.h"

namespace yenc_cli {

int RunDecoding(const Options &options);

}  // namespace yenc_cli
