// What the proxies of the plugin's classes share: the check that a class
// declares the methods they call, and the call of a Boolean method.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "contract/yenc_encoder.h"
#include "emulated_host/host.h"

namespace emulated_host {

// std::invalid_argument, in words, unless the class has every method with
// exactly its declaration: the signatures the proxies call with follow from them.
void RequireMethods(const RegisteredClass &registered, std::span<const char *const> declarations);

// Calls the method of that declaration; a result other than 0 or 1 is recorded as a problem of the host.
template <typename... Arguments>
bool CallBooleanMethod(Host &host, const Instance &instance, const char *declaration, Arguments... arguments) {
  const std::string_view name = yenc::MethodName(declaration);
  const auto result = instance.Call<std::uint8_t>(name, arguments...);
  if (result > 1) {
    host.AddProblem(std::string(name) + " returned " + std::to_string(result) + ", which is no Boolean (0 or 1)");
  }
  return result != 0;
}

}  // namespace emulated_host
