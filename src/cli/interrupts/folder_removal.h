// A folder removed with the files in it, by system calls only, so that an
// interrupt may do it while other threads are stopped anywhere.
#pragma once

#include <cstddef>

namespace yenc_cli {

struct FolderRemoval {
  std::size_t files = 0;  // entries removed
  int error = 0;          // 0, or errno of the step that failed
};

// Unlinks every entry of `path` (a folder in it fails with EISDIR, and is
// left with its folder), then the folder.
FolderRemoval RemoveFolderAndFiles(const char *path);

}  // namespace yenc_cli
