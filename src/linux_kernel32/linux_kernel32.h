// The project's own KERNEL32 for Linux: the routines the library calls, over
// POSIX, with the Windows contract (UTF-16 names for CreateFileW, bytes as they
// stand for CreateFileA, the invalid-handle value on failure, access, share and
// creation arguments honoured between the handles of this layer).
#pragma once

#include <cstddef>

#include "kernel32/kernel32.h"

namespace k32::linux_layer {

HANDLE CreateFileW(const WideChar *name, DWORD access, DWORD share, SecurityAttributes *security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
HANDLE CreateFileA(const char *name, DWORD access, DWORD share, SecurityAttributes *security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *read, Overlapped *overlapped);
BOOL WriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *written, Overlapped *overlapped);
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);
DWORD GetFileSize(HANDLE file, DWORD *sizeHigh);
DWORD GetLastError();
HMODULE LoadLibraryA(const char *name);
DWORD GetVersion();
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
BOOL DeleteFileW(const WideChar *name);
BOOL DeleteFileA(const char *name);

// Handles of this layer that are open now: tests use it to check that nothing was left open.
std::size_t OpenHandleCount();

// References to the kernel32 module that LoadLibraryA gave and FreeLibrary has not yet dropped.
std::size_t ModuleReferenceCount();

}  // namespace k32::linux_layer
