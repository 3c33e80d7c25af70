// CreateFileW and CreateFileA: the open of a path with Windows' access, share and creation rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "linux_kernel32/handle_registry.h"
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
    case kGenericRead:
      mode = O_RDONLY;
      break;
    case kGenericWrite:
      mode = O_WRONLY;
      break;
    case kGenericRead | kGenericWrite:
      mode = O_RDWR;
      break;
    default:
      return std::nullopt;
  }
  const int common = O_CLOEXEC | O_NOCTTY;
  switch (disposition) {
    case kCreateNew:
      return OpenPlan{mode | common | O_CREAT | O_EXCL, false};
    // CREATE_ALWAYS empties the file even for a handle that only reads, so the descriptor must be able to.
    case kCreateAlways:
      return OpenPlan{(writes ? mode : O_RDWR) | common | O_CREAT, true};
    case kOpenExisting:
      return OpenPlan{mode | common, false};
    case kOpenAlways:
      return OpenPlan{mode | common | O_CREAT, false};
    case kTruncateExisting:
      if (!writes) return std::nullopt;
      return OpenPlan{mode | common, true};
    default:
      return std::nullopt;
  }
}

// Admits the freshly opened `descriptor` as a handle, or returns null leaving it to the caller to close.
HANDLE Admit(const RegistryLock &lock, int descriptor, Sharing sharing, bool truncates) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) return nullptr;
  const OpenFile file{descriptor, status.st_dev, status.st_ino, sharing};
  if (!SharingAllows(lock, file)) return nullptr;
  if (truncates && ::ftruncate(descriptor, 0) != 0) return nullptr;
  return Register(lock, file);
}

HANDLE OpenPath(const char *path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const std::optional<OpenPlan> plan = PlanOpen(access, share, disposition, flags);
  if (!plan) return InvalidHandle();
  // The lock spans open(2) itself, so a file this call creates is registered before any other open reaches
  // it.
  const RegistryLock lock;
  int descriptor;
  do {
    descriptor = ::open(path, plan->flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return InvalidHandle();
  const HANDLE handle = Admit(lock, descriptor, {access, share}, plan->truncates);
  if (handle == nullptr) {
    ::close(descriptor);
    return InvalidHandle();
  }
  return handle;
}

}  // namespace

HANDLE CreateFileW(const WideChar *name, DWORD access, DWORD share, SecurityAttributes *, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (name == nullptr) return InvalidHandle();
  char path[PATH_MAX];
  if (!Utf8NameFromUtf16(name, path)) return InvalidHandle();
  return OpenPath(path, access, share, disposition, flags);
}

HANDLE CreateFileA(const char *name, DWORD access, DWORD share, SecurityAttributes *, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (name == nullptr) return InvalidHandle();
  return OpenPath(name, access, share, disposition, flags);
}

}  // namespace k32::linux_layer
