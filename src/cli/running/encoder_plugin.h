// The plugin, loaded as the IDE loads it, and its YEncEncoder class, checked
// once by making one object of it, with its YEncDecoder class when the run
// decodes; or, in words, why it cannot serve.
#pragma once

#include <memory>
#include <string>

#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"

namespace yenc_cli {

struct EncoderPlugin {
  std::unique_ptr<emulated_host::LoadedPlugin> library;
  const emulated_host::RegisteredClass *yencClass = nullptr;
  const emulated_host::RegisteredClass *decoderClass = nullptr;  // found only when asked for
  std::string problem;                                           // empty when the class can be used
};

EncoderPlugin LoadEncoderPlugin(emulated_host::Host &host, const std::string &path, bool withDecoder);

}  // namespace yenc_cli
