/*
 * Keeps a record for each accepted class definition in order of registration, and the announced
 * plugin versions beside them. Register builds and checks the record, Find and Since hand out
 * pointers to it, and Withdraw only marks it. Records are never erased, and each is held by its
 * own unique_ptr, so those pointers stay good while the list grows and for as long as the registry
 * lives.
 */
#include "emulated_host/class_registry.h"

#include <stdexcept>

namespace emulated_host {

ClassRegistry::ClassRegistry(ProblemLog &problems, double hostVersion, std::intptr_t dataOffset)
    : problems_(problems),
      methodRecordWords_(hostVersion < kFirstFourWordMethodHost ? kShortMethodRecordWords : kMethodRecordWords),
      dataOffset_(dataOffset) {}

void ClassRegistry::Register(std::intptr_t *definition) {
  std::unique_ptr<RegisteredClass> registered;
  try {
    // Built before the lock is taken. A definition that the record's constructor refuses becomes a
    // logged problem instead of an exception passing into the plugin's call.
    registered = std::make_unique<RegisteredClass>(definition, methodRecordWords_, dataOffset_);
  } catch (const std::invalid_argument &error) {
    problems_.Add(std::string("PluginRegisterClass refused ") + error.what());
    return;
  }
  const std::lock_guard lock(mutex_);
  for (const Registration &earlier : registrations_) {
    // Compared by the definition's address, not by name, so two definitions may share a name. A
    // withdrawn entry does not count, which lets a library loaded again at the same address
    // register again.
    if (earlier.registered->Definition() == definition && !earlier.withdrawn) {
      problems_.Add("PluginRegisterClass: class " + registered->Name() + " was registered twice");
      return;
    }
  }
  // Index 4 is word 5 counted from one. It is written only here, after both checks, so a refused
  // or repeated definition is left as it was.
  definition[4] = dataOffset_;
  registrations_.push_back(Registration{std::move(registered), false});
}

void ClassRegistry::RecordPluginVersion(std::int32_t version) {
  const std::lock_guard lock(mutex_);
  pluginVersions_.push_back(version);
}

std::vector<std::int32_t> ClassRegistry::PluginVersions() const {
  const std::lock_guard lock(mutex_);
  return pluginVersions_;
}

std::size_t ClassRegistry::Count() const {
  const std::lock_guard lock(mutex_);
  return registrations_.size();
}

std::vector<const RegisteredClass *> ClassRegistry::Since(std::size_t index) const {
  const std::lock_guard lock(mutex_);
  std::vector<const RegisteredClass *> classes;
  // A caller that notes Count() first and passes it here later gets just the classes registered in
  // between; an index at or past the end gives an empty list.
  for (std::size_t i = index; i < registrations_.size(); ++i) classes.push_back(registrations_[i].registered.get());
  return classes;
}

const RegisteredClass *ClassRegistry::Find(std::string_view name) const {
  const std::lock_guard lock(mutex_);
  // Searched from the back, so that the newest class wins when several share a name.
  for (auto at = registrations_.rbegin(); at != registrations_.rend(); ++at) {
    if (!at->withdrawn && at->registered->Name() == name) return at->registered.get();
  }
  return nullptr;
}

void ClassRegistry::Withdraw(const RegisteredClass *withdrawn) {
  const std::lock_guard lock(mutex_);
  for (Registration &registration : registrations_) {
    if (registration.registered.get() == withdrawn) registration.withdrawn = true;
  }
}

}  // namespace emulated_host
