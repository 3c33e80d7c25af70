// The seam through which the library makes every KERNEL32 call.
//
// On Windows the table holds the system's own routines; elsewhere it holds the
// project's Linux layer, which keeps the same contract. Tests overwrite single
// entries to make any call fail at a chosen moment, then put the entry back.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#define K32_CALL WINAPI
#else
#define K32_CALL
#endif

namespace k32 {

#ifdef _WIN32
using HANDLE = ::HANDLE;
using DWORD = ::DWORD;
using BOOL = ::BOOL;
using HMODULE = ::HMODULE;
using FARPROC = ::FARPROC;
using LONG = ::LONG;
using WideChar = ::WCHAR;
using SecurityAttributes = ::SECURITY_ATTRIBUTES;
using Overlapped = ::OVERLAPPED;
#else
using HANDLE = void *;
using DWORD = std::uint32_t;
using BOOL = int;
using HMODULE = void *;
using FARPROC = std::intptr_t (*)();
using LONG = std::int32_t;
using WideChar = char16_t;  // UTF-16 code unit, as on Windows
struct SecurityAttributes;
struct Overlapped;
#endif

inline constexpr DWORD kGenericRead = 0x80000000u;
inline constexpr DWORD kGenericWrite = 0x40000000u;
inline constexpr DWORD kFileShareRead = 0x1u;
inline constexpr DWORD kFileShareWrite = 0x2u;
inline constexpr DWORD kCreateNew = 1u;
inline constexpr DWORD kCreateAlways = 2u;
inline constexpr DWORD kOpenExisting = 3u;
inline constexpr DWORD kOpenAlways = 4u;
inline constexpr DWORD kFileAttributeNormal = 0x80u;
inline constexpr DWORD kInvalidFileSize = 0xFFFFFFFFu;
inline constexpr DWORD kNoError = 0u;
inline constexpr DWORD kFileBegin = 0u;
inline constexpr DWORD kFileCurrent = 1u;
inline constexpr DWORD kFileEnd = 2u;
inline constexpr DWORD kInvalidSetFilePointer = 0xFFFFFFFFu;
// The last errors of a create that found the name taken: CREATE_NEW gives the
// first; the second is also the answer of other calls for an existing object.
inline constexpr DWORD kErrorFileExists = 80u;
inline constexpr DWORD kErrorAlreadyExists = 183u;

// All bits set: what a failed CreateFileW or CreateFileA returns.
inline HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(~std::uintptr_t{0}); }

using CreateFileWRoutine = HANDLE(K32_CALL *)(const WideChar *name, DWORD access, DWORD share,
                                              SecurityAttributes *security, DWORD disposition, DWORD flags,
                                              HANDLE templateFile);
using CreateFileARoutine = HANDLE(K32_CALL *)(const char *name, DWORD access, DWORD share, SecurityAttributes *security,
                                              DWORD disposition, DWORD flags, HANDLE templateFile);
using DeleteFileWRoutine = BOOL(K32_CALL *)(const WideChar *name);

// CreateFileW and DeleteFileW are not in the table: the library finds them at
// run time through GetProcAddress, so the DLL does not import them (Windows
// 95, 98 and Me lack them).
struct Routines {
  CreateFileARoutine CreateFileA;
  BOOL(K32_CALL *ReadFile)(HANDLE file, void *buffer, DWORD toRead, DWORD *read, Overlapped *overlapped);
  BOOL(K32_CALL *WriteFile)(HANDLE file, const void *buffer, DWORD toWrite, DWORD *written, Overlapped *overlapped);
  BOOL(K32_CALL *FlushFileBuffers)(HANDLE file);
  BOOL(K32_CALL *CloseHandle)(HANDLE object);
  DWORD(K32_CALL *GetFileSize)(HANDLE file, DWORD *sizeHigh);
  // The calling thread's last error: what tells a failed GetFileSize from a
  // size whose low half is INVALID_FILE_SIZE.
  DWORD(K32_CALL *GetLastError)();
  HMODULE(K32_CALL *LoadLibraryA)(const char *name);
  DWORD(K32_CALL *GetVersion)();
  FARPROC(K32_CALL *GetProcAddress)(HMODULE module, const char *name);
  BOOL(K32_CALL *FreeLibrary)(HMODULE module);
  // Moves the file's position; the offset is the low half and, when
  // `distanceHigh` is given, the high half there, which receives the new
  // position's high half. Gives the new position's low half, or
  // INVALID_SET_FILE_POINTER with the reason in the last error.
  DWORD(K32_CALL *SetFilePointer)(HANDLE file, LONG distanceLow, LONG *distanceHigh, DWORD moveMethod);
  BOOL(K32_CALL *DeleteFileA)(const char *name);
  // Ends the file at the handle's position, which stays: a longer file is
  // cut there, a shorter one grows to it. Needs write access; what the
  // handle's earlier writes left in buffers is in the file first.
  BOOL(K32_CALL *SetEndOfFile)(HANDLE file);
};

// The routines the library calls. Starts as SystemRoutines().
extern Routines kernel32;

// The platform's own routines: the real KERNEL32 on Windows, the Linux layer elsewhere.
const Routines &SystemRoutines();

}  // namespace k32
