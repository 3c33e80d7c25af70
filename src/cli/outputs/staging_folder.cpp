#include "cli/outputs/staging_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string_view>
#include <utility>

#include "cli/options/output_names.h"
#include "cli/outputs/stale_staging.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/shown_names.h"

namespace yenc_cli {

namespace {

constexpr int kTries = 8;

// Six letters and digits, as mkdtemp would choose them.
std::string RandomName() {
  static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
  std::string name;
  for (int character = 0; character < 6; ++character) name += kCharacters[pick(device)];
  return name;
}

}  // namespace

StagingFolders::~StagingFolders() { Remove(); }

std::string StagingFolders::In(const std::string &outputFolder, int &error) {
  const std::lock_guard lock(mutex_);
  auto found = folders_.find(outputFolder);
  if (found == folders_.end()) {
    Sweep(outputFolder);
    found = folders_.emplace(outputFolder, Make(outputFolder)).first;
  }
  error = found->second.error;
  return found->second.path;
}

void StagingFolders::Sweep(const std::string &outputFolder) {
  const StaleSweep sweep = RemoveStaleStagingFolders(outputFolder);
  for (const std::string &path : sweep.removed) {
    console_.Message("removed " + ShownName(path) + ", left by a run that was killed before it ended");
  }
  for (const IncompleteFiles::NotRemoved &kept : sweep.kept) {
    console_.Message("could not remove " + ShownName(kept.path) + ", left by a run that was killed before it ended: " +
                     SystemReason(kept.error));
    sweepFailed_ = true;
  }
}

StagingFolders::Folder StagingFolders::Make(const std::string &outputFolder) {
  Folder folder;
  for (int attempt = 0; attempt < kTries && !TryMake(outputFolder, folder); ++attempt) {
  }
  return folder;
}

bool StagingFolders::TryMake(const std::string &outputFolder, Folder &made) {
  // Listed before it is made, so that an interrupt at any moment finds it.
  const std::string pattern = InFolder(outputFolder, ".yenc-" + RandomName());
  incomplete_.Add(pattern, IncompleteFiles::Kind::kStaging);
  if (::mkdir(pattern.c_str(), 0700) != 0) {
    made.error = errno;
    incomplete_.Forget(pattern);
    return made.error != EEXIST;
  }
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
    made.error = EEXIST;
    return false;
  }
  made = {pattern, 0, folder};
  return true;
}

void StagingFolders::Expect(const std::string &outputFolder) {
  const std::lock_guard lock(mutex_);
  ++expected_[outputFolder];
}

void StagingFolders::Done(const std::string &outputFolder) {
  const std::lock_guard lock(mutex_);
  if (--expected_[outputFolder] != 0) return;
  if (const auto found = folders_.find(outputFolder); found != folders_.end()) RemoveFolder(found->second);
}

void StagingFolders::RemoveFolder(Folder &folder) {
  if (!folder.path.empty()) {
    for (IncompleteFiles::NotRemoved &entry : incomplete_.Remove({folder.path})) kept_.push_back(std::move(entry));
  }
  if (folder.lock >= 0) ::close(folder.lock);
  folder = {"", ENOENT, -1};
}

std::vector<IncompleteFiles::NotRemoved> StagingFolders::Remove() {
  const std::lock_guard lock(mutex_);
  for (auto &[outputFolder, folder] : folders_) RemoveFolder(folder);
  folders_.clear();
  return std::exchange(kept_, {});
}

bool StagingFolders::SweepFailed() {
  const std::lock_guard lock(mutex_);
  return sweepFailed_;
}

}  // namespace yenc_cli
