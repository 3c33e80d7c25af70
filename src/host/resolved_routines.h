// The host routines the library calls, looked up by name through the resolver
// that the host hands to REALPluginMain.
//
// The start-up entries are looked up once by ResolveStartupEntries and called
// without a test. Every other routine is looked up on first use and kept once
// found; while missing it is sought again at each use, and the operation that
// needs it answers softly (false, none or 0.0). Slots are atomic so that
// objects used on different threads may race on a first look-up harmlessly.
#pragma once

#include <cstdint>
#include <optional>

#include "host/host_string_access.h"

namespace yenc {

using HostResolver = void *(*)(const char *name);

using FormatRoutine = HostString (*)(double number, HostString format);
using HexRoutine = HostString (*)(std::int32_t value);
using RightRoutine = HostString (*)(HostString text, std::int32_t count);
using LowercaseRoutine = HostString (*)(HostString text);
using StreamWriteRoutine = void (*)(void *stream, HostString data);
using PluginRegisterClassRoutine = void (*)(std::intptr_t *classDefinition);

// Keeps the resolver for every later look-up and forgets every routine found
// through an earlier one.
void KeepResolver(HostResolver resolver);

// A routine by its entry-point name; none without a resolver or when the host
// has no such routine.
void *LookUpHostRoutine(const char *name);

// Looks up and keeps, in this order: REALConvertString, REALBuildString,
// REALUnlockString, REALUnlockObject, REALLockObject, RuntimeAddString,
// REALpathFromFolderItem. Returns whether the host offers all of them.
bool ResolveStartupEntries();

// Start-up entries.
HostString BuildString(const char *bytes, std::int32_t length);
void UnlockString(HostString s);
void LockObject(void *object);
void UnlockObject(void *object);
HostString AddStrings(HostString first, HostString second);
HostString PathFromFolderItem(void *folderItem);
HostString ConvertString(HostString s, std::uint32_t encoding);

inline constexpr std::uint32_t kEncodingUtf16 = 0x100;

// Entries looked up on first use.
double HostVersion();  // 0.0 when the host has no REALGetRBVersion
bool GetPropertyString(void *object, const char *property, HostString *out);  // false when missing
std::optional<bool> FileExists(void *folderItem);       // none when the host has no fileExistsGetter
StreamWriteRoutine StreamWriteRoutineOf(void *object);  // none when not offered

// The global methods, loaded through REALLoadGlobalMethod; none while missing.
FormatRoutine GlobalFormat();
HexRoutine GlobalHex();
RightRoutine GlobalRight();
LowercaseRoutine GlobalLowercase();

}  // namespace yenc
