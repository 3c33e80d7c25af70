// A shared library loaded into the process: dlopen on Linux, LoadLibraryW on
// Windows; unloaded when the object goes.
#pragma once

#include <filesystem>

namespace emulated_host {

// A routine of any signature, to be cast to its own.
using AnyRoutine = void (*)();

class SharedLibrary {
 public:
  // std::runtime_error, with the system's reason, when it cannot be loaded.
  explicit SharedLibrary(const std::filesystem::path &path);
  SharedLibrary(const SharedLibrary &) = delete;
  SharedLibrary &operator=(const SharedLibrary &) = delete;
  ~SharedLibrary();

  // The exported routine of that name; null when there is none.
  AnyRoutine Routine(const char *name) const;

 private:
  void *handle_;
};

}  // namespace emulated_host
