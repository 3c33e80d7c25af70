// The classes registered through PluginRegisterClass, and the plugin
// interface versions announced through RegisterPluginVersion.
//
// The host writes its data offset into word 5 of each definition it accepts
// and reads method records of the width that its version implies. A class
// is withdrawn when the library that registered it is unloaded; its record
// stays, so that nothing the host handed out dangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "emulated_host/problem_log.h"
#include "emulated_host/registered_class.h"

namespace emulated_host {

class ClassRegistry {
 public:
  ClassRegistry(ProblemLog &problems, double hostVersion, std::intptr_t dataOffset);

  void Register(std::intptr_t *definition);
  void RecordPluginVersion(std::int32_t version);
  std::vector<std::int32_t> PluginVersions() const;

  std::size_t Count() const;
  // The classes registered from the index-th on, withdrawn ones included.
  std::vector<const RegisteredClass *> Since(std::size_t index) const;
  // The latest class of that name not withdrawn; null when there is none.
  const RegisteredClass *Find(std::string_view name) const;
  void Withdraw(const RegisteredClass *withdrawn);

 private:
  struct Registration {
    std::unique_ptr<RegisteredClass> registered;
    bool withdrawn;
  };

  ProblemLog &problems_;
  const std::size_t methodRecordWords_;
  const std::intptr_t dataOffset_;
  mutable std::mutex mutex_;
  std::vector<Registration> registrations_;
  std::vector<std::int32_t> pluginVersions_;
};

}  // namespace emulated_host
