/*
 * Copies sources into, or links them from, numbered folders under one private temporary folder,
 * which is made at the first entry. Spool and Link both get their folder from EntryFolder, and
 * each path goes into incomplete_ and made_. A failed copy or link is discarded at once, while the
 * others stay until Clear or the destructor removes them.
 */
#include "cli/sources/spool_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/units.h"

namespace yenc_cli {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// An empty TMPDIR counts as unset.
std::string TemporaryFolder() {
  const char *named = std::getenv("TMPDIR");
  return named != nullptr && *named != '\0' ? named : "/tmp";
}

// The free space of the folder's file system less 5% of its size: what a
// copy may take there without filling the disk.
std::int64_t SpareBytes(const std::string &folder) {
  struct statvfs space {};
  // With no figure to go by, nothing is spare, and the first byte of an unlimited copy is refused.
  if (::statvfs(folder.c_str(), &space) != 0) return 0;
  const auto free = static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
  const auto size = static_cast<std::int64_t>(space.f_blocks) * static_cast<std::int64_t>(space.f_frsize);
  // Of 100 GB with 8 GB free, 3 GB may be taken; with 4 GB free the difference is negative and
  // becomes 0.
  return std::max<std::int64_t>(free - size / 20, 0);
}

ssize_t ReadSome(int descriptor, char *bytes, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(descriptor, bytes, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

// A write may take only some of the bytes, as on a pipe or a nearly full disk, so the rest is
// offered again until none is left.
bool WriteAll(int descriptor, const char *bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(descriptor, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

SpoolFolder::~SpoolFolder() { Clear(); }

// Call it when no more entries are to come: root_ keeps the removed folder's name, and EntryFolder
// would not make it anew. A second call finds made_ empty.
std::vector<IncompleteFiles::NotRemoved> SpoolFolder::Clear() {
  std::vector<IncompleteFiles::NotRemoved> kept = incomplete_.Remove(made_);
  made_.clear();
  return kept;
}

// What cannot be removed now is tried again, and told, at the end of the run.
void SpoolFolder::Discard(const std::vector<std::string> &paths) {
  const std::vector<IncompleteFiles::NotRemoved> kept = incomplete_.Remove(paths);
  std::erase_if(made_, [&](const std::string &path) {
    const bool discarded = std::find(paths.begin(), paths.end(), path) != paths.end();
    return discarded && std::none_of(kept.begin(), kept.end(), [&](const auto &entry) { return entry.path == path; });
  });
}

std::string SpoolFolder::EntryFolder(std::string &problem) {
  if (root_.empty()) {
    std::string pattern = TemporaryFolder() + "/yenc-XXXXXX";
    // mkdtemp writes the name it chose over the X's in place, so the folder can be listed only
    // after this call.
    if (::mkdtemp(pattern.data()) == nullptr) {
      problem = "no folder can be made in the temporary folder " + TemporaryFolder() + ": " + SystemReason(errno);
      return "";
    }
    incomplete_.Add(pattern, IncompleteFiles::Kind::kTemporary);
    root_ = pattern;
    made_.push_back(root_);
  }
  const std::string folder = root_ + "/" + std::to_string(entries_++);
  // Listed before it is made, so an interruption between the two steps cannot leave it behind
  // unlisted.
  incomplete_.Add(folder, IncompleteFiles::Kind::kTemporary);
  made_.push_back(folder);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    problem = "no folder can be made in the temporary folder " + TemporaryFolder() + ": " + SystemReason(errno);
    return "";
  }
  return folder;
}

SpoolFolder::Copy SpoolFolder::Spool(int descriptor, const std::string &name, std::optional<std::int64_t> limit,
                                     const std::function<void(const std::string &copy)> &copying) {
  Copy copy;
  const std::string folder = EntryFolder(copy.problem);
  if (folder.empty()) return copy;
  const std::string path = folder + "/" + name;
  incomplete_.Add(path, IncompleteFiles::Kind::kTemporary);
  made_.push_back(path);
  // O_EXCL makes the open fail rather than write into a file or through a link already there.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) {
    copy.problem = "it cannot be copied under the name " + name + " into the temporary folder " + TemporaryFolder() +
                   ": " + SystemReason(errno);
    Discard({folder, path});
    return copy;
  }
  copying(path);
  // The spare space is measured once, before the copy itself starts to use it up.
  const std::int64_t bound = limit.value_or(SpareBytes(root_));
  const auto block = std::make_unique<char[]>(kBlockBytes);
  for (;;) {
    const ssize_t got = ReadSome(descriptor, block.get(), kBlockBytes);
    if (got == 0) break;
    if (got < 0) {
      copy.problem = "reading it failed: " + SystemReason(errno);
      break;
    }
    // Checked before the write, so the copy never outgrows the bound: with a bound of 10 and 8
    // bytes copied, a block of 2 is taken and one of 3 refused.
    if (copy.size + got > bound) {
      copy.problem = limit ? "it holds more than " + FormatBytes(bound) + ", the limit set with --max-size"
                           : "it holds more than the " + FormatBytes(bound) + " that the temporary folder " +
                                 TemporaryFolder() + " can spare (set a limit with --max-size, a folder with TMPDIR)";
      break;
    }
    if (!WriteAll(file, block.get(), static_cast<std::size_t>(got))) {
      copy.problem = "it cannot be copied into the temporary folder " + TemporaryFolder() + ": " + SystemReason(errno);
      break;
    }
    copy.size += got;
  }
  // Some file systems report a failed write only at close. An earlier problem is kept, as it came
  // first.
  if (::close(file) != 0 && copy.problem.empty()) {
    copy.problem = "it cannot be copied into the temporary folder " + TemporaryFolder() + ": " + SystemReason(errno);
  }
  if (!copy.problem.empty()) {
    Discard({folder, path});
    return copy;
  }
  copy.path = path;
  return copy;
}

// The system resolves a relative target from the link's own folder, not the current one, and makes
// the link even when nothing is at the target.
std::string SpoolFolder::Link(const std::string &target, const std::string &name, std::string &problem) {
  const std::string folder = EntryFolder(problem);
  if (folder.empty()) return "";
  const std::string path = folder + "/" + name;
  incomplete_.Add(path, IncompleteFiles::Kind::kTemporary);
  made_.push_back(path);
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    problem = "it cannot be given the name " + name + ": " + SystemReason(errno);
    Discard({folder, path});
    return "";
  }
  return path;
}

}  // namespace yenc_cli
