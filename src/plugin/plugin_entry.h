// The library's start-up: the one export REALPluginMain, the host look-ups
// and the registration of YEncEncoder.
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

void RegisterEncoderClass();

// The table of `count` method records in the three-word form of hosts below
// 5.9. Static storage: it cannot fail, and it is never freed.
std::intptr_t *NarrowMethodTable(std::size_t count, const void *table);

}  // namespace yenc
