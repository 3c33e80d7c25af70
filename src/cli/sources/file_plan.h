// What the program means to do with each file, settled before any encoding
// starts: what the class is to open and under which name, its size and state
// as the file system tells them, its number of parts, and its destinations,
// checked against those of the files before it.
//
// A regular file with a size is encoded where it lies. Standard input, pipes
// and files that report a size of 0 (those of /proc, say) are copied into the
// spool folder first, so that the size in the text is the truth and parts can
// be cut. Devices are refused: they may never end. With -r a folder stands
// for the regular files under it, whose outputs go into the same folders
// under the output folder, made as needed.
//
// What decoders reject is known here for an empty file and a name outside
// ASCII: a warning for the file, or with --usenet its problem. A file whose
// name ends in .yenc is skipped unless -f is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/options.h"
#include "cli/reporting/progress_meter.h"
#include "cli/sources/source_state.h"
#include "cli/sources/spool_folder.h"

namespace yenc_cli {

struct FilePlan {
  std::string path;    // as given on the command line; "-" for standard input
  std::string label;   // the file in messages: its path, or "standard input"
  std::string name;    // in the encoded text and the output names
  std::string source;  // what the class opens: the path, a spooled copy, or a link named `name`
  // The file as it was looked at, to tell a change during its encoding; none
  // for a spooled copy, which only this run writes.
  std::optional<SourceState> state;
  std::optional<std::int64_t> size;       // none when the file could not be looked at
  std::int64_t partCount = 1;             // 1 or less: one whole block
  std::vector<std::string> destinations;  // one per part, or the one whole file; none for standard output
  // A destination that an earlier file on the command line writes as well;
  // the later file is refused, so any number of jobs gives the same result.
  std::string sharedDestination;
  std::string problem;  // not empty: the file is refused before the class sees it, and why
  std::vector<std::string> warnings;  // for the file, said as its encoding starts
  bool skipped = false;               // left alone, as its name says it is encoded already

  bool WholeFile() const { return partCount <= 1; }
  // Whether the file is no longer as it was looked at.
  bool Changed() const { return state && StateOf(path) != state; }
  // Why the class's job failed. A block short of data from a file that has
  // changed meanwhile is told as the change, which is its cause.
  std::string DescribeClassFailure(std::int32_t code, const std::string &destination) const;
};

// Spools the sources that need it, showing the copying on `progress`.
std::vector<FilePlan> PlanFiles(const Options &options, SpoolFolder &spool, ProgressMeter &progress);

}  // namespace yenc_cli
