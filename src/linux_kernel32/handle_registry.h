// Every file handle this layer has given out and not yet closed.
//
// A handle is a number the registry hands out once and never again, so a closed
// or invented handle is found missing instead of reaching some other file.
// One lock serialises opens: the share check, any truncation and the
// registration of a new handle happen while no other open can interleave.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <optional>

#include "kernel32/kernel32.h"
#include "linux_kernel32/share_modes.h"

namespace k32::linux_layer {

struct OpenFile {
  int descriptor;
  dev_t device;  // device and inode name the file whatever path reached it
  ino_t inode;
  Sharing sharing;
};

// Held for the whole of an open; the calls below that take it may only be made while it lives.
class RegistryLock {
 public:
  RegistryLock();

 private:
  std::scoped_lock<std::mutex> lock_;
};

// True when `file` may join the handles already open on the same file.
bool SharingAllows(const RegistryLock &, const OpenFile &file);

// Registers `file` and returns its new handle, or null when memory ran out.
HANDLE Register(const RegistryLock &, const OpenFile &file);

// The file behind `handle`, or none for a handle that is not open.
std::optional<OpenFile> FindOpenFile(HANDLE handle);

// Forgets `handle` and returns its descriptor for the caller to close, or none for a handle that is not open.
std::optional<int> Unregister(HANDLE handle);

}  // namespace k32::linux_layer
