// The library's start-up: the one export REALPluginMain, the host look-ups
// and the registration of YEncEncoder and YEncDecoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/resolved_routines.h"

#if defined(_WIN32)
#define YENC_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define YENC_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

YENC_PLUGIN_EXPORT void REALPluginMain(yenc::HostResolver resolver);

namespace yenc {

// Decides the wide open, then looks up the start-up entries. Returns whether
// the host offers all of them.
bool ResolveHostEntries();

// Registers every class of the plugin, in the order of its list of classes.
void RegisterClasses();

// Copies `count` method records of `table` into `narrowed` in the three-word
// form of hosts below 5.9, and returns it. The plugin's narrowed tables are
// static storage: it cannot fail, and they are never freed.
std::intptr_t *NarrowMethodTable(std::size_t count, const void *table, std::intptr_t *narrowed);

}  // namespace yenc
