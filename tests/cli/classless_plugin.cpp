// A plugin that loads and is entered like any other but registers no class:
// the program must say that the plugin offers no YEncEncoder.
#include <cstdint>

using HostResolver = void *(*)(const char *name);

extern "C" __attribute__((visibility("default"))) void REALPluginMain(HostResolver resolver) {
  using RegisterPluginVersion = void (*)(std::int32_t version);
  if (auto registerVersion = reinterpret_cast<RegisterPluginVersion>(resolver("RegisterPluginVersion"))) {
    registerVersion(8);
  }
}
