// What the program means to do with each file, settled before any encoding
// starts: its size as the file system tells it, its number of parts, and its
// destinations, checked against those of the files before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace yenc_cli {

struct FilePlan {
  std::string path;                       // as given on the command line
  std::optional<std::int64_t> size;       // none when the file could not be looked at
  std::int64_t partCount = 1;             // 1 or less: one whole block
  std::vector<std::string> destinations;  // one per part, or the one whole file; none for standard output
  // A destination that an earlier file on the command line writes as well;
  // the later file is refused, so any number of jobs gives the same result.
  std::string sharedDestination;

  bool WholeFile() const { return partCount <= 1; }
};

std::vector<FilePlan> PlanFiles(const Options &options);

}  // namespace yenc_cli
