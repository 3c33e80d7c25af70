#include "cli/interrupts/incomplete_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/interrupts/folder_removal.h"

namespace yenc_cli {

namespace {

bool Exists(const std::string &path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// 0 once the entry is gone, else errno; `outputs` counts the outputs removed with it.
int RemoveEntry(const std::string &path, IncompleteFiles::Kind kind, std::size_t &outputs) {
  if (kind == IncompleteFiles::Kind::kStaging) {
    const FolderRemoval removal = RemoveFolderAndFiles(path.c_str());
    outputs += removal.files;
    return removal.error;
  }
  // std::remove unlinks a file and removes an empty folder alike.
  if (!Exists(path) || std::remove(path.c_str()) == 0) return 0;
  return errno;
}

}  // namespace

void IncompleteFiles::Add(const std::string &path, Kind kind) {
  const std::lock_guard lock(mutex_);
  entries_.push_back({path, kind});
}

void IncompleteFiles::Forget(const std::string &path) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry &entry) { return entry.path == path; });
}

std::vector<IncompleteFiles::NotRemoved> IncompleteFiles::Remove(const std::vector<std::string> &paths) {
  const std::lock_guard lock(mutex_);
  std::vector<NotRemoved> kept;
  // Newest first, as the files of a folder were added after it.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (std::find(paths.begin(), paths.end(), entry->path) == paths.end()) continue;
    std::size_t outputs = 0;
    if (const int error = RemoveEntry(entry->path, entry->kind, outputs); error != 0)
      kept.push_back({entry->path, error});
  }
  // What stays is still listed, for an interrupt to try again.
  std::erase_if(entries_, [&](const Entry &entry) {
    return std::find(paths.begin(), paths.end(), entry.path) != paths.end() &&
           std::none_of(kept.begin(), kept.end(), [&](const NotRemoved &stays) { return stays.path == entry.path; });
  });
  return kept;
}

void IncompleteFiles::HoldForGood() {
  // Never given back: the process ends while it is held.
  mutex_.lock();
}

std::size_t IncompleteFiles::RemoveAllHeld() {
  std::size_t outputs = 0;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
    RemoveEntry(entry->path, entry->kind, outputs);
  return outputs;
}

}  // namespace yenc_cli
