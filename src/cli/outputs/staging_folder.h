// The private folders, one in each output folder of the run, .yenc-XXXXXX
// (mode 0700), in which every set is written before its files move to their
// final names, so that a final name only ever holds a complete file and a
// name taken by someone else meanwhile is never touched.
//
// Each is made when the first set for its output folder needs it, after the
// stale ones that killed runs left there are removed (see stale_staging.h);
// it is listed as incomplete, so that an interrupt removes it with whatever
// is in it, and held locked (flock) until the last set for its output folder
// is done, when it goes, so that a run over many folders (-r) holds few.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/interrupts/incomplete_files.h"
#include "cli/reporting/console.h"

namespace yenc_cli {

class StagingFolders {
 public:
  StagingFolders(IncompleteFiles &incomplete, Console &console) : incomplete_(incomplete), console_(console) {}
  StagingFolders(const StagingFolders &) = delete;
  StagingFolders &operator=(const StagingFolders &) = delete;
  ~StagingFolders();

  // One more set will be written into `outputFolder` ("" for the current one).
  void Expect(const std::string &outputFolder);

  // The private folder in `outputFolder`, made on the first call; empty, and
  // `error` set to errno, when it cannot be made.
  std::string In(const std::string &outputFolder, int &error);

  // A set that was expected is done, moved into place or given up; after the
  // last one for its output folder, the private folder there goes.
  void Done(const std::string &outputFolder);

  // Removes every private folder left, with anything in it; what could not be
  // removed, of these and of those that went before.
  std::vector<IncompleteFiles::NotRemoved> Remove();

  // Whether a stale folder could not be removed.
  bool SweepFailed();

 private:
  struct Folder {
    std::string path;
    int error = 0;
    int lock = -1;
  };

  void RemoveFolder(Folder &folder);

  Folder Make(const std::string &outputFolder);
  // One try; false when the name was taken, or the new folder was taken away
  // before it was locked. `unswept`: made under a name that no sweep takes,
  // and renamed once locked.
  bool TryMake(const std::string &outputFolder, bool unswept, Folder &folder);
  void Sweep(const std::string &outputFolder);

  IncompleteFiles &incomplete_;
  Console &console_;
  std::mutex mutex_;
  std::map<std::string, Folder> folders_;          // by output folder
  std::map<std::string, std::size_t> expected_;    // sets not yet done, by output folder
  std::vector<IncompleteFiles::NotRemoved> kept_;  // of folders that went before the end
  bool sweepFailed_ = false;
};

}  // namespace yenc_cli
