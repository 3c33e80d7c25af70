// What the file system says of a source at one moment: enough to tell that
// the file was changed or replaced since, as tar tells "file changed as we
// read it".
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace yenc_cli {

struct SourceState {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  timespec modified{};

  bool operator==(const SourceState &other) const;
};

// The state that a stat call gave.
SourceState StateFrom(const struct stat &status);

// The state of the file that `path` leads to; none when it cannot be looked at.
std::optional<SourceState> StateOf(const std::string &path);

}  // namespace yenc_cli
