/*
 * Answers a plugin's requests for entry points from a fixed table of names and addresses, searched
 * in order. Resolve works only while there is a current Host, which records the name and can
 * withhold it before the table is consulted.
 */
#include "emulated_host/resolver.h"

#include <cstring>

#include "emulated_host/host.h"
#include "emulated_host/served_routines.h"

namespace emulated_host {

namespace {

struct EntryPoint {
  const char *name;
  void *routine;
};

// Drops the signature so that routines of different types fit in one table. The caller must cast
// the address back to the routine's exact type before calling it.
template <typename Routine>
void *Address(Routine routine) {
  return reinterpret_cast<void *>(routine);
}

const EntryPoint kEntryPoints[] = {
    {"RegisterPluginVersion", Address(&routines::RegisterPluginVersion)},
    {"REALGetRBVersion", Address(&routines::REALGetRBVersion)},
    {"PluginRegisterClass", Address(&routines::PluginRegisterClass)},
    {"REALBuildString", Address(&routines::REALBuildString)},
    {"REALUnlockString", Address(&routines::REALUnlockString)},
    {"REALLockObject", Address(&routines::REALLockObject)},
    {"REALUnlockObject", Address(&routines::REALUnlockObject)},
    {"RuntimeAddString", Address(&routines::RuntimeAddString)},
    {"REALpathFromFolderItem", Address(&routines::REALpathFromFolderItem)},
    {"REALConvertString", Address(&routines::REALConvertString)},
    {"REALGetPropValueString", Address(&routines::REALGetPropValueString)},
    {"fileExistsGetter", Address(&routines::fileExistsGetter)},
    {"GetInterfaceRoutine", Address(&routines::GetInterfaceRoutine)},
    {"REALLoadGlobalMethod", Address(&routines::REALLoadGlobalMethod)},
};

}  // namespace

void *Resolve(const char *name) {
  Host *host = Host::Current();
  if (host == nullptr || name == nullptr) return nullptr;
  // Logged ahead of both the withholding test and the search, so names that end in null appear in
  // the log too.
  host->Calls().LogLookUp(name);
  if (host->Calls().IsWithheld(name)) return nullptr;
  for (const EntryPoint &entry : kEntryPoints) {
    if (std::strcmp(entry.name, name) == 0) return entry.routine;
  }
  return nullptr;
}

}  // namespace emulated_host
