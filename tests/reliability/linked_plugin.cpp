/*
 * Runs the plugin's start-up against a Host and undoes it in order: the plugin goes first, while
 * its Host still lives, and the kept resolver last.
 */
#include "reliability/linked_plugin.h"

#include "host/resolved_routines.h"
#include "plugin/plugin_entry.h"

namespace yenc::test {

void StartLinkedPlugin(emulated_host::Resolver resolver) {
  KeepResolver(resolver);
  if (ResolveHostEntries()) RegisterClasses();
}

LinkedPluginHost::LinkedPluginHost(emulated_host::HostOptions options, emulated_host::PluginMain start)
    : host_(options) {
  plugin_.emplace(host_, start);
}

LinkedPluginHost::~LinkedPluginHost() {
  plugin_.reset();
  KeepResolver(nullptr);
}

}  // namespace yenc::test
