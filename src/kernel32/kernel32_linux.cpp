/*
 * Fills the table of routines from the Linux layer and starts the library's replaceable copy from
 * it.
 */
#include "kernel32/kernel32.h"
#include "linux_kernel32/linux_kernel32.h"

namespace k32 {

const Routines &SystemRoutines() {
  // Built on the first call, so it is ready when kernel32's initialiser asks.
  static const Routines routines{
      linux_layer::CreateFileW, linux_layer::CreateFileA,  linux_layer::ReadFile,
      linux_layer::WriteFile,   linux_layer::FlushFileBuffers, linux_layer::CloseHandle,
      linux_layer::GetFileSize, linux_layer::LoadLibraryA, linux_layer::GetVersion,
      linux_layer::GetProcAddress, linux_layer::FreeLibrary,
  };
  return routines;
}

Routines kernel32 = SystemRoutines();

}  // namespace k32
