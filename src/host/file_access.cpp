#include "host/file_access.h"

#include <atomic>

#include "host/resolved_routines.h"

namespace yenc {

namespace {

std::atomic<k32::CreateFileWRoutine> wideOpen{nullptr};
std::atomic<k32::DeleteFileWRoutine> wideDelete{nullptr};

struct OpenArguments {
  k32::DWORD access;
  k32::DWORD share;
  k32::DWORD disposition;
};

// A destination is created new: a file that appeared after the existence test
// is never overwritten, and the open fails instead.
constexpr OpenArguments kReading{k32::kGenericRead, k32::kFileShareRead, k32::kOpenExisting};
constexpr OpenArguments kWriting{k32::kGenericWrite, 0, k32::kCreateNew};

// What the open call gave. The system's last error is read at once, before
// a host call can change it.
OpenedFile Outcome(k32::HANDLE file) {
  if (file != k32::InvalidHandle()) return {file, false};
  const k32::DWORD error = k32::kernel32.GetLastError();
  return {nullptr, error == k32::kErrorFileExists || error == k32::kErrorAlreadyExists};
}

OpenedFile OpenPath(HostString path, const OpenArguments &how) {
  const k32::CreateFileWRoutine wide = WideOpen();
  if (wide == nullptr) {
    return Outcome(k32::kernel32.CreateFileA(StringBytes(path), how.access, how.share, nullptr, how.disposition,
                                             k32::kFileAttributeNormal, nullptr));
  }
  const HostString widePath = ConvertString(path, kEncodingUtf16);
  if (widePath == nullptr) return {nullptr, false};
  const OpenedFile opened = Outcome(wide(reinterpret_cast<const k32::WideChar *>(StringBytes(widePath)), how.access,
                                         how.share, nullptr, how.disposition, k32::kFileAttributeNormal, nullptr));
  UnlockString(widePath);
  return opened;
}

// Through void (*)(): the one function type that converts to any other without a warning.
template <typename Routine>
Routine Exported(k32::HMODULE kernel, const char *name) {
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(k32::kernel32.GetProcAddress(kernel, name)));
}

}  // namespace

void DecideWideOpen() {
  wideOpen.store(nullptr);
  wideDelete.store(nullptr);
  const k32::HMODULE kernel = k32::kernel32.LoadLibraryA("Kernel32.dll");
  if (kernel == nullptr) return;
  // The top bit of the version is set on Windows 95, 98 and Me, which have no CreateFileW.
  if ((k32::kernel32.GetVersion() & 0x80000000u) == 0) {
    wideOpen.store(Exported<k32::CreateFileWRoutine>(kernel, "CreateFileW"));
    wideDelete.store(Exported<k32::DeleteFileWRoutine>(kernel, "DeleteFileW"));
  }
  // KERNEL32 stays loaded for the life of the process, so the address stays valid.
  k32::kernel32.FreeLibrary(kernel);
}

k32::CreateFileWRoutine WideOpen() { return wideOpen.load(); }

OpenedFile OpenFolderItemFile(void *item, bool forWriting) {
  const HostString path = PathFromFolderItem(item);
  if (path == nullptr) return {nullptr, false};
  const OpenedFile opened = OpenPath(path, forWriting ? kWriting : kReading);
  UnlockString(path);
  return opened;
}

std::optional<std::int64_t> ReadFileSize(k32::HANDLE file) {
  k32::DWORD high = 0;
  const k32::DWORD low = k32::kernel32.GetFileSize(file, &high);
  // INVALID_FILE_SIZE is also the low half of a size; only the last error tells them apart.
  if (low == k32::kInvalidFileSize && k32::kernel32.GetLastError() != k32::kNoError) return std::nullopt;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

bool CloseFile(k32::HANDLE file, bool flush) {
  bool flushed = true;
  if (flush) flushed = k32::kernel32.FlushFileBuffers(file) != 0;
  k32::kernel32.CloseHandle(file);
  return flushed;
}

bool WriteBytes(k32::HANDLE file, const void *bytes, std::uint32_t count) {
  k32::DWORD written = 0;
  return k32::kernel32.WriteFile(file, bytes, count, &written, nullptr) != 0 && written == count;
}

bool SeekFile(k32::HANDLE file, std::int64_t offset) {
  auto high = static_cast<k32::LONG>(offset >> 32);
  const auto low = static_cast<k32::LONG>(static_cast<std::uint32_t>(offset));
  const k32::DWORD result = k32::kernel32.SetFilePointer(file, low, &high, k32::kFileBegin);
  // INVALID_SET_FILE_POINTER is also the low half of a position; only the last error tells them apart.
  return result != k32::kInvalidSetFilePointer || k32::kernel32.GetLastError() == k32::kNoError;
}

bool EndFileAt(k32::HANDLE file, std::int64_t size) {
  return SeekFile(file, size) && k32::kernel32.SetEndOfFile(file) != 0;
}

bool DeleteFolderItemFile(void *item) {
  const HostString path = PathFromFolderItem(item);
  if (path == nullptr) return false;
  bool deleted = false;
  const k32::DeleteFileWRoutine wide = wideDelete.load();
  if (wide == nullptr) {
    deleted = k32::kernel32.DeleteFileA(StringBytes(path)) != 0;
  } else if (const HostString widePath = ConvertString(path, kEncodingUtf16); widePath != nullptr) {
    deleted = wide(reinterpret_cast<const k32::WideChar *>(StringBytes(widePath))) != 0;
    UnlockString(widePath);
  }
  UnlockString(path);
  return deleted;
}

}  // namespace yenc
