// Lists a class as the plugin registers it (YEncEncoder, or the one named),
// read from its records by the emulated host after loading the plugin as the
// IDE does:
//
//   class YEncEncoder
//   property LastError Integer read-only
//   property LineLength Integer read/write
//   method EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean
//   ...
//
// The class references are checked against these lists.
#include <cstdio>
#include <exception>

#include "contract/yenc_encoder.h"
#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "Usage: yenc_class_listing PLUGIN [CLASS]\n");
    return 2;
  }
  try {
    emulated_host::Host host;
    const emulated_host::LoadedPlugin plugin(host, argv[1]);
    const emulated_host::RegisteredClass &registered = plugin.Class(argc == 3 ? argv[2] : yenc::kClassName);
    std::printf("class %s\n", registered.Name().c_str());
    for (const emulated_host::PropertyRecord &property : registered.Properties()) {
      const bool readOnly = property.writeRoutine == emulated_host::kNoAccess;
      std::printf("property %s %s %s\n", property.name.c_str(), property.type.c_str(),
                  readOnly ? "read-only" : "read/write");
    }
    for (const emulated_host::MethodRecord &method : registered.Methods()) {
      std::printf("method %s\n", method.declaration.c_str());
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "yenc_class_listing: %s\n", error.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
