/*
 * Finds the host's routines by name through one resolver and wraps them in typed calls.
 * KeepResolver comes first: it stores the resolver and empties the slots. ResolveStartupEntries
 * then fills the startup slots, whose wrappers call them without a null test, so its result has to
 * be checked before they are used. The other slots are filled on demand, and global methods go
 * through a loader that is itself such a slot. The slots are shared by the whole process and are
 * atomic, so lookups take no lock.
 */
#include "host/resolved_routines.h"

#include <atomic>

namespace yenc {

namespace {

using BuildStringRoutine = HostString (*)(const char *bytes, std::int32_t length);
using UnlockStringRoutine = void (*)(HostString s);
using ObjectRoutine = void (*)(void *object);
using AddStringsRoutine = HostString (*)(HostString first, HostString second);
using PathRoutine = HostString (*)(void *folderItem);
using ConvertRoutine = HostString (*)(HostString s, std::uint32_t encoding);
using VersionRoutine = double (*)();
using GetPropertyRoutine = std::uint8_t (*)(void *object, const char *property, HostString *out);
using FileExistsRoutine = std::uint8_t (*)(void *folderItem, std::int32_t zero);
using InterfaceRoutine = void *(*)(void *object, const char *interfaceName, const char *routineName);
using LoadGlobalMethodRoutine = void *(*)(const char *module, const char *declaration);

std::atomic<HostResolver> resolverSlot{nullptr};

// A routine found by name and kept; while missing it is sought again at each use.
struct Slot {
  const char *name;
  // Kept untyped so that routines of different signatures can share one slot type and stand in one
  // list; Kept and Found cast back to the real type.
  std::atomic<void *> routine{nullptr};
};

// A global method, loaded by its declaration through REALLoadGlobalMethod.
struct GlobalSlot {
  // Handed whole to the loader, so the types in it have to agree with the function type its
  // accessor casts to.
  const char *declaration;
  std::atomic<void *> routine{nullptr};
};

Slot convertString{"REALConvertString"};
Slot buildString{"REALBuildString"};
Slot unlockString{"REALUnlockString"};
Slot unlockObject{"REALUnlockObject"};
Slot lockObject{"REALLockObject"};
Slot addStrings{"RuntimeAddString"};
Slot pathFromFolderItem{"REALpathFromFolderItem"};

Slot hostVersion{"REALGetRBVersion"};
Slot getPropertyString{"REALGetPropValueString"};
Slot fileExists{"fileExistsGetter"};
Slot interfaceRoutine{"GetInterfaceRoutine"};
Slot loadGlobalMethod{"REALLoadGlobalMethod"};

GlobalSlot formatMethod{"Format(number as Double,format as String) as String"};
GlobalSlot hexMethod{"Hex(value as Integer) as String"};
GlobalSlot rightMethod{"Right(str as String,count as Integer) as String"};
GlobalSlot lowercaseMethod{"Lowercase(str as String) as String"};

// The slots read through Kept belong in this list, since nothing else fills them. A slot left out
// of all three lists would keep its old address when the resolver changes.
Slot *const kStartupSlots[] = {&convertString, &buildString, &unlockString,      &unlockObject,
                               &lockObject,    &addStrings,  &pathFromFolderItem};
Slot *const kOnUseSlots[] = {&hostVersion, &getPropertyString, &fileExists, &interfaceRoutine, &loadGlobalMethod};
GlobalSlot *const kGlobalSlots[] = {&formatMethod, &hexMethod, &rightMethod, &lowercaseMethod};

// Does no lookup: an empty slot comes back as null, and the wrappers below would call it.
template <typename Routine>
Routine Kept(Slot &slot) {
  return reinterpret_cast<Routine>(slot.routine.load(std::memory_order_acquire));
}

// Two threads may both find the slot empty and both look the name up; each stores the answer it
// got, which does no harm as long as the resolver gives one address per name. A miss is not
// stored.
template <typename Routine>
Routine Found(Slot &slot) {
  void *routine = slot.routine.load(std::memory_order_acquire);
  if (routine == nullptr) {
    routine = LookUpHostRoutine(slot.name);
    if (routine != nullptr) slot.routine.store(routine, std::memory_order_release);
  }
  return reinterpret_cast<Routine>(routine);
}

template <typename Routine>
Routine Found(GlobalSlot &slot) {
  void *routine = slot.routine.load(std::memory_order_acquire);
  if (routine == nullptr) {
    // The loader has its own slot, so the first use of a global method can take two lookups: the
    // loader by name, then the method by declaration.
    const auto load = Found<LoadGlobalMethodRoutine>(loadGlobalMethod);
    if (load == nullptr) return nullptr;
    routine = load("", slot.declaration);
    if (routine != nullptr) slot.routine.store(routine, std::memory_order_release);
  }
  return reinterpret_cast<Routine>(routine);
}

}  // namespace

// Emptying the slots matters because Found does not look up a filled one again, so addresses from
// an earlier resolver would stay in use. A null resolver is accepted and makes later lookups give
// null.
void KeepResolver(HostResolver resolver) {
  resolverSlot.store(resolver, std::memory_order_release);
  for (Slot *slot : kStartupSlots) slot->routine.store(nullptr);
  for (Slot *slot : kOnUseSlots) slot->routine.store(nullptr);
  for (GlobalSlot *slot : kGlobalSlots) slot->routine.store(nullptr);
}

void *LookUpHostRoutine(const char *name) {
  const HostResolver resolver = resolverSlot.load(std::memory_order_acquire);
  return resolver == nullptr ? nullptr : resolver(name);
}

bool ResolveStartupEntries() {
  bool complete = true;
  for (Slot *slot : kStartupSlots) {
    // Looked up even after an earlier miss, so every startup slot is refreshed and one missing
    // routine does not leave the others empty.
    void *routine = LookUpHostRoutine(slot->name);
    slot->routine.store(routine, std::memory_order_release);
    complete = complete && routine != nullptr;
  }
  return complete;
}

HostString BuildString(const char *bytes, std::int32_t length) {
  return Kept<BuildStringRoutine>(buildString)(bytes, length);
}
void UnlockString(HostString s) { Kept<UnlockStringRoutine>(unlockString)(s); }
void LockObject(void *object) { Kept<ObjectRoutine>(lockObject)(object); }
void UnlockObject(void *object) { Kept<ObjectRoutine>(unlockObject)(object); }
HostString AddStrings(HostString first, HostString second) {
  return Kept<AddStringsRoutine>(addStrings)(first, second);
}
HostString PathFromFolderItem(void *folderItem) { return Kept<PathRoutine>(pathFromFolderItem)(folderItem); }
HostString ConvertString(HostString s, std::uint32_t encoding) {
  return Kept<ConvertRoutine>(convertString)(s, encoding);
}

double HostVersion() {
  const auto routine = Found<VersionRoutine>(hostVersion);
  // 0.0 stands for a host that does not offer the routine.
  return routine == nullptr ? 0.0 : routine();
}

bool GetPropertyString(void *object, const char *property, HostString *out) {
  const auto routine = Found<GetPropertyRoutine>(getPropertyString);
  // Without the routine the result is false and `out` is left as the caller set it.
  return routine != nullptr && routine(object, property, out) != 0;
}

std::optional<bool> FileExists(void *folderItem) {
  const auto routine = Found<FileExistsRoutine>(fileExists);
  // No value means the question could not be asked, which a plain false would confuse with a
  // missing file.
  if (routine == nullptr) return std::nullopt;
  return routine(folderItem, 0) != 0;
}

StreamWriteRoutine StreamWriteRoutineOf(void *object) {
  const auto routine = Found<InterfaceRoutine>(interfaceRoutine);
  if (routine == nullptr) return nullptr;
  // The answer belongs to this object, so it is asked for on each call and not kept in a slot;
  // only the routine that gives it is.
  return reinterpret_cast<StreamWriteRoutine>(routine(object, "IBinaryStreamWriter", "Write"));
}

// These four can give null, at any call until the method has loaded, so callers test the result
// before using it.
FormatRoutine GlobalFormat() { return Found<FormatRoutine>(formatMethod); }
HexRoutine GlobalHex() { return Found<HexRoutine>(hexMethod); }
RightRoutine GlobalRight() { return Found<RightRoutine>(rightMethod); }
LowercaseRoutine GlobalLowercase() { return Found<LowercaseRoutine>(lowercaseMethod); }

}  // namespace yenc
