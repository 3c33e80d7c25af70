// What every file's encoding shares, and what it reports back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cli/reporting/console.h"
#include "cli/interrupts/incomplete_files.h"
#include "cli/reporting/progress_meter.h"
#include "emulated_host/host.h"

namespace yenc_cli {

struct EncodingContext {
  emulated_host::Host &host;
  const emulated_host::RegisteredClass &yencClass;
  std::int32_t lineLength;
  std::optional<std::int32_t> partSize;
  bool force;  // existing outputs are replaced
  Console &console;
  ProgressMeter &progress;
  IncompleteFiles &incomplete;
};

struct FileOutcome {
  bool encoded = false;
  std::int64_t parts = 0;     // blocks written
  std::int64_t bytesIn = 0;   // source bytes encoded
  std::int64_t bytesOut = 0;  // encoded bytes written
};

}  // namespace yenc_cli
