// A plugin loaded as the IDE loads it: the library is loaded (by default from
// a fresh temporary copy), its only export REALPluginMain is called with the
// resolver, and the classes it registers become available. A REALPluginMain
// linked into the program can be handed in instead, for tests that reach the
// plugin through its own seams.
//
// Every object of the plugin's classes must go before the LoadedPlugin: its
// classes are withdrawn and its library unloaded then.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "emulated_host/host.h"
#include "emulated_host/resolver.h"
#include "emulated_host/shared_library.h"
#include "emulated_host/temporary_copy.h"

namespace emulated_host {

using PluginMain = void (*)(Resolver resolver);

// kInPlace loads the file itself: loading one path twice gives the same
// library, whose REALPluginMain then finds itself already entered.
enum class PluginCopy { kFreshCopy, kInPlace };

class LoadedPlugin {
 public:
  // std::runtime_error, in words, when the file cannot be copied or loaded or
  // does not export REALPluginMain.
  LoadedPlugin(Host &host, const std::filesystem::path &library, PluginCopy copy = PluginCopy::kFreshCopy);
  LoadedPlugin(Host &host, PluginMain main);
  LoadedPlugin(const LoadedPlugin &) = delete;
  LoadedPlugin &operator=(const LoadedPlugin &) = delete;
  ~LoadedPlugin();

  // The classes registered while REALPluginMain ran, in order.
  const std::vector<const RegisteredClass *> &Classes() const { return classes_; }
  // Null when the plugin registered no class of that name.
  const RegisteredClass *FindClass(std::string_view name) const;
  // std::runtime_error when the plugin registered no class of that name.
  const RegisteredClass &Class(std::string_view name) const;

  // The file loaded: the temporary copy, or the library itself; empty for a REALPluginMain handed in.
  std::filesystem::path LoadedFrom() const;

 private:
  void Enter(PluginMain main);

  Host &host_;
  std::optional<TemporaryCopy> copy_;
  std::unique_ptr<SharedLibrary> library_;
  std::filesystem::path loadedFrom_;
  std::vector<const RegisteredClass *> classes_;
};

}  // namespace emulated_host
