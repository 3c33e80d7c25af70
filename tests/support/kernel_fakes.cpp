/*
 * Lays a recording layer over the k32::kernel32 table. FakeKernel clears the shared plan, saves
 * the table in `wrapped` and installs the fakes; each fake counts its call by name, then forwards
 * to the saved routine or gives the answer the plan asks for. CreateFileW is not in the table: it
 * is reached through GetProcAddress, so FakeKernel must run before the code under test looks it
 * up. The state is file-wide and unlocked, which suits one test on one thread at a time.
 */
#include "support/kernel_fakes.h"

#include <cstring>

namespace yenc::test {

namespace {

KernelPlan plan;
k32::Routines wrapped;
// Set by FakeGetProcAddress before it hands out FakeCreateFileW, so it is in place by the first
// wide open.
k32::CreateFileWRoutine systemWide = nullptr;
// What GetLastError answers after a GetFileSize that the plan answered.
std::optional<k32::DWORD> sizeLastError;
constexpr k32::DWORD kSizeFailure = 6;  // ERROR_INVALID_HANDLE

void Count(const char *routine) { ++plan.calls[routine]; }

// Picks one to four bytes by the size of the code point: 0x20AC falls in the third range and
// becomes E2 82 AC.
void AppendUtf8(std::string &text, std::uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8FromUtf16(const k32::WideChar *name) {
  std::string text;
  for (const k32::WideChar *p = name; *p != 0; ++p) {
    std::uint32_t c = static_cast<std::uint16_t>(*p);
    // Reading p[1] stays inside the string, since the terminating zero fails the range test. A
    // surrogate without its partner is not joined and goes out as three bytes of its own.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the ++p consumes the second
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(*++p) - 0xDC00u);
    }
    AppendUtf8(text, c);
  }
  return text;
}

void RecordOpen(const char *routine, std::string name, k32::DWORD access, k32::DWORD share,
                k32::SecurityAttributes *security, k32::DWORD disposition, k32::DWORD flags, k32::HANDLE templateFile) {
  // Recorded before the real open runs, so an open that fails is in the list too. Of the two
  // pointers only whether they were null is kept.
  Count(routine);
  plan.opens.push_back(
      {routine, std::move(name), access, share, disposition, flags, security == nullptr, templateFile == nullptr});
}

k32::HANDLE K32_CALL FakeCreateFileW(const k32::WideChar *name, k32::DWORD access, k32::DWORD share,
                                     k32::SecurityAttributes *security, k32::DWORD disposition, k32::DWORD flags,
                                     k32::HANDLE templateFile) {
  RecordOpen("CreateFileW", Utf8FromUtf16(name), access, share, security, disposition, flags, templateFile);
  return systemWide(name, access, share, security, disposition, flags, templateFile);
}

k32::HANDLE K32_CALL FakeCreateFileA(const char *name, k32::DWORD access, k32::DWORD share,
                                     k32::SecurityAttributes *security, k32::DWORD disposition, k32::DWORD flags,
                                     k32::HANDLE templateFile) {
  RecordOpen("CreateFileA", name, access, share, security, disposition, flags, templateFile);
  return wrapped.CreateFileA(name, access, share, security, disposition, flags, templateFile);
}

k32::BOOL K32_CALL FakeReadFile(k32::HANDLE file, void *buffer, k32::DWORD toRead, k32::DWORD *read,
                                k32::Overlapped *overlapped) {
  Count("ReadFile");
  return wrapped.ReadFile(file, buffer, toRead, read, overlapped);
}

k32::BOOL K32_CALL FakeWriteFile(k32::HANDLE file, const void *buffer, k32::DWORD toWrite, k32::DWORD *written,
                                 k32::Overlapped *overlapped) {
  // The index counts from zero and is taken before the increment, so failWriteAt = 0 fails the
  // first write. Planned failures count as calls too.
  const std::size_t index = plan.calls["WriteFile"]++;
  // The real routine is not called here, so none of the bytes reach the file.
  if (index == plan.failWriteAt) {
    *written = 0;
    return 0;
  }
  // The call still succeeds but reports one byte fewer: 100 asked, 99 written. The test for zero
  // keeps the unsigned count from wrapping round.
  if (index == plan.shortWriteAt && toWrite > 0) --toWrite;
  return wrapped.WriteFile(file, buffer, toWrite, written, overlapped);
}

k32::BOOL K32_CALL FakeFlushFileBuffers(k32::HANDLE file) {
  Count("FlushFileBuffers");
  // The real flush runs even when the plan then reports failure.
  const k32::BOOL flushed = wrapped.FlushFileBuffers(file);
  return plan.failFlush ? 0 : flushed;
}

k32::BOOL K32_CALL FakeCloseHandle(k32::HANDLE object) {
  Count("CloseHandle");
  return wrapped.CloseHandle(object);
}

// A size that the plan gives, or a failure, sets the last error as the
// system's GetFileSize does; otherwise the system's answers stand.
k32::DWORD K32_CALL FakeGetFileSize(k32::HANDLE file, k32::DWORD *sizeHigh) {
  Count("GetFileSize");
  // Comes before fileSize, so a plan that sets both fails.
  if (plan.failSize) {
    sizeLastError = kSizeFailure;
    return k32::kInvalidFileSize;
  }
  if (!plan.fileSize) {
    // Forgets an earlier planned answer, so that GetLastError goes back to the system's.
    sizeLastError.reset();
    return wrapped.GetFileSize(file, sizeHigh);
  }
  // A low half of 0xFFFFFFFF looks like the failure value, and only this last error tells them
  // apart. A planned 5,368,709,120 bytes splits into high 1 and low 1,073,741,824.
  sizeLastError = k32::kNoError;
  *sizeHigh = static_cast<k32::DWORD>(*plan.fileSize >> 32);
  return static_cast<k32::DWORD>(*plan.fileSize);
}

k32::DWORD K32_CALL FakeGetLastError() {
  Count("GetLastError");
  // A planned error holds until the next GetFileSize or FakeKernel, whatever other calls come
  // between.
  return sizeLastError ? *sizeLastError : wrapped.GetLastError();
}

k32::HMODULE K32_CALL FakeLoadLibraryA(const char *name) {
  Count("LoadLibraryA");
  // Noted even when noModule makes the load fail, so a test can see which name was tried.
  plan.libraries.emplace_back(name);
  return plan.noModule ? nullptr : wrapped.LoadLibraryA(name);
}

k32::DWORD K32_CALL FakeGetVersion() {
  Count("GetVersion");
  return plan.version ? *plan.version : wrapped.GetVersion();
}

// The CreateFileW found is handed out as the recording one, which calls it.
k32::FARPROC K32_CALL FakeGetProcAddress(k32::HMODULE module, const char *name) {
  Count("GetProcAddress");
  const k32::FARPROC found = wrapped.GetProcAddress(module, name);
  if (found == nullptr || std::strcmp(name, "CreateFileW") != 0) return found;
  // Only this name is hidden; lookups of others still give what the system found.
  if (plan.noCreateFileW) return nullptr;
  systemWide = reinterpret_cast<k32::CreateFileWRoutine>(reinterpret_cast<void (*)()>(found));
  return reinterpret_cast<k32::FARPROC>(reinterpret_cast<void (*)()>(&FakeCreateFileW));
}

k32::BOOL K32_CALL FakeFreeLibrary(k32::HMODULE module) {
  Count("FreeLibrary");
  return wrapped.FreeLibrary(module);
}

}  // namespace

