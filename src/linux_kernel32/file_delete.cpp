// DeleteFileW and DeleteFileA: a file is removed only when no handle of this
// layer holds it open, as Windows refuses to delete a file open without
// FILE_SHARE_DELETE, which this layer's handles never grant.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "linux_kernel32/bool_result.h"
#include "linux_kernel32/handle_registry.h"
#include "linux_kernel32/last_error.h"
#include "linux_kernel32/linux_kernel32.h"
#include "linux_kernel32/utf16_name.h"

namespace k32::linux_layer {
namespace {

BOOL Failed(DWORD error) {
  SetLastError(error);
  return kFalse;
}

BOOL DeletePath(const char *path) {
  const RegistryLock lock;
  struct stat status;
  if (::lstat(path, &status) != 0) return Failed(WindowsErrorOf(errno));
  if (S_ISDIR(status.st_mode)) return Failed(kErrorAccessDenied);
  // No access and no sharing: any handle open on the file forbids it.
  if (!SharingAllows(lock, FileIdentity{status.st_dev, status.st_ino}, Sharing{0, 0})) {
    return Failed(kErrorSharingViolation);
  }
  if (::unlink(path) != 0) return Failed(errno == EPERM ? kErrorAccessDenied : WindowsErrorOf(errno));
  return kTrue;
}

}  // namespace

BOOL DeleteFileW(const WideChar *name) {
  if (name == nullptr) return Failed(kErrorInvalidParameter);
  char path[PATH_MAX];
  if (!Utf8NameFromUtf16(name, path)) return Failed(kErrorFileNotFound);
  return DeletePath(path);
}

BOOL DeleteFileA(const char *name) {
  if (name == nullptr) return Failed(kErrorInvalidParameter);
  return DeletePath(name);
}

}  // namespace k32::linux_layer
