/*
 * Loads the plugin library and proves by trial that its classes can be used before the run relies
 * on them. A step that fails leaves a sentence in problem, so a caller reads problem before it
 * touches the class pointers. The decoder is looked for only when asked for and after the encoder
 * has passed.
 */
#include "cli/running/encoder_plugin.h"

#include <stdexcept>

#include "contract/yenc_decoder.h"
#include "contract/yenc_encoder.h"
#include "emulated_host/yenc_decoder_object.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

namespace {

void FindDecoder(emulated_host::Host &host, const std::string &path, EncoderPlugin &plugin) {
  plugin.decoderClass = plugin.library->FindClass(yenc::kDecoderClassName);
  if (plugin.decoderClass == nullptr) {
    plugin.problem = "the plugin " + path + " registers no YEncDecoder class";
    return;
  }
  try {
    // Making the object is the whole test: a class that cannot be used throws here.
    const emulated_host::YEncDecoderObject probe(host, *plugin.decoderClass);
  } catch (const std::exception &error) {
    plugin.problem = "the plugin " + path + " has a YEncDecoder class that cannot be used: " + error.what();
    plugin.decoderClass = nullptr;
  }
}

}  // namespace

EncoderPlugin LoadEncoderPlugin(emulated_host::Host &host, const std::string &path, bool withDecoder) {
  EncoderPlugin plugin;
  try {
    // The program loads the plugin once, so the file itself will do.
    plugin.library = std::make_unique<emulated_host::LoadedPlugin>(host, path, emulated_host::PluginCopy::kInPlace);
  } catch (const std::exception &error) {
    plugin.problem = std::string(error.what()) + " (name the plugin with --plugin PATH or YENC_PLUGIN)";
    return plugin;
  }
  plugin.yencClass = plugin.library->FindClass(yenc::kClassName);
  if (plugin.yencClass == nullptr) {
    plugin.problem = "the plugin " + path + " registers no YEncEncoder class";
    return plugin;
  }
  try {
    emulated_host::YEncEncoderObject probe(host, *plugin.yencClass);
    // Writing back the value just read changes nothing, so a refusal shows that the property
    // cannot be set at all.
    if (!probe.SetLineLength(probe.LineLength())) {
      plugin.problem = "the plugin " + path + " makes LineLength of YEncEncoder read-only";
    }
  } catch (const std::exception &error) {
    plugin.problem = "the plugin " + path + " has a YEncEncoder class that cannot be used: " + error.what();
  }
  if (!plugin.problem.empty()) {
    // Both kinds of failure above meet here; the library itself stays loaded in plugin.
    plugin.yencClass = nullptr;
    return plugin;
  }
  if (withDecoder) FindDecoder(host, path, plugin);
  return plugin;
}

}  // namespace yenc_cli
