#include "kernel32/kernel32.h"

namespace k32 {

const Routines &SystemRoutines() {
  static const Routines routines{
      ::CreateFileW, ::CreateFileA,      ::ReadFile,     ::WriteFile,      ::FlushFileBuffers, ::CloseHandle,
      ::GetFileSize, ::LoadLibraryA,     ::GetVersion,   ::GetProcAddress, ::FreeLibrary,
  };
  return routines;
}

Routines kernel32 = SystemRoutines();

}  // namespace k32
