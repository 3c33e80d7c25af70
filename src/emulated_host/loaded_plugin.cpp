/*
 * Runs a plugin's REALPluginMain, taken from a library it loads or handed in directly, and keeps
 * the list of classes that were registered meanwhile. Both constructors end in Enter, which fills
 * that list; the look-ups then search it alone, so classes of other plugins on the same host are
 * not found here. The destructor withdraws the same classes from the host.
 */
#include "emulated_host/loaded_plugin.h"

#include <stdexcept>
#include <string>

namespace emulated_host {

LoadedPlugin::LoadedPlugin(Host &host, const std::filesystem::path &library, PluginCopy copy) : host_(host) {
  if (!std::filesystem::is_regular_file(library)) {
    throw std::runtime_error("no plugin library at " + library.string());
  }
  if (copy == PluginCopy::kFreshCopy) copy_.emplace(library);
  loadedFrom_ = copy_.has_value() ? copy_->Path() : library;
  library_ = std::make_unique<SharedLibrary>(loadedFrom_);
  const AnyRoutine main = library_->Routine("REALPluginMain");
  if (main == nullptr) throw std::runtime_error("the library " + library.string() + " does not export REALPluginMain");
  Enter(reinterpret_cast<PluginMain>(main));
}

LoadedPlugin::LoadedPlugin(Host &host, PluginMain main) : host_(host) { Enter(main); }

void LoadedPlugin::Enter(PluginMain main) {
  // Taken before the call, so that the classes already there are left out: with 2 registered
  // earlier, this plugin's begin at the third.
  const std::size_t before = host_.Classes().Count();
  main(&Resolve);
  classes_ = host_.Classes().Since(before);
}

LoadedPlugin::~LoadedPlugin() {
  for (const RegisteredClass *registered : classes_) host_.Classes().Withdraw(registered);
  // Unloading comes after the withdrawals, because a registered class keeps a pointer to the
  // definition the plugin passed in. The temporary copy goes later still: copy_ is declared before
  // library_ and so is destroyed after it.
  library_.reset();
}

const RegisteredClass *LoadedPlugin::FindClass(std::string_view name) const {
  for (const RegisteredClass *registered : classes_) {
    if (registered->Name() == name) return registered;
  }
  return nullptr;
}

const RegisteredClass &LoadedPlugin::Class(std::string_view name) const {
  const RegisteredClass *registered = FindClass(name);
  if (registered == nullptr) throw std::runtime_error("the plugin registered no class " + std::string(name));
  return *registered;
}

std::filesystem::path LoadedPlugin::LoadedFrom() const { return loadedFrom_; }

}  // namespace emulated_host
