/*
 * Opens a library with dlopen, finds its routines with dlsym and closes it again in the
 * destructor.
 */
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "emulated_host/shared_library.h"

namespace emulated_host {

// RTLD_NOW resolves every function symbol here, so a missing one fails the load, not a later call.
SharedLibrary::SharedLibrary(const std::filesystem::path &path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char *reason = dlerror();
    throw std::runtime_error("cannot load the plugin " + path.string() + ": " + (reason == nullptr ? "" : reason));
  }
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

AnyRoutine SharedLibrary::Routine(const char *name) const { return reinterpret_cast<AnyRoutine>(dlsym(handle_, name)); }

}  // namespace emulated_host
