// What the program means to do with each file, settled before any encoding
// starts: what the class is to open and under which name, its size, state
// and permissions as the file system tells them, and its number of parts;
// its outputs are checked against those of the files before it by their
// names and part counts alone, so that no part name is made before its part.
//
// A regular file with a size is encoded where it lies. Standard input, pipes
// and files that report a size of 0 (those of /proc, say) are copied into the
// spool folder first, so that the size in the text is the truth and parts can
// be cut. Devices are refused: they may never end, and so are files that
// cannot be looked at, with the system's reason. With -r a folder stands
// for the regular files under it, whose outputs go into the same folders
// under the output folder, made as needed.
//
// What decoders reject is known here for an empty file and a name outside
// ASCII: a warning for the file, or with --usenet its problem. A file whose
// name ends in .yenc is skipped unless -f is given.
#pragma once

#include <sys/types.h>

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
  // The file the class opens, as it was looked at, to tell a change during its encoding.
  std::optional<SourceState> state;
  std::int64_t size = 0;
  std::int64_t partCount = 1;  // 1 or less: one whole block
  mode_t mode = 0600;          // the permission bits of its outputs: the source's own
  std::string outputFolder;    // where its outputs go; empty: the current folder
  // A destination that an earlier file on the command line writes as well,
  // or whose older sets it would remove with --force; the later file is
  // refused, so any number of jobs gives the same result.
  std::string sharedDestination;
  std::string problem;                // not empty: the file is refused before the class sees it, and why
  std::vector<std::string> warnings;  // for the file, said as its encoding starts
  bool skipped = false;               // left alone, as its name says it is encoded already

  bool WholeFile() const { return partCount <= 1; }
  // Whether the file is no longer as it was looked at.
  bool Changed() const { return StateOf(source) != state; }
  // Why the class's job failed. A block short of data from a file that has
  // changed meanwhile is told as the change, which is its cause.
  // A read short of the size of a file that holds fewer bytes than it says
  // is told as that. `writtenAt` is where the class wrote the destination's text.
  std::string DescribeClassFailure(std::int32_t code, const std::string &destination,
                                   const std::string &writtenAt = "") const;
};

// Spools the sources that need it, showing the copying on `progress`.
// `inputClosed`: standard input was closed when the program started.
std::vector<FilePlan> PlanFiles(const Options &options, bool inputClosed, SpoolFolder &spool, ProgressMeter &progress);

}  // namespace yenc_cli
