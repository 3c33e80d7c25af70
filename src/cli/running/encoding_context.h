// What every file's encoding shares, and what it reports back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cli/interrupts/incomplete_files.h"
#include "cli/options/part_list.h"
#include "cli/outputs/set_placement.h"
#include "cli/outputs/staging_folder.h"
#include "cli/reporting/console.h"
#include "cli/reporting/progress_meter.h"
#include "cli/running/worker_share.h"
#include "emulated_host/host.h"

namespace yenc_cli {

struct EncodingContext {
  emulated_host::Host &host;
  const emulated_host::RegisteredClass &yencClass;
  std::int32_t lineLength;
  std::optional<std::int32_t> partSize;
  std::optional<PartList> parts;  // none: every part
  WorkerShare &workers;           // encoder objects beyond one per file under way
  bool force;                     // existing outputs are replaced
  bool usenet;                    // what decoders reject fails the file
  // With --verify, the class that reads each set back; none without.
  const emulated_host::RegisteredClass *decoderClass;
  Console &console;
  ProgressMeter &progress;
  IncompleteFiles &incomplete;
  StagingFolders &staging;
  const FileIdentities &sources;  // every source of the run
};

struct FileOutcome {
  bool encoded = false;
  bool skipped = false;          // left alone, neither encoded nor failed
  std::int64_t parts = 0;        // blocks written
  std::int64_t bytesIn = 0;      // source bytes encoded
  std::int64_t bytesOut = 0;     // encoded bytes written
  std::int64_t largestPart = 0;  // encoded bytes of the largest block
  double seconds = 0.0;          // from the start of the file's encoding to its end
  bool cleanUpFailed = false;    // a file that was to go stays
};

}  // namespace yenc_cli
