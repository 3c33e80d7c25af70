#include "reliability/fault_seam.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace yenc::test {

namespace {

struct Plan {
  k32::Routines real{};
  k32::CreateFileWRoutine realWide = nullptr;
  std::vector<SeamCall> calls;
  std::map<k32::HANDLE, Role> roles;
  std::size_t at = SIZE_MAX;
  Fault fault = Fault::kFail;
  k32::DWORD shortBytes = 0;
  std::optional<k32::DWORD> lastError;  // what GetLastError answers after a faulted open, size read or move
};

constexpr k32::DWORD kDeviceFailure = 1117;  // ERROR_IO_DEVICE
constexpr k32::DWORD kOpenFailure = 5;       // ERROR_ACCESS_DENIED

Plan plan;

Role RoleOf(k32::HANDLE file) {
  const auto found = plan.roles.find(file);
  return found != plan.roles.end() ? found->second : Role::kSource;
}

// Logs the call and tells whether it is to meet the fault.
bool Strikes(Routine routine, Role role) {
  plan.calls.push_back({routine, role, 0});
  const std::size_t index = plan.calls.size() - 1;
  if (plan.fault != Fault::kDiskFull) return index == plan.at;
  return index >= plan.at && role == Role::kDestination &&
         (routine == Routine::kWriteFile || routine == Routine::kFlushFileBuffers);
}

Role OpenRole(k32::DWORD access) { return (access & k32::kGenericWrite) != 0 ? Role::kDestination : Role::kSource; }

// Meets the fault of an open: true when the open is to fail without being
// made, with its reason left for GetLastError.
template <typename Char>
bool OpenFails(Role role, const Char *name) {
  plan.lastError.reset();
  if (!Strikes(Routine::kCreateFile, role)) return false;
  if (plan.fault == Fault::kAppears) {
    std::ofstream(std::filesystem::path(name), std::ios::binary) << kIntruderText;
    return false;
  }
  plan.lastError = plan.fault == Fault::kNameTaken ? k32::kErrorAlreadyExists : kOpenFailure;
  return true;
}

k32::HANDLE Opened(k32::HANDLE file, Role role) {
  if (file != k32::InvalidHandle()) plan.roles[file] = role;
  return file;
}

k32::HANDLE K32_CALL FaultyCreateFileW(const k32::WideChar *name, k32::DWORD access, k32::DWORD share,
                                       k32::SecurityAttributes *security, k32::DWORD disposition, k32::DWORD flags,
                                       k32::HANDLE templateFile) {
  const Role role = OpenRole(access);
  if (OpenFails(role, name)) return k32::InvalidHandle();
  return Opened(plan.realWide(name, access, share, security, disposition, flags, templateFile), role);
}

k32::HANDLE K32_CALL FaultyCreateFileA(const char *name, k32::DWORD access, k32::DWORD share,
                                       k32::SecurityAttributes *security, k32::DWORD disposition, k32::DWORD flags,
                                       k32::HANDLE templateFile) {
  const Role role = OpenRole(access);
  if (OpenFails(role, name)) return k32::InvalidHandle();
  return Opened(plan.real.CreateFileA(name, access, share, security, disposition, flags, templateFile), role);
}

// A read or write: failed outright, cut short to plan.shortBytes, or passed on.
template <typename Transfer>
k32::BOOL FaultyTransfer(Routine routine, k32::HANDLE file, k32::DWORD size, k32::DWORD *done, Transfer real) {
  const bool strikes = Strikes(routine, RoleOf(file));
  SeamCall &call = plan.calls.back();
  if (strikes && (plan.fault == Fault::kFail || plan.fault == Fault::kDiskFull)) {
    *done = 0;
    return 0;
  }
  const k32::BOOL ok = real(strikes ? std::min(size, plan.shortBytes) : size);
  call.bytes = *done;
  return ok;
}

k32::BOOL K32_CALL FaultyReadFile(k32::HANDLE file, void *buffer, k32::DWORD toRead, k32::DWORD *read,
                                  k32::Overlapped *overlapped) {
  return FaultyTransfer(Routine::kReadFile, file, toRead, read, [&](k32::DWORD request) {
    return plan.real.ReadFile(file, buffer, request, read, overlapped);
  });
}

k32::BOOL K32_CALL FaultyWriteFile(k32::HANDLE file, const void *buffer, k32::DWORD toWrite, k32::DWORD *written,
                                   k32::Overlapped *overlapped) {
  return FaultyTransfer(Routine::kWriteFile, file, toWrite, written, [&](k32::DWORD request) {
    return plan.real.WriteFile(file, buffer, request, written, overlapped);
  });
}

k32::BOOL K32_CALL FaultyFlushFileBuffers(k32::HANDLE file) {
  if (Strikes(Routine::kFlushFileBuffers, RoleOf(file))) return 0;
  return plan.real.FlushFileBuffers(file);
}

// A close that fails still gives the handle up, as a failed close(2) does:
// what is tested is the caller's answer to the failure, not a lost handle.
k32::BOOL K32_CALL FaultyCloseHandle(k32::HANDLE object) {
  const bool strikes = Strikes(Routine::kCloseHandle, RoleOf(object));
  plan.roles.erase(object);
  const k32::BOOL ok = plan.real.CloseHandle(object);
  return strikes ? 0 : ok;
}

// A failed GetFileSize gives INVALID_FILE_SIZE, leaves the high half alone
// and leaves its reason for GetLastError; a size read that passes through
// leaves the last error to the system.
k32::DWORD K32_CALL FaultyGetFileSize(k32::HANDLE file, k32::DWORD *sizeHigh) {
  plan.lastError.reset();
  if (Strikes(Routine::kGetFileSize, RoleOf(file))) {
    plan.lastError = kDeviceFailure;
    return k32::kInvalidFileSize;
  }
  return plan.real.GetFileSize(file, sizeHigh);
}

k32::DWORD K32_CALL FaultySetFilePointer(k32::HANDLE file, k32::LONG distanceLow, k32::LONG *distanceHigh,
                                         k32::DWORD moveMethod) {
  plan.lastError.reset();
  if (Strikes(Routine::kSetFilePointer, RoleOf(file))) {
    plan.lastError = kDeviceFailure;
    return k32::kInvalidSetFilePointer;
  }
  return plan.real.SetFilePointer(file, distanceLow, distanceHigh, moveMethod);
}

k32::DWORD K32_CALL FaultyGetLastError() { return plan.lastError ? *plan.lastError : plan.real.GetLastError(); }

// CreateFileW is reached through the address GetProcAddress gives at start-up.
k32::FARPROC K32_CALL WrappingGetProcAddress(k32::HMODULE module, const char *name) {
  const k32::FARPROC found = plan.real.GetProcAddress(module, name);
  if (found == nullptr || reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF || std::strcmp(name, "CreateFileW") != 0) {
    return found;
  }
  plan.realWide = reinterpret_cast<k32::CreateFileWRoutine>(reinterpret_cast<void (*)()>(found));
  return reinterpret_cast<k32::FARPROC>(reinterpret_cast<void (*)()>(&FaultyCreateFileW));
}

}  // namespace

