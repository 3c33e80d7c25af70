// The resolver handed to REALPluginMain: an entry-point name in, the host
// routine of that name out, or null when the host has none or withholds it.
// Every name asked is logged, in order, in the current Host.
#pragma once

namespace emulated_host {

void *Resolve(const char *name);

using Resolver = void *(*)(const char *name);

}  // namespace emulated_host
