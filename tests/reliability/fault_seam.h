// The KERNEL32 seam wrapped for the fault sweep: every file call the library
// makes is counted in order, and the one call the plan names fails or comes
// up short. The fakes are plain routines, so there is one seam per process;
// it is for one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel32/kernel32.h"

namespace yenc::test {

enum class Routine {
  kCreateFile,
  kReadFile,
  kWriteFile,
  kFlushFileBuffers,
  kCloseHandle,
  kGetFileSize,
  kSetFilePointer,
};

// Which file a call works on: one opened for reading, or one opened for writing.
enum class Role { kSource, kDestination };

enum class Fault {
  kFail,       // the call reports failure; an open creates nothing (ERROR_ACCESS_DENIED), a read or
               // write moves no byte, a close still releases the handle, a size read gives INVALID_FILE_SIZE,
               // a move leaves the position where it was
  kShort,      // a read or write moves only `shortBytes` and reports success
  kAppears,    // another program makes the file, holding kIntruderText, just before this open
  kNameTaken,  // an open fails with ERROR_ALREADY_EXISTS and creates nothing
  kDiskFull,   // this call, if it writes or flushes a destination, and every later one that does fail,
               // as on a disk that has filled up; each moves no byte
};

inline constexpr const char *kIntruderText = "another program's file";

struct SeamCall {
  Routine routine;
  Role role;
  k32::DWORD bytes;  // moved by a read or a write
};

const char *RoutineName(Routine routine);

class FaultSeam {
 public:
  // Puts the wrappers in the table; they count and pass every call through
  // until Arm. Make it before the plugin starts, which looks up CreateFileW.
  FaultSeam();
  ~FaultSeam();
  FaultSeam(const FaultSeam &) = delete;
  FaultSeam &operator=(const FaultSeam &) = delete;

  // Forgets the calls so far; call `at` (0-based from here) will meet `fault`.
  void Arm(std::size_t at, Fault fault, k32::DWORD shortBytes = 0);

  const std::vector<SeamCall> &Calls() const;

 private:
  k32::Routines saved_;
};

}  // namespace yenc::test
