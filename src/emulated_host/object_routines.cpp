// The object routines: references, FolderItem paths, names and existence,
// and the IBinaryStreamWriter interface.
#include <cstring>
#include <memory>
#include <string>

#include "emulated_host/current_host.h"
#include "emulated_host/served_routines.h"

namespace emulated_host::routines {

namespace {

// Looks the object up on behalf of `routine` and narrows it to Kind. Null has two meanings: no
// live object, which the look-up reports unless the address was null, or a live object of another
// kind, which is not reported here.
template <typename Kind>
Kind *Found(Host &host, void *object, const char *routine) {
  return dynamic_cast<Kind *>(host.Objects().Find(object, routine));
}

// Null is shown bare and a real text in quotes, so the text "null" cannot be mistaken for a null
// pointer in the trace.
std::string Text(const char *text) { return text == nullptr ? "null" : "\"" + std::string(text) + "\""; }

}  // namespace

void REALLockObject(void *object) {
  Host &host = CurrentHost("REALLockObject");
  host.Calls().Trace([&] { return "REALLockObject(" + host.Objects().Label(object) + ")"; });
  host.Objects().Lock(object, "REALLockObject");
}

void REALUnlockObject(void *object) {
  Host &host = CurrentHost("REALUnlockObject");
  host.Calls().Trace([&] { return "REALUnlockObject(" + host.Objects().Label(object) + ")"; });
  // An object whose last reference this was goes here, outside the table's lock.
  host.Objects().Unlock(object, "REALUnlockObject");
}

HostString REALpathFromFolderItem(void *folderItem) {
  Host &host = CurrentHost("REALpathFromFolderItem");
  host.Calls().Trace([&] { return "REALpathFromFolderItem(" + host.Objects().Label(folderItem) + ")"; });
  const FolderItem *item = Found<FolderItem>(host, folderItem, "REALpathFromFolderItem");
  // An object that is no FolderItem and an item set to have no path both give null, so the caller
  // cannot tell them apart by the result.
  if (item == nullptr || item->Answer() == PathAnswer::kNoPath) return nullptr;
  return host.Strings().Make(item->PathBytes(), item->Answer() == PathAnswer::kNoUtf16);
}

std::uint8_t REALGetPropValueString(void *object, const char *property, HostString *out) {
  Host &host = CurrentHost("REALGetPropValueString");
  host.Calls().Trace(
      [&] { return "REALGetPropValueString(" + host.Objects().Label(object) + "," + Text(property) + ")"; });
  // Tested before the object is fetched, so the missing slot is reported whatever the object is,
  // and nothing is written through a null pointer.
  if (out == nullptr) {
    host.AddProblem("REALGetPropValueString was given no slot for the string");
    return 0;
  }
  const FolderItem *item = Found<FolderItem>(host, object, "REALGetPropValueString");
  // Of all properties only a FolderItem's "Name", in exactly this case, is served. Any other
  // request returns 0 with `*out` untouched, so the caller must test the result before it uses the
  // slot.
  if (item == nullptr || property == nullptr || std::strcmp(property, "Name") != 0) return 0;
  *out = host.Strings().Make(item->Name());
  return 1;
}

std::uint8_t fileExistsGetter(void *folderItem, std::int32_t zero) {
  Host &host = CurrentHost("fileExistsGetter");
  host.Calls().Trace([&] { return "fileExistsGetter(" + host.Objects().Label(folderItem) + ")"; });
  // A wrong argument is only noted as a problem; the answer below is worked out as usual.
  if (zero != 0) host.AddProblem("fileExistsGetter was called with " + std::to_string(zero) + " instead of 0");
  const FolderItem *item = Found<FolderItem>(host, folderItem, "fileExistsGetter");
  return item != nullptr && item->Exists() ? 1 : 0;
}

void *GetInterfaceRoutine(void *object, const char *interfaceName, const char *routineName) {
  Host &host = CurrentHost("GetInterfaceRoutine");
  host.Calls().Trace([&] {
    return "GetInterfaceRoutine(" + host.Objects().Label(object) + "," + Text(interfaceName) + "," + Text(routineName) +
           ")";
  });
  // The object is looked up first, so an unknown or gone one is reported even when the names would
  // be refused anyway. The null tests must stay ahead of strcmp, which may not be given a null
  // pointer.
  if (Found<StreamWriter>(host, object, "GetInterfaceRoutine") == nullptr || interfaceName == nullptr ||
      routineName == nullptr || std::strcmp(interfaceName, "IBinaryStreamWriter") != 0 ||
      std::strcmp(routineName, "Write") != 0) {
    return nullptr;
  }
  // Every stream gets this same routine; which writer is meant is settled at each call by the
  // first argument of StreamWrite.
  return reinterpret_cast<void *>(&StreamWrite);
}

void StreamWrite(void *stream, HostString data) {
  Host &host = CurrentHost("Write");
  host.Calls().Trace(
      [&] { return "Write(" + host.Objects().Label(stream) + "," + host.Strings().Describe(data) + ")"; });
  // Found is not used here, because its null would hide whether the look-up failed or the object
  // is of another kind, and the two are reported differently below.
  HostObject *object = host.Objects().Find(stream, "Write");
  auto *writer = dynamic_cast<StreamWriter *>(object);
  if (writer == nullptr) {
    // An unknown or gone object is reported by the look-up itself.
    if (object != nullptr || stream == nullptr) {
      // A null stream needs this report as well, since Find returns null for it without adding a
      // problem.
      host.AddProblem("Write of IBinaryStreamWriter was called on " + host.Objects().Label(stream) +
                      ", which is no stream writer");
    }
    return;
  }
  // Handed on where it lies: a chunk is copied once, by whoever keeps it.
  const StringTable::Borrowed chunk = host.Strings().Borrow(data, "Write");
  // `chunk` stays in scope until this call has returned, so the borrow covers the whole time the
  // writer reads the text.
  writer->Write(chunk.text);
}

}  // namespace emulated_host::routines
