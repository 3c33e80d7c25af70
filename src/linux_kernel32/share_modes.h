// The rule by which Windows lets two handles be open on one file at the same time.
#pragma once

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

// What a handle may do to its file, and what it lets other handles do.
struct Sharing {
  DWORD access;  // kGenericRead and/or kGenericWrite
  DWORD share;   // kFileShareRead and/or kFileShareWrite
};

// True when each handle's share mode allows the other's access: a handle that
// reads needs the other to share reading, one that writes needs it to share writing.
constexpr bool CanShare(const Sharing &held, const Sharing &wanted) {
  const auto allows = [](const Sharing &sharer, const Sharing &user) {
    return ((user.access & kGenericRead) == 0 || (sharer.share & kFileShareRead) != 0) &&
           ((user.access & kGenericWrite) == 0 || (sharer.share & kFileShareWrite) != 0);
  };
  return allows(held, wanted) && allows(wanted, held);
}

}  // namespace k32::linux_layer
