// The runtime routines: versions, class registration and the loading of
// global methods.
#include <cstring>
#include <string>

#include "emulated_host/current_host.h"
#include "emulated_host/served_routines.h"

namespace emulated_host::routines {

namespace {

struct GlobalMethod {
  const char *declaration;
  void *routine;
};

// The whole declaration is the key, compared byte for byte, so parameter names, spaces and case
// all count: "Hex(v as Integer) as String" would find nothing.
const GlobalMethod kGlobalMethods[] = {
    {"Format(number as Double,format as String) as String", reinterpret_cast<void *>(&Format)},
    {"Hex(value as Integer) as String", reinterpret_cast<void *>(&Hex)},
    {"Right(str as String,count as Integer) as String", reinterpret_cast<void *>(&Right)},
    {"Lowercase(str as String) as String", reinterpret_cast<void *>(&Lowercase)},
};

}  // namespace

void RegisterPluginVersion(std::int32_t version) {
  Host &host = CurrentHost("RegisterPluginVersion");
  host.Calls().Trace([&] { return "RegisterPluginVersion(" + std::to_string(version) + ")"; });
  host.Classes().RecordPluginVersion(version);
}

double REALGetRBVersion() {
  Host &host = CurrentHost("REALGetRBVersion");
  host.Calls().Trace([] { return std::string("REALGetRBVersion()"); });
  return host.Options().version;
}

void PluginRegisterClass(std::intptr_t *classDefinition) {
  Host &host = CurrentHost("PluginRegisterClass");
  host.Calls().Trace([&] {
    // The trace reads the name word before Register is given the definition, so a null definition
    // and a null name both have to be handled here.
    const char *name = classDefinition == nullptr ? nullptr : reinterpret_cast<const char *>(classDefinition[1]);
    return "PluginRegisterClass(" + std::string(name == nullptr ? "null" : name) + ")";
  });
  host.Classes().Register(classDefinition);
}

void *REALLoadGlobalMethod(const char *module, const char *declaration) {
  Host &host = CurrentHost("REALLoadGlobalMethod");
  // A null declaration is replaced first, because a std::string may not be built from a null
  // pointer.
  const std::string asked = declaration == nullptr ? "" : declaration;
  // Logged before any test, so that refused and unknown requests are recorded as well.
  host.Calls().LogMethodLoad(asked);
  // A null module is refused just like a named one; its test must come first, as the next one
  // reads through the pointer.
  if (module == nullptr || *module != '\0' || host.Calls().IsWithheld(asked)) return nullptr;
  for (const GlobalMethod &method : kGlobalMethods) {
    if (asked == method.declaration) return method.routine;
  }
  return nullptr;
}

}  // namespace emulated_host::routines
