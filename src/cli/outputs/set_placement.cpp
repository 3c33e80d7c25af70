#include "cli/outputs/set_placement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/options/output_names.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/shown_names.h"

namespace yenc_cli {

namespace {

enum class Move : char { kPlaced, kSwapped };

int Rename(const std::string &from, const std::string &to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

// Moves `from` to the free name `to`; EEXIST when the name is taken.
int MoveToFreeName(const std::string &from, const std::string &to) {
  const int error = Rename(from, to, RENAME_NOREPLACE);
  if (error != EINVAL) return error;
  // The file system knows no RENAME_NOREPLACE: a link fails alike on a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// One part into place; `move` says how, for undoing it. 0 or errno.
int PlacePart(const std::string &staged, const std::string &final, bool force, Move &move) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    move = Move::kPlaced;
    const int error = MoveToFreeName(staged, final);
    if (error != EEXIST || !force) return error;
    // A folder is never swapped in: it would be removed with the older files.
    struct stat status {};
    if (::lstat(final.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
    move = Move::kSwapped;
    const int swapped = Rename(staged, final, RENAME_EXCHANGE);
    // Gone again since: try the free name once more.
    if (swapped == ENOENT) continue;
    // The file system cannot swap: the older file is replaced in one step, for good.
    if (swapped == EINVAL) {
      move = Move::kPlaced;
      return Rename(staged, final, 0);
    }
    return swapped;
  }
  return EEXIST;
}

std::string MoveProblem(int error, const std::string &final) {
  if (error == EEXIST) return "destination exists (" + ShownName(final) + ")";
  return "destination cannot be moved into place (" + ShownName(final) + "): " + SystemReason(error);
}

// The file system's number of a file of the set, to know it again.
ino_t InodeOf(const std::string &path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Takes the set's file back into the staging folder, and an older file back
// to its name. Should what came back not be the set's own (someone replaced
// it meanwhile), it goes back out: theirs stays theirs.
void Undo(const std::string &staged, const std::string &final, Move move, ino_t own) {
  const unsigned flags = move == Move::kSwapped ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (Rename(final, staged, flags) == 0 && InodeOf(staged) != own) Rename(staged, final, flags);
}

bool IsSource(const struct stat &status, const FileIdentities &sources) {
  return sources.contains({status.st_dev, status.st_ino});
}

// The older sets' other files of the same name: removed once the new set is
// in place. Only regular files: a folder or a link of such a name is the user's.
void RemoveOtherSets(const OutputSet &set, const FileIdentities &sources, Placement &placement) {
  const std::string folderPath = set.outputFolder.empty() ? "." : set.outputFolder;
  const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(folderPath.c_str()), ::closedir);
  if (!folder) {
    placement.kept.push_back({folderPath, errno});
    return;
  }
  while (const dirent *entry = ::readdir(folder.get())) {
    if (!OfAnotherSet(entry->d_name, set.name, set.partCount)) continue;
    const std::string path = InFolder(set.outputFolder, entry->d_name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || IsSource(status, sources)) continue;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) placement.kept.push_back({path, errno});
  }
}

// The names of the set reach the disk with their files.
void SyncFolder(const std::string &outputFolder) {
  const int folder = ::open(outputFolder.empty() ? "." : outputFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace

std::string OutputSet::Staged(std::int64_t part) const {
  return InFolder(stagingFolder, OutputFileName(name, part, partCount));
}

std::string OutputSet::Final(std::int64_t part) const {
  return InFolder(outputFolder, OutputFileName(name, part, partCount));
}

std::string ReplacementProblem(const std::string &path, const std::string &source, const FileIdentities &sources) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return "destination cannot be replaced (" + ShownName(path) + "): " + SystemReason(EISDIR);
  }
  if (::stat(path.c_str(), &status) == 0 && IsSource(status, sources)) {
    return QuotedName(source) + " and " + QuotedName(path) + " are the same file";
  }
  return "";
}

Placement PlaceSet(const OutputSet &set, bool force, const FileIdentities &sources) {
  Placement placement;
  const std::int64_t count = CountOf(set.parts);
  std::vector<Move> moves;
  std::vector<ino_t> inodes;
  moves.reserve(static_cast<std::size_t>(count));
  inodes.reserve(static_cast<std::size_t>(count));
  for (std::int64_t index = 0; index < count; ++index) {
    const std::int64_t part = PartAt(set.parts, index);
    const std::string final = set.Final(part);
    const std::string staged = set.Staged(part);
    const ino_t inode = InodeOf(staged);
    Move move = Move::kPlaced;
    const int error = PlacePart(staged, final, force, move);
    if (error == 0) {
      moves.push_back(move);
      inodes.push_back(inode);
      continue;
    }
    placement.problem = MoveProblem(error, final);
    for (std::int64_t undone = index - 1; undone >= 0; --undone) {
      const std::int64_t undonePart = PartAt(set.parts, undone);
      const auto at = static_cast<std::size_t>(undone);
      Undo(set.Staged(undonePart), set.Final(undonePart), moves[at], inodes[at]);
    }
    return placement;
  }
  // The older files, swapped into the staging folder, go now.
  for (std::int64_t index = 0; index < count; ++index) {
    if (moves[static_cast<std::size_t>(index)] != Move::kSwapped) continue;
    const std::string staged = set.Staged(PartAt(set.parts, index));
    if (::unlink(staged.c_str()) != 0) placement.kept.push_back({staged, errno});
  }
  if (force && set.Whole()) RemoveOtherSets(set, sources, placement);
  SyncFolder(set.outputFolder);
  return placement;
}

Placement PlaceFile(const std::string &staged, const std::string &final, bool force) {
  Placement placement;
  Move move = Move::kPlaced;
  if (const int error = PlacePart(staged, final, force, move); error != 0) {
    placement.problem = MoveProblem(error, final);
    return placement;
  }
  // The older file, swapped into the staging folder, goes now.
  if (move == Move::kSwapped && ::unlink(staged.c_str()) != 0) placement.kept.push_back({staged, errno});
  SyncFolder(std::filesystem::path(final).parent_path().string());
  return placement;
}

}  // namespace yenc_cli
