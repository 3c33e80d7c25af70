// Every file handle this layer has given out and not yet closed.
//
// A handle is a number the registry hands out once and never again, so a closed
// or invented handle is found missing instead of reaching some other file.
// Its locks are held only for the registry's own work, never across a system
// call that may block: an open runs open(2) first and then, under the lock of
// opens, checks the share modes and registers the handle in one step, so that
// of opens racing for one file the first to register wins.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>

#include "kernel32/kernel32.h"
#include "linux_kernel32/read_ahead.h"
#include "linux_kernel32/share_modes.h"
#include "linux_kernel32/write_gather.h"

namespace k32::linux_layer {

struct FileIdentity {
  dev_t device;  // device and inode name the file whatever path reached it
  ino_t inode;
};

struct OpenFile {
  OpenFile(int openDescriptor, FileIdentity fileIdentity, Sharing handleSharing, bool buffers)
      : descriptor(openDescriptor), identity(fileIdentity), sharing(handleSharing), reads(buffers), writes(buffers) {}

  const int descriptor;
  const FileIdentity identity;
  const Sharing sharing;
  // Serialises the calls on this handle, as Windows does for a synchronous one.
  std::mutex io;
  // Of the two, only the one of the handle's access is ever used.
  ReadAhead reads;
  WriteGather writes;
};

// Held for the share check and registration of an open.
class RegistryLock {
 public:
  RegistryLock();

 private:
  std::scoped_lock<std::mutex> lock_;
};

// True when a handle with `sharing` may join the handles already open on the file.
bool SharingAllows(const RegistryLock &, FileIdentity identity, const Sharing &sharing);

// Registers `file` and returns its new handle, or null when memory ran out.
HANDLE Register(const RegistryLock &, std::shared_ptr<OpenFile> file);

// The file behind `handle`, or none for a handle that is not open.
std::shared_ptr<OpenFile> FindOpenFile(HANDLE handle);

// Forgets `handle` and returns its file for the caller to close, or none for a handle that is not open.
std::shared_ptr<OpenFile> Unregister(HANDLE handle);

}  // namespace k32::linux_layer
