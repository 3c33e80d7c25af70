// The files and folders that this run has begun and not finished: the
// private folder in which sets are written before they move into place, and
// the spooled copies of sources with their folders. An interrupted run
// removes them all. Shared by every worker thread and the signal watch.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace yenc_cli {

class IncompleteFiles {
 public:
  enum class Kind {
    kTemporary,  // a file, or a folder that is empty by the time it goes
    kStaging,    // a folder whose files are outputs of sets that are not complete
  };

  struct NotRemoved {
    std::string path;
    int error;  // errno
  };

  // Lists a file or folder that is about to be created.
  void Add(const std::string &path, Kind kind);

  // The path was not made after all, and what is there is not this run's: no longer listed.
  void Forget(const std::string &path);

  // Removes the paths that exist, newest first (a folder with its files when
  // it is listed as staging), and no longer lists them; returns those that
  // could not be removed, which stay listed.
  std::vector<NotRemoved> Remove(const std::vector<std::string> &paths);

  // While the lock it gives is held, an interrupt waits: what is done under
  // it, such as moving a set into place, is done whole or not begun. Add and
  // Remove must not be called under it.
  [[nodiscard]] std::unique_lock<std::mutex> Settling() { return std::unique_lock(mutex_); }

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
