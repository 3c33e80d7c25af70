/*
 * Routes the library's KERNEL32 calls through a table of forwarders, each passing its arguments
 * and result on unchanged. The constant table stays as it is, while the library calls through a
 * writable copy whose entries can be replaced.
 */
#include "kernel32/kernel32.h"

namespace k32 {

namespace {

// The system routines are imported, and an import's address is known only
// once the DLL is loaded. These forwarders have fixed addresses, so the table
// is constant data: nothing runs at load time.
HANDLE WINAPI CallCreateFileA(const char *name, DWORD access, DWORD share, SecurityAttributes *security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
  return ::CreateFileA(name, access, share, security, disposition, flags, templateFile);
}
BOOL WINAPI CallReadFile(HANDLE file, void *buffer, DWORD toRead, DWORD *read, Overlapped *overlapped) {
  return ::ReadFile(file, buffer, toRead, read, overlapped);
}
BOOL WINAPI CallWriteFile(HANDLE file, const void *buffer, DWORD toWrite, DWORD *written, Overlapped *overlapped) {
  return ::WriteFile(file, buffer, toWrite, written, overlapped);
}
BOOL WINAPI CallFlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }
BOOL WINAPI CallCloseHandle(HANDLE object) { return ::CloseHandle(object); }
DWORD WINAPI CallGetFileSize(HANDLE file, DWORD *sizeHigh) { return ::GetFileSize(file, sizeHigh); }
// Reads what the calling thread's previous system call left, so a forwarder must make no further
// system call after its own.
DWORD WINAPI CallGetLastError() { return ::GetLastError(); }
HMODULE WINAPI CallLoadLibraryA(const char *name) { return ::LoadLibraryA(name); }
DWORD WINAPI CallGetVersion() { return ::GetVersion(); }
FARPROC WINAPI CallGetProcAddress(HMODULE module, const char *name) { return ::GetProcAddress(module, name); }
BOOL WINAPI CallFreeLibrary(HMODULE module) { return ::FreeLibrary(module); }
DWORD WINAPI CallSetFilePointer(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD moveMethod) {
  return ::SetFilePointer(file, distanceLow, distanceHigh, moveMethod);
}
BOOL WINAPI CallDeleteFileA(const char *name) { return ::DeleteFileA(name); }
BOOL WINAPI CallSetEndOfFile(HANDLE file) { return ::SetEndOfFile(file); }

// Entries are matched by position and must follow the member order of Routines.
// CallFlushFileBuffers, CallCloseHandle and CallSetEndOfFile share one type, so swapping them
// would still compile.
constexpr Routines kSystem{
    CallCreateFileA, CallReadFile,       CallWriteFile,    CallFlushFileBuffers, CallCloseHandle,
    CallGetFileSize, CallGetLastError,   CallLoadLibraryA, CallGetVersion,       CallGetProcAddress,
    CallFreeLibrary, CallSetFilePointer, CallDeleteFileA,  CallSetEndOfFile,
};

}  // namespace

// A copy, so overwriting an entry leaves kSystem intact to restore it from. With constinit, an
// initialiser that needed code at load time would not compile.
constinit Routines kernel32 = kSystem;

const Routines &SystemRoutines() { return kSystem; }

}  // namespace k32
