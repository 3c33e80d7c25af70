// Files named by FolderItem objects: opened through CreateFileW where the
// system offers it, CreateFileA otherwise; sized; closed.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel32/kernel32.h"

namespace yenc {

// The size of every read from a source and of the chunks written to a destination.
inline constexpr std::int32_t kFileBlockSize = 8192;

// Decides, once at start-up, whether opens and deletes go through
// CreateFileW and DeleteFileW: only on the Windows NT family, and only when
// KERNEL32 exports them.
void DecideWideOpen();

// The CreateFileW that opens use, or none when they use CreateFileA.
k32::CreateFileWRoutine WideOpen();

// An open's outcome: the handle, or none and whether the system refused
// the name because a file of that name exists.
struct OpenedFile {
  k32::HANDLE handle;  // none when the open failed
  bool nameTaken;
};

// Opens the item's file: for reading with read sharing, or created new for
// writing with no sharing. Gives no handle when the file could not be opened
// (also when the host gives no path, or no UTF-16 form of it); what that
// means for the job is the caller's to say.
OpenedFile OpenFolderItemFile(void *item, bool forWriting);

// The size of an open file, from the two halves GetFileSize gives; none when
// the size could not be read.
std::optional<std::int64_t> ReadFileSize(k32::HANDLE file);

// Flushes the file first when asked; returns false when that flush failed.
bool CloseFile(k32::HANDLE file, bool flush);

// Writes the bytes in one WriteFile call; false when it failed or wrote fewer.
bool WriteBytes(k32::HANDLE file, const void *bytes, std::uint32_t count);

// Puts the file's position at `offset` from its start, offsets beyond 4 GiB
// included; false when the system refused.
bool SeekFile(k32::HANDLE file, std::int64_t offset);

// Cuts the file, or lengthens it, to `size` bytes; false when the system refused.
bool EndFileAt(k32::HANDLE file, std::int64_t size);

// Deletes the item's file, through DeleteFileW where opens use CreateFileW;
// false when it could not be deleted (or the host gives no path).
bool DeleteFolderItemFile(void *item);

}  // namespace yenc
