#include <windows.h>

#include <stdexcept>
#include <string>

#include "emulated_host/shared_library.h"

namespace emulated_host {

SharedLibrary::SharedLibrary(const std::filesystem::path &path) : handle_(LoadLibraryW(path.c_str())) {
  if (handle_ == nullptr) {
    throw std::runtime_error("cannot load the plugin " + path.string() + ": LoadLibraryW failed with error " +
                             std::to_string(GetLastError()));
  }
}

SharedLibrary::~SharedLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

AnyRoutine SharedLibrary::Routine(const char *name) const {
  // Through void (*)(): the one function type that converts to any other without a warning.
  return reinterpret_cast<AnyRoutine>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace emulated_host