const char *RoutineName(Routine routine) {
  switch (routine) {
    case Routine::kCreateFile: return "CreateFile";
    case Routine::kReadFile: return "ReadFile";
    case Routine::kWriteFile: return "WriteFile";
    case Routine::kFlushFileBuffers: return "FlushFileBuffers";
    case Routine::kCloseHandle: return "CloseHandle";
    case Routine::kGetFileSize: return "GetFileSize";
    case Routine::kSetFilePointer: return "SetFilePointer";
  }
  return "?";
}

FaultSeam::FaultSeam() : saved_(k32::kernel32) {
  plan = Plan{};
  plan.real = saved_;
  k32::kernel32.CreateFileA = FaultyCreateFileA;
  k32::kernel32.ReadFile = FaultyReadFile;
  k32::kernel32.WriteFile = FaultyWriteFile;
  k32::kernel32.FlushFileBuffers = FaultyFlushFileBuffers;
  k32::kernel32.CloseHandle = FaultyCloseHandle;
  k32::kernel32.GetFileSize = FaultyGetFileSize;
  k32::kernel32.SetFilePointer = FaultySetFilePointer;
  k32::kernel32.GetLastError = FaultyGetLastError;
  k32::kernel32.GetProcAddress = WrappingGetProcAddress;
}

// Start-up keeps the wrapped CreateFileW; a later start-up on the plain
// table drops it. Until then it passes every call through.
FaultSeam::~FaultSeam() {
  k32::kernel32 = saved_;
  plan.at = SIZE_MAX;
}

void FaultSeam::Arm(std::size_t at, Fault fault, k32::DWORD shortBytes) {
  plan.calls.clear();
  plan.at = at;
  plan.fault = fault;
  plan.shortBytes = shortBytes;
}

const std::vector<SeamCall> &FaultSeam::Calls() const { return plan.calls; }

}  // namespace yenc::test
