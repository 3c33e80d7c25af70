// Where -d writes: each set is joined into a file of the run's staging
// folder in the output folder, and moves to its final name only once it is
// complete, by one rename that never replaces a name that is taken; with
// --force the older file is swapped out and removed, unless it is a folder
// or one of the run's own inputs (see set_placement.h). So a final name
// never holds a file that is not complete, and a file that someone made
// meanwhile is left alone.
#pragma once

#include <string>

#include "cli/outputs/set_placement.h"
#include "cli/outputs/staging_folder.h"

namespace yenc_cli {

class DecodedOutputs {
 public:
  // `inputs` are the files that the run reads.
  DecodedOutputs(std::string outputFolder, bool force, const FileIdentities &inputs, StagingFolders &staging);
  DecodedOutputs(const DecodedOutputs &) = delete;
  DecodedOutputs &operator=(const DecodedOutputs &) = delete;
  ~DecodedOutputs();

  // The final path of a file named `name`.
  std::string Final(const std::string &name) const;

  // A new free name in the staging folder, for a join to create; empty, and
  // `problem` set, when the folder cannot be made.
  std::string Staged(std::string &problem);

  // Moves the complete file at `staged` to `final`; `problem` empty when it is
  // there, and otherwise the file stays staged, to go with the folder.
  Placement Place(const std::string &staged, const std::string &final);

 private:
  const std::string outputFolder_;
  const bool force_;
  const FileIdentities &inputs_;
  StagingFolders &staging_;
  int files_ = 0;
};

}  // namespace yenc_cli
