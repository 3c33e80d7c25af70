// The host routines that the resolver serves, by their entry-point names,
// with the signatures of the plugin's binary interface. Each works on the
// current Host; a call with no Host alive stops the process with a message.
//
// A string given to a routine must be live (null reads as empty, and
// REALUnlockString ignores it); every string a routine gives back is new and
// counts as handed out. An object
// given to a routine must be one the host handed out and not yet gone; null
// is accepted everywhere and gets the soft answer (none, false, 0).
#pragma once

#include <cstdint>

#include "emulated_host/string_record.h"

namespace emulated_host::routines {

void RegisterPluginVersion(std::int32_t version);
double REALGetRBVersion();
void PluginRegisterClass(std::intptr_t *classDefinition);

// With null bytes: zeroed room for `length` bytes.
HostString REALBuildString(const char *bytesOrNull, std::int32_t length);
void REALUnlockString(HostString s);
HostString RuntimeAddString(HostString first, HostString second);
// Only 0x100: the UTF-16LE form of the UTF-8 text, its length word counting
// bytes without the terminating zero unit. None for malformed UTF-8 and for a
// path of a FolderItem made with PathAnswer::kNoUtf16.
HostString REALConvertString(HostString s, std::uint32_t encoding);

void REALLockObject(void *object);
void REALUnlockObject(void *object);
// The path's bytes, zero-terminated; none for a FolderItem with PathAnswer::kNoPath.
HostString REALpathFromFolderItem(void *folderItem);
// "Name" of a FolderItem: true and a new string with its file name. False otherwise.
std::uint8_t REALGetPropValueString(void *object, const char *property, HostString *out);
// 1 if a file or folder exists at the FolderItem's path.
std::uint8_t fileExistsGetter(void *folderItem, std::int32_t zero);
// StreamWrite for a StreamWriter asked for "IBinaryStreamWriter" and "Write"; null otherwise.
void *GetInterfaceRoutine(void *object, const char *interfaceName, const char *routineName);
// The four global methods below, by their declarations, in the module "".
void *REALLoadGlobalMethod(const char *module, const char *declaration);

// "Format(number as Double,format as String) as String", for the pattern "#".
HostString Format(double number, HostString format);
// "Hex(value as Integer) as String"
HostString Hex(std::int32_t value);
// "Right(str as String,count as Integer) as String"
HostString Right(HostString text, std::int32_t count);
// "Lowercase(str as String) as String"
HostString Lowercase(HostString text);

// The Write routine of an IBinaryStreamWriter: the string's bytes, as far as
// its length word says, go to the stream.
void StreamWrite(void *stream, HostString data);

}  // namespace emulated_host::routines
