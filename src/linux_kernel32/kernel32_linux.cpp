/*
 * Puts this layer's functions into a constant table and a writable copy of it, so replacing an
 * entry in kernel32 leaves SystemRoutines() unchanged.
 */
#include "kernel32/kernel32.h"
#include "linux_kernel32/linux_kernel32.h"

namespace k32 {

namespace {

// Filled by position, in the order Routines takes them.
constexpr Routines kSystem{
    linux_layer::CreateFileA, linux_layer::ReadFile,       linux_layer::WriteFile,    linux_layer::FlushFileBuffers,
    linux_layer::CloseHandle, linux_layer::GetFileSize,    linux_layer::GetLastError, linux_layer::LoadLibraryA,
    linux_layer::GetVersion,  linux_layer::GetProcAddress, linux_layer::FreeLibrary,  linux_layer::SetFilePointer,
    linux_layer::DeleteFileA, linux_layer::SetEndOfFile,
};

}  // namespace

constinit Routines kernel32 = kSystem;

const Routines &SystemRoutines() { return kSystem; }

}  // namespace k32
