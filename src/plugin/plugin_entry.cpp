#include "plugin/plugin_entry.h"

#include <atomic>
#include <cstring>

#include "host/file_access.h"
#include "plugin/class_records.h"

namespace yenc {

namespace {

constexpr double kFirstSupportedHost = 5.5;
constexpr double kFirstFourWordMethodHost = 5.9;

std::intptr_t shortEncoderMethods[kMethodCount * kShortMethodRecordWords];
std::intptr_t shortDecoderMethods[kDecoderMethodCount * kShortMethodRecordWords];

// Every class the plugin registers, in order, with room for its methods in
// the narrow form.
struct PluginClass {
  ClassDefinition &definition;
  std::intptr_t *shortMethods;
};

const PluginClass kPluginClasses[] = {
    {EncoderClassDefinition, shortEncoderMethods},
    {DecoderClassDefinition, shortDecoderMethods},
};

std::atomic<bool> entered{false};

}  // namespace

bool ResolveHostEntries() {
  DecideWideOpen();
  return ResolveStartupEntries();
}

std::intptr_t *NarrowMethodTable(std::size_t count, const void *table, std::intptr_t *narrowed) {
  const auto *records = static_cast<const unsigned char *>(table);
  for (std::size_t record = 0; record < count; ++record) {
    std::memcpy(&narrowed[record * kShortMethodRecordWords], records + record * kMethodRecordWords * sizeof(Word),
                kShortMethodRecordWords * sizeof(Word));
  }
  return narrowed;
}

void RegisterClasses() {
  const auto registerClass = reinterpret_cast<PluginRegisterClassRoutine>(LookUpHostRoutine("PluginRegisterClass"));
  const bool narrow = HostVersion() < kFirstFourWordMethodHost;
  for (const PluginClass &plugged : kPluginClasses) {
    ClassDefinition &definition = plugged.definition;
    if (narrow) {
      definition.methods =
          NarrowMethodTable(static_cast<std::size_t>(definition.methodCount), definition.methods, plugged.shortMethods);
    }
    if (registerClass != nullptr) registerClass(reinterpret_cast<std::intptr_t *>(&definition));
  }
}

}  // namespace yenc

// The host calls this once per load. A second call finds the library set up
// and does nothing: registering twice, or narrowing a narrowed table, is unsound.
YENC_PLUGIN_EXPORT void REALPluginMain(yenc::HostResolver resolver) {
  using namespace yenc;
  if (entered.exchange(true)) return;
  KeepResolver(resolver);
  using RegisterPluginVersionRoutine = void (*)(std::int32_t version);
  const auto registerVersion =
      reinterpret_cast<RegisterPluginVersionRoutine>(LookUpHostRoutine("RegisterPluginVersion"));
  if (registerVersion != nullptr) registerVersion(kPluginInterfaceVersion);
  if (HostVersion() < kFirstSupportedHost) return;
  // Without every start-up entry no object could work; the class stays unregistered.
  if (!ResolveHostEntries()) return;
  RegisterClasses();
}
