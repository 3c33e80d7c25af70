#include "cli/outputs/staging_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cli/options/output_names.h"

namespace yenc_cli {

namespace {

constexpr int kTries = 8;

}  // namespace

StagingFolder::StagingFolder(std::string outputFolder, IncompleteFiles &incomplete)
    : outputFolder_(std::move(outputFolder)), incomplete_(incomplete) {}

StagingFolder::~StagingFolder() { Remove(); }

std::string StagingFolder::Path(int &error) {
  const std::lock_guard lock(mutex_);
  if (!tried_) {
    tried_ = true;
    for (int attempt = 0; attempt < kTries && !TryMake(); ++attempt) {
    }
  }
  error = error_;
  return path_;
}

bool StagingFolder::TryMake() {
  std::string pattern = InFolder(outputFolder_, ".yenc-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = errno;
    return true;
  }
  incomplete_.Add(pattern, IncompleteFiles::Kind::kStaging);
  const int folder = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A run that sweeps stale folders may take this one, still empty and not
  // yet locked, for one of them: it is ours only while it is still there
  // once locked. A file system without flock leaves it unlocked, and a sweep
  // that cannot lock it either leaves it alone.
  const bool taken = folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  struct stat held {};
  struct stat named {};
  if (folder < 0 || taken || ::fstat(folder, &held) != 0 || held.st_nlink == 0 ||
      ::lstat(pattern.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
    if (folder >= 0) ::close(folder);
    incomplete_.Remove({pattern});
    error_ = EEXIST;
    return false;
  }
  lock_ = folder;
  path_ = pattern;
  error_ = 0;
  return true;
}

std::vector<IncompleteFiles::NotRemoved> StagingFolder::Remove() {
  const std::lock_guard lock(mutex_);
  std::vector<IncompleteFiles::NotRemoved> kept;
  if (!path_.empty()) kept = incomplete_.Remove({path_});
  path_.clear();
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  return kept;
}

}  // namespace yenc_cli
