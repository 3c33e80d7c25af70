// LoadLibraryA, GetProcAddress, FreeLibrary and GetVersion for the one module the library asks
// for: kernel32 itself, which, as on Windows, is loaded for the life of the process.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "linux_kernel32/bool_result.h"
#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

// Windows XP, 5.1 build 2600: major version in the low byte, minor in the next,
// build in the high word, and the top bit clear for the NT family.
constexpr DWORD kMajorVersion = 5;
constexpr DWORD kMinorVersion = 1;
constexpr DWORD kBuild = 2600;

// The module handle is this object's address. The count is of LoadLibraryA's
// references only, so a FreeLibrary without its LoadLibraryA is caught.
struct Kernel32Module {
  std::atomic<std::size_t> references{0};
};
constinit Kernel32Module kernel32Module;

bool IsKernel32(HMODULE module) { return module == &kernel32Module; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Module names are case-insensitive, and a name without extension means ".dll".
bool NamesKernel32(std::string_view name) {
  constexpr std::string_view kExtension = ".dll";
  if (name.size() > kExtension.size() &&
      EqualIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension)) {
    name.remove_suffix(kExtension.size());
  }
  return EqualIgnoringAsciiCase(name, "kernel32");
}

// Through `void (*)()`, the one function pointer type that converts to any other without a warning.
template <typename Routine>
FARPROC AsFarProc(Routine routine) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(routine));
}

struct Export {
  std::string_view name;
  FARPROC address;
};

const std::array<Export, 14> &Exports() {
  static const std::array<Export, 14> exports{{
      {"CreateFileW", AsFarProc(&CreateFileW)},
      {"CreateFileA", AsFarProc(&CreateFileA)},
      {"ReadFile", AsFarProc(&ReadFile)},
      {"WriteFile", AsFarProc(&WriteFile)},
      {"FlushFileBuffers", AsFarProc(&FlushFileBuffers)},
      {"CloseHandle", AsFarProc(&CloseHandle)},
      {"GetFileSize", AsFarProc(&GetFileSize)},
      {"LoadLibraryA", AsFarProc(&LoadLibraryA)},
      {"GetVersion", AsFarProc(&GetVersion)},
      {"GetProcAddress", AsFarProc(&GetProcAddress)},
      {"FreeLibrary", AsFarProc(&FreeLibrary)},
      {"SetFilePointer", AsFarProc(&SetFilePointer)},
      {"DeleteFileW", AsFarProc(&DeleteFileW)},
      {"DeleteFileA", AsFarProc(&DeleteFileA)},
  }};
  return exports;
}

}  // namespace

HMODULE LoadLibraryA(const char *name) {
  if (name == nullptr || !NamesKernel32(name)) return nullptr;
  ++kernel32Module.references;
  return &kernel32Module;
}

BOOL FreeLibrary(HMODULE module) {
  if (!IsKernel32(module)) return kFalse;
  std::size_t references = kernel32Module.references.load();
  do {
    if (references == 0) return kFalse;
  } while (!kernel32Module.references.compare_exchange_weak(references, references - 1));
  return kTrue;
}

// Export names are case-sensitive. A "name" below 0x10000 is an ordinal on Windows; this module exports none.
FARPROC GetProcAddress(HMODULE module, const char *name) {
  if (!IsKernel32(module) || reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF) return nullptr;
  for (const Export &entry : Exports()) {
    if (entry.name == name) return entry.address;
  }
  return nullptr;
}

DWORD GetVersion() { return kMajorVersion | kMinorVersion << 8 | kBuild << 16; }

std::size_t ModuleReferenceCount() { return kernel32Module.references.load(); }

}  // namespace k32::linux_layer
