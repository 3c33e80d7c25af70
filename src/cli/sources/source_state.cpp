/*
 * Takes a snapshot of a file's identity, size and modification time, and compares two of them
 * field by field, so a replaced file differs even at equal size.
 */
#include "cli/sources/source_state.h"

#include <sys/stat.h>

namespace yenc_cli {

bool SourceState::operator==(const SourceState &other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

SourceState StateFrom(const struct stat &status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

std::optional<SourceState> StateOf(const std::string &path) {
  struct stat status {};
  // stat follows links, so a link gives its target's state.
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return StateFrom(status);
}

}  // namespace yenc_cli
