/*
 * Checks a class against a list of declarations and throws at the first that is missing or
 * differs.
 */
#include "emulated_host/class_methods.h"

#include <stdexcept>

namespace emulated_host {

void RequireMethods(const RegisteredClass &registered, std::span<const char *const> declarations) {
  for (const char *declaration : declarations) {
    const std::string_view name = yenc::MethodName(declaration);
    const MethodRecord *method = registered.FindMethod(name);
    if (method == nullptr) {
      throw std::invalid_argument("class " + registered.Name() + " has no method " + std::string(name));
    }
    // A matching name is not enough: the proxies call through a signature taken from the
    // declaration, so a differing parameter list would pass the arguments wrongly.
    if (method->declaration != declaration) {
      throw std::invalid_argument("class " + registered.Name() + " declares \"" + method->declaration + "\" where \"" +
                                  declaration + "\" is expected");
    }
  }
}

}  // namespace emulated_host
