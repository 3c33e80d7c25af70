#include "plugin/plugin_entry.h"

#include <atomic>

#include "host/file_access.h"
#include "plugin/class_records.h"

namespace yenc {

namespace {

constexpr double kFirstSupportedHost = 5.5;
constexpr double kFirstFourWordMethodHost = 5.9;

std::intptr_t shortMethodTable[kMethodCount * kShortMethodRecordWords];

std::atomic<bool> entered{false};

}  // namespace

bool ResolveHostEntries() {
  DecideWideOpen();
  return ResolveStartupEntries();
}

std::intptr_t *NarrowMethodTable(std::size_t count, const std::intptr_t *table) {
  for (std::size_t record = 0; record < count && record < kMethodCount; ++record) {
    for (std::size_t word = 0; word < kShortMethodRecordWords; ++word) {
      shortMethodTable[record * kShortMethodRecordWords + word] = table[record * kMethodRecordWords + word];
    }
  }
  return shortMethodTable;
}

void RegisterEncoderClass() {
  const auto registerClass = reinterpret_cast<PluginRegisterClassRoutine>(LookUpHostRoutine("PluginRegisterClass"));
  if (HostVersion() < kFirstFourWordMethodHost) {
    EncoderClassDefinition[kMethodTableWord] = reinterpret_cast<std::intptr_t>(NarrowMethodTable(
        static_cast<std::size_t>(EncoderClassDefinition[kMethodCountWord]),
        reinterpret_cast<const std::intptr_t *>(EncoderClassDefinition[kMethodTableWord])));
  }
  if (registerClass != nullptr) registerClass(EncoderClassDefinition);
}

}  // namespace yenc

// The host calls this once per load. A second call finds the library set up
// and does nothing: registering twice, or narrowing a narrowed table, is unsound.
YENC_PLUGIN_EXPORT void REALPluginMain(yenc::HostResolver resolver) {
  using namespace yenc;
  if (entered.exchange(true)) return;
  KeepResolver(resolver);
  using RegisterPluginVersionRoutine = void (*)(std::int32_t version);
  const auto registerVersion = reinterpret_cast<RegisterPluginVersionRoutine>(LookUpHostRoutine("RegisterPluginVersion"));
  if (registerVersion != nullptr) registerVersion(static_cast<std::int32_t>(kPluginInterfaceVersion));
  if (HostVersion() < kFirstSupportedHost) return;
  // Without every start-up entry no object could work; the class stays unregistered.
  if (!ResolveHostEntries()) return;
  RegisterEncoderClass();
}
