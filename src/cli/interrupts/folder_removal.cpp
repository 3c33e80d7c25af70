#include "cli/interrupts/folder_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yenc_cli {

namespace {

bool Dots(const char *name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// One pass over the folder; false when it holds nothing more to remove.
bool RemovePass(int folder, FolderRemoval &removal) {
  if (::lseek(folder, 0, SEEK_SET) != 0) {
    removal.error = errno;
    return false;
  }
  bool removedAny = false;
  alignas(8) char buffer[8192];
  for (;;) {
    const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
    if (got < 0) removal.error = errno;
    if (got <= 0) return removedAny;
    for (ssize_t offset = 0; offset < got;) {
      const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
      offset += entry->d_reclen;
      if (Dots(entry->d_name)) continue;
      if (::unlinkat(folder, entry->d_name, 0) == 0) {
        ++removal.files;
        removedAny = true;
      } else if (errno != ENOENT) {
        removal.error = errno;
        return false;
      }
    }
  }
}

}  // namespace

FolderRemoval RemoveFolderAndFiles(const char *path) {
  FolderRemoval removal;
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    if (errno != ENOENT) removal.error = errno;
    return removal;
  }
  // Entries removed while the folder is read may hide others from the same
  // reading, so it is read again until a pass finds nothing.
  while (RemovePass(folder, removal)) {
  }
  ::close(folder);
  if (removal.error == 0 && ::rmdir(path) != 0 && errno != ENOENT) removal.error = errno;
  return removal;
}

}  // namespace yenc_cli
