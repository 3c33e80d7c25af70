#include "cli/outputs/stale_staging.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "cli/interrupts/folder_removal.h"
#include "cli/options/output_names.h"

namespace yenc_cli {

namespace {

// .yenc- and the six characters that mkdtemp puts in place of XXXXXX.
bool StagingName(std::string_view name) {
  constexpr std::string_view kPrefix = ".yenc-";
  if (name.size() != kPrefix.size() + 6 || !name.starts_with(kPrefix)) return false;
  return std::all_of(name.begin() + kPrefix.size(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

std::vector<std::string> Candidates(const std::string &outputFolder) {
  std::vector<std::string> paths;
  const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(outputFolder.empty() ? "." : outputFolder.c_str()),
                                                    ::closedir);
  if (!folder) return paths;
  while (const dirent *entry = ::readdir(folder.get())) {
    if (StagingName(entry->d_name)) paths.push_back(InFolder(outputFolder, entry->d_name));
  }
  return paths;
}

}  // namespace

StaleSweep RemoveStaleStagingFolders(const std::string &outputFolder) {
  StaleSweep sweep;
  const int parent = ::open(outputFolder.empty() ? "." : outputFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return sweep;
  // Taken alone, or nothing is swept: a run making its folder holds it
  // shared until that folder is locked, and the stale ones keep for a later run.
  if (::flock(parent, LOCK_EX | LOCK_NB) != 0) {
    ::close(parent);
    return sweep;
  }
  for (const std::string &path : Candidates(outputFolder)) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) continue;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    // Held while its files go, so that no run takes it meanwhile.
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
      const FolderRemoval removal = RemoveFolderAndFiles(path.c_str());
      if (removal.error == 0) sweep.removed.push_back(path);
      else sweep.kept.push_back({path, removal.error});
    }
    ::close(folder);
  }
  ::close(parent);
  return sweep;
}

}  // namespace yenc_cli
