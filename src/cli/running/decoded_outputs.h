// Where -d writes: each set is joined into a file of a private folder
// .yenc-XXXXXX in the output folder, and moves to its final name only once
// it is complete, by one rename that never replaces a name that is taken
// (renameat2 RENAME_NOREPLACE); with --force by one that does. So a final
// name never holds a file that is not complete, and a file that someone
// made meanwhile is left alone. The folder and the files in it are listed as
// incomplete, so that an interrupt removes them, and are removed when the
// DecodedOutputs goes.
#pragma once

#include <string>

#include "cli/interrupts/incomplete_files.h"

namespace yenc_cli {

class DecodedOutputs {
 public:
  DecodedOutputs(std::string outputFolder, bool force, IncompleteFiles &incomplete)
      : outputFolder_(std::move(outputFolder)), force_(force), incomplete_(incomplete) {}
  DecodedOutputs(const DecodedOutputs &) = delete;
  DecodedOutputs &operator=(const DecodedOutputs &) = delete;
  ~DecodedOutputs();

  // The final path of a file named `name`.
  std::string Final(const std::string &name) const;

  // A new name in the private folder, free and listed as incomplete, for a
  // join to create; empty, and `problem` set, when the folder cannot be made.
  std::string Staged(std::string &problem);

  // Moves the complete file at `staged` to `final`; empty when it is there,
  // else why not (and the file stays staged, to go with the folder).
  std::string Place(const std::string &staged, const std::string &final);

 private:
  const std::string outputFolder_;
  const bool force_;
  IncompleteFiles &incomplete_;
  std::string folder_;
  int files_ = 0;
};

}  // namespace yenc_cli
