#include "cli/outputs/staging_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

int OpenFolder(const std::string &path) {
  return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    console_.Message("could not remove " + ShownName(kept.path) +
                     ", left by a run that was killed before it ended: " + SystemReason(kept.error));
    sweepFailed_ = true;
  }
}

StagingFolders::Folder StagingFolders::Make(const std::string &outputFolder) {
  // The output folder's lock, shared with every other run making its folder
  // there, keeps sweeps out until the new folder is locked (see
  // stale_staging.h). While a sweep or another program holds it alone,
  // nothing waits: the folder is made under a name that no sweep takes, and
  // renamed once locked. Where the output folder cannot be opened or
  // locked, no sweep runs either.
  const int parent = OpenFolder(outputFolder);
  const bool shared = parent >= 0 && ::flock(parent, LOCK_SH | LOCK_NB) == 0;
  const bool unswept = parent >= 0 && !shared && errno == EWOULDBLOCK;
  Folder folder;
  for (int attempt = 0; attempt < kTries && !TryMake(outputFolder, unswept, folder); ++attempt) {
  }
  if (parent >= 0) ::close(parent);
  return folder;
}

bool StagingFolders::TryMake(const std::string &outputFolder, bool unswept, Folder &made) {
  const std::string name = InFolder(outputFolder, ".yenc-" + RandomName());
  const std::string making = unswept ? name + ".new" : name;
  // Listed before it is made, so that an interrupt at any moment finds it.
  incomplete_.Add(making, IncompleteFiles::Kind::kStaging);
  if (::mkdir(making.c_str(), 0700) != 0) {
    made.error = errno;
    incomplete_.Forget(making);
    return made.error != EEXIST;
  }
  const int folder = ::open(making.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Another program may lock or remove it before it is locked here: it is
  // ours only while it is still there once locked. A file system without
  // flock leaves it unlocked, and a sweep that cannot lock it leaves it alone.
  const bool taken = folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  struct stat held {};
  struct stat named {};
  if (folder < 0 || taken || ::fstat(folder, &held) != 0 || held.st_nlink == 0 ||
      ::lstat(making.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
    if (folder >= 0) ::close(folder);
    incomplete_.Remove({making});
    made.error = EEXIST;
    return false;
  }
  if (unswept) {
    // Listed under both names while it moves, so that an interrupt finds it under either.
    incomplete_.Add(name, IncompleteFiles::Kind::kStaging);
    const int error = ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    incomplete_.Forget(error == 0 ? making : name);
    if (error != 0) {
      ::close(folder);
      incomplete_.Remove({making});
      made.error = error;
      return error != EEXIST;
    }
  }
  made = {name, 0, folder};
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
