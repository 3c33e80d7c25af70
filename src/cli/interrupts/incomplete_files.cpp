#include "cli/interrupts/incomplete_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace yenc_cli {

namespace {

bool Exists(const std::string &path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

void IncompleteFiles::Add(const std::string &path, Kind kind) {
  const std::lock_guard lock(mutex_);
  entries_.push_back({path, kind});
}

void IncompleteFiles::Keep(const std::vector<std::string> &paths) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry &entry) {
    return std::find(paths.begin(), paths.end(), entry.path) != paths.end();
  });
}

std::size_t IncompleteFiles::Remove(const std::vector<std::string> &paths) {
  const std::lock_guard lock(mutex_);
  std::size_t kept = 0;
  // Newest first, as the files of a folder were added after it.
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
    // std::remove unlinks a file and removes an empty folder alike.
    if (Exists(*path) && std::remove(path->c_str()) != 0) ++kept;
  }
  std::erase_if(entries_, [&](const Entry &entry) {
    return std::find(paths.begin(), paths.end(), entry.path) != paths.end();
  });
  return kept;
}

void IncompleteFiles::HoldForGood() {
  // Never given back: the process ends while it is held.
  mutex_.lock();
}

std::size_t IncompleteFiles::RemoveAllHeld() {
  std::size_t removed = 0;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (Exists(entry->path) && std::remove(entry->path.c_str()) == 0 && entry->kind == Kind::kOutput) ++removed;
  }
  return removed;
}

}  // namespace yenc_cli
