// The files and folders that this run has begun and not finished: the files
// of every set that is not complete yet, and the spooled copies of sources
// with their folders. An interrupted run removes them all. Shared by every
// worker thread and the signal watch.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace yenc_cli {

class IncompleteFiles {
 public:
  enum class Kind { kOutput, kTemporary };

  // Lists a file or folder that is about to be created.
  void Add(const std::string &path, Kind kind);

  // The paths are complete and stay: no longer listed.
  void Keep(const std::vector<std::string> &paths);

  // Removes the paths that exist (a folder must be empty by then) and no
  // longer lists them; returns how many of those could not be removed.
  std::size_t Remove(const std::vector<std::string> &paths);

  // Takes the list for good: every other call waits from now on, so that no
  // new file is listed and none is removed behind the caller's back.
  void HoldForGood();

  // After HoldForGood: removes everything listed, newest first, so that the
  // files in a folder go before the folder; returns how many outputs were
  // removed. Makes system calls only, so that it may run while other threads
  // are stopped anywhere.
  std::size_t RemoveAllHeld();

 private:
  struct Entry {
    std::string path;
    Kind kind;
  };

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace yenc_cli