std::size_t KernelPlan::Calls(std::string_view routine) const {
  // Looks up without inserting, so asking about a routine that was not called answers 0 and leaves
  // the counts unchanged.
  const auto found = calls.find(routine);
  return found == calls.end() ? 0 : found->second;
}

// The live plan, not a copy: the fakes read it at each call, so a change made midway takes effect
// from the next one.
KernelPlan &Kernel() { return plan; }

void FakeKernel() {
  plan = KernelPlan{};
  sizeLastError.reset();
  // Wrapping twice would save the fakes as the real routines, and each would then call itself
  // without end. Once the table has been put back this test no longer holds, and the fakes are
  // installed again.
  if (k32::kernel32.WriteFile == FakeWriteFile) return;
  wrapped = k32::kernel32;
  // Filled by position, so the order must follow the members of k32::Routines. The last three
  // entries are the real routines and leave no count.
  k32::kernel32 = k32::Routines{FakeCreateFileA,     FakeReadFile,        FakeWriteFile,    FakeFlushFileBuffers,
                                FakeCloseHandle,     FakeGetFileSize,     FakeGetLastError, FakeLoadLibraryA,
                                FakeGetVersion,      FakeGetProcAddress,  FakeFreeLibrary,  wrapped.SetFilePointer,
                                wrapped.DeleteFileA, wrapped.SetEndOfFile};
}

}  // namespace yenc::test
