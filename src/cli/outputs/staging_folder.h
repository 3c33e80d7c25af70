// The private folder in the output folder, .yenc-XXXXXX (mode 0700), in which
// every set of the run is written before its files move to their final
// names, so that a final name only ever holds a complete file and a name
// taken by someone else meanwhile is never touched.
//
// It is made when the first set needs it, listed as incomplete so that an
// interrupt removes it with whatever is in it, and held locked (flock) for as
// long as the run lives: a folder that nobody holds was left by a run that
// ended before its end (see stale_staging.h).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "cli/interrupts/incomplete_files.h"

namespace yenc_cli {

class StagingFolder {
 public:
  StagingFolder(std::string outputFolder, IncompleteFiles &incomplete);
  StagingFolder(const StagingFolder &) = delete;
  StagingFolder &operator=(const StagingFolder &) = delete;
  ~StagingFolder();

  // The folder, made on the first call; empty, and `error` set to errno, when it cannot be made.
  std::string Path(int &error);

  // Removes the folder with anything left in it; what could not be removed.
  std::vector<IncompleteFiles::NotRemoved> Remove();

 private:
  // One try; false when another run took the new folder away before it was locked.
  bool TryMake();

  const std::string outputFolder_;
  IncompleteFiles &incomplete_;
  std::mutex mutex_;
  bool tried_ = false;
  std::string path_;
  int error_ = 0;
  int lock_ = -1;
};

}  // namespace yenc_cli
