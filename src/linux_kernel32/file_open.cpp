// CreateFileW and CreateFileA: the open of a path with Windows' access, share and
// creation rules; a failed open leaves its reason in the last error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <new>
#include <optional>

#include "linux_kernel32/handle_registry.h"
#include "linux_kernel32/last_error.h"
#include "linux_kernel32/linux_kernel32.h"
#include "linux_kernel32/utf16_name.h"

namespace k32::linux_layer {
namespace {

constexpr DWORD kTruncateExisting = 5u;
constexpr DWORD kFileShareDelete = 0x4u;  // accepted; this layer has no delete access to guard

struct OpenPlan {
  int flags;
  bool truncates;  // truncated only once the share check has passed
};

// How open(2) is to be called for these arguments; none for arguments Windows refuses
// or this layer does not implement, so an unknown flag fails instead of being ignored.
std::optional<OpenPlan> PlanOpen(DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if ((share & ~(kFileShareRead | kFileShareWrite | kFileShareDelete)) != 0) return std::nullopt;
  if (flags != 0 && flags != kFileAttributeNormal) return std::nullopt;
  const bool writes = (access & kGenericWrite) != 0;
  int mode;
  switch (access) {
    case kGenericRead: mode = O_RDONLY; break;
    case kGenericWrite: mode = O_WRONLY; break;
    case kGenericRead | kGenericWrite: mode = O_RDWR; break;
    default: return std::nullopt;
  }
  const int common = O_CLOEXEC | O_NOCTTY;
  switch (disposition) {
    case kCreateNew: return OpenPlan{mode | common | O_CREAT | O_EXCL, false};
    // CREATE_ALWAYS empties the file even for a handle that only reads, so the descriptor must be able to.
    case kCreateAlways: return OpenPlan{(writes ? mode : O_RDWR) | common | O_CREAT, true};
    case kOpenExisting: return OpenPlan{mode | common, false};
    case kOpenAlways: return OpenPlan{mode | common | O_CREAT, false};
    case kTruncateExisting:
      if (!writes) return std::nullopt;
      return OpenPlan{mode | common, true};
    default: return std::nullopt;
  }
}

// Buffers stay out of sight of the other handles of this layer only where none
// of them can see the file change meanwhile: a handle reads ahead when nobody may
// write the file while it is open, and gathers its writes when nobody may open it at all.
bool MayBuffer(const struct stat &status, Sharing sharing) {
  if (!S_ISREG(status.st_mode)) return false;
  if (sharing.access == kGenericRead) return (sharing.share & kFileShareWrite) == 0;
  if (sharing.access == kGenericWrite) return (sharing.share & (kFileShareRead | kFileShareWrite)) == 0;
  return false;
}

std::shared_ptr<OpenFile> NewOpenFile(int descriptor, const struct stat &status, Sharing sharing) {
  try {
    return std::make_shared<OpenFile>(descriptor, FileIdentity{status.st_dev, status.st_ino}, sharing,
                                      MayBuffer(status, sharing));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// The invalid-handle value, with `error` left as the reason.
HANDLE Refused(DWORD error) {
  SetLastError(error);
  return InvalidHandle();
}

// Admits the freshly opened `descriptor` as a handle, or refuses it, leaving
// the descriptor to the caller to close.
HANDLE Admit(int descriptor, Sharing sharing, bool truncates) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return Refused(WindowsErrorOf(errno));
  // Windows opens no folder with CreateFile's plain flags.
  if (S_ISDIR(status.st_mode)) return Refused(kErrorAccessDenied);
  const std::shared_ptr<OpenFile> file = NewOpenFile(descriptor, status, sharing);
  if (!file) return Refused(kErrorNotEnoughMemory);
  HANDLE handle = nullptr;
  {
    const RegistryLock lock;
    if (!SharingAllows(lock, file->identity, sharing)) return Refused(kErrorSharingViolation);
    handle = Register(lock, file);
  }
  if (handle == nullptr) return Refused(kErrorNotEnoughMemory);
  // Emptied only once the share check has passed, and outside the lock: a
  // handle that opened the file meanwhile shares it, and could as well have
  // come just before this open.
  if (truncates && ::ftruncate(descriptor, 0) != 0) {
    const DWORD error = WindowsErrorOf(errno);
    Unregister(handle);
    return Refused(error);
  }
  return handle;
}

// open(2) may block for as long as it likes (a FIFO without a writer, a hung
// mount), so it runs before the registry is locked.
HANDLE OpenPath(const char *path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const std::optional<OpenPlan> plan = PlanOpen(access, share, disposition, flags);
  if (!plan) return Refused(kErrorInvalidParameter);
  int descriptor;
  do {
    descriptor = ::open(path, plan->flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  // A name taken under CREATE_NEW (EEXIST) gives ERROR_FILE_EXISTS, as on Windows.
  if (descriptor < 0) return Refused(WindowsErrorOf(errno));
  const HANDLE handle = Admit(descriptor, {access, share}, plan->truncates);
  if (handle == InvalidHandle()) ::close(descriptor);
  return handle;
}

}  // namespace

HANDLE CreateFileW(const WideChar *name, DWORD access, DWORD share, SecurityAttributes *, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (name == nullptr) return Refused(kErrorInvalidName);
  char path[PATH_MAX];
  if (!Utf8NameFromUtf16(name, path)) return Refused(kErrorInvalidName);
  return OpenPath(path, access, share, disposition, flags);
}

HANDLE CreateFileA(const char *name, DWORD access, DWORD share, SecurityAttributes *, DWORD disposition, DWORD flags,
                   HANDLE) {
  if (name == nullptr) return Refused(kErrorInvalidName);
  return OpenPath(name, access, share, disposition, flags);
}

}  // namespace k32::linux_layer
