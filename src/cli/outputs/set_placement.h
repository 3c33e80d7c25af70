// A set written in the staging folder moved to its final names in the output
// folder, part after part in order, each by one rename that never replaces
// (renameat2 RENAME_NOREPLACE, else link and unlink where the file system
// refuses the flag). A name taken meanwhile is "destination exists": the
// parts already moved go back, and nothing outside the staging folder is
// touched. With --force an existing file is swapped with the new one
// (RENAME_EXCHANGE) and the older files go only once the whole set is in
// place, with whatever else an older set of the same name left (more parts,
// another padding, the whole-file name for parts and the other way round),
// unless the set holds only some parts; a failure swaps the older files back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/interrupts/incomplete_files.h"
#include "cli/options/part_list.h"

namespace yenc_cli {

// The files (device and inode) that the run reads, which no output may replace.
using FileIdentities = std::set<std::pair<dev_t, ino_t>>;

struct OutputSet {
  std::string outputFolder;  // empty: the current folder
  std::string stagingFolder;
  std::string name;        // the set's name, NAME of NAME.yenc
  std::int64_t partCount;  // 1 or less: one whole file
  PartList parts;          // the parts it holds: all, or those --parts chose

  std::int64_t Files() const { return partCount > 1 ? partCount : 1; }
  // Whether it holds every part, and so replaces an older set whole.
  bool Whole() const { return CountOf(parts) == Files(); }
  std::string Staged(std::int64_t part) const;
  std::string Final(std::int64_t part) const;
};

struct Placement {
  std::string problem;  // empty when the whole set is in place
  // Files of older sets that could not be removed once the set was in place.
  std::vector<IncompleteFiles::NotRemoved> kept;
};

// Why `path`, an existing final name, cannot be replaced by an output; empty when it can.
std::string ReplacementProblem(const std::string &path, const std::string &source, const FileIdentities &sources);

Placement PlaceSet(const OutputSet &set, bool force, const FileIdentities &sources);

// One file moved from `staged` to `final` in the same way: never over a
// name that is taken, or with `force` swapped with the older file, which then goes.
Placement PlaceFile(const std::string &staged, const std::string &final, bool force);

}  // namespace yenc_cli
