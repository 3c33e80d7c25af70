#include "support/fstat_fault.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Plain storage, so that a call before or after the test's lifetime (from the
// C++ library, at start-up or exit) finds it in place.
char faultyName[256];
std::atomic<bool> armed{false};
std::atomic<int> spares{0};
std::atomic<int> failures{0};

bool NamesFaultyFile(int descriptor) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char *slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, faultyName) == 0;
}

}  // namespace

// Visible in spite of the build's hidden default, so that it can be exported.
extern "C" __attribute__((visibility("default"))) int fstat(int descriptor, struct stat *status) {
  using Fstat = int (*)(int, struct stat *);
  static const auto next = reinterpret_cast<Fstat>(::dlsym(RTLD_NEXT, "fstat"));
  if (armed.load() && NamesFaultyFile(descriptor) && spares.fetch_sub(1) <= 0) {
    ++failures;
    errno = EIO;
    return -1;
  }
  return next(descriptor, status);
}

namespace yenc::test {

FstatFault::FstatFault(std::string_view fileName, int spared) {
  const std::size_t length = std::min(fileName.size(), sizeof faultyName - 1);
  std::memcpy(faultyName, fileName.data(), length);
  faultyName[length] = '\0';
  failures = 0;
  spares = spared;
  armed = true;
}

FstatFault::~FstatFault() { armed = false; }

int FstatFault::Failures() const { return failures.load(); }

}  // namespace yenc::test
