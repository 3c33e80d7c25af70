// Wraps every entry of the KERNEL32 seam: counts the calls of each routine,
// keeps the arguments of every open, and fails or changes the calls that the
// plan names. The fakes are plain routines, so the plan is one per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel32/kernel32.h"

namespace yenc::test {

struct OpenCall {
  std::string routine;  // "CreateFileW" or "CreateFileA"
  std::string name;     // UTF-8: CreateFileW's UTF-16 name converted, CreateFileA's bytes as given
  k32::DWORD access;
  k32::DWORD share;
  k32::DWORD disposition;
  k32::DWORD flags;
  bool noSecurity;
  bool noTemplate;
  bool operator==(const OpenCall &) const = default;
};

struct KernelPlan {
  std::map<std::string, std::size_t, std::less<>> calls;  // by routine name
  std::vector<OpenCall> opens;
  std::vector<std::string> libraries;  // the names given to LoadLibraryA

  std::size_t failWriteAt = SIZE_MAX;   // this write (0-based) fails and writes nothing
  std::size_t shortWriteAt = SIZE_MAX;  // this write writes one byte fewer than asked
  bool failFlush = false;
  std::optional<k32::DWORD> version;      // what GetVersion answers
  bool noModule = false;                  // LoadLibraryA gives none
  bool noCreateFileW = false;             // GetProcAddress gives none for "CreateFileW"
  std::optional<std::uint64_t> fileSize;  // what GetFileSize answers for every file
  bool failSize = false;                  // GetFileSize fails, and GetLastError tells why

  std::size_t Calls(std::string_view routine) const;
};

KernelPlan &Kernel();

// Within a SeamOverride: wraps the table's current entries and starts a fresh
// plan. Run DecideWideOpen afterwards for CreateFileW's calls to be seen too.
void FakeKernel();

}  // namespace yenc::test
