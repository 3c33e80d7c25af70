/*
 * Drives a decoder object through the records of its registered class. The constructor first holds
 * the class against the contract's methods and properties, then makes the instance that later
 * calls use. Methods with a Boolean result share CallBoolean, which takes the contract's
 * declaration, and Boolean properties are read through one checking helper. DeclaredName differs
 * in that it receives a string it must release.
 */
#include "emulated_host/yenc_decoder_object.h"

#include <stdexcept>
#include <string_view>

#include "contract/yenc_decoder.h"
#include "emulated_host/class_methods.h"

namespace emulated_host {

namespace {

// Returns its own argument so that it can run inside the initializer list, ahead of NewInstance; a
// mismatch throws before an instance exists.
const RegisteredClass &Checked(const RegisteredClass &decoderClass) {
  RequireMethods(decoderClass, yenc::kDecoderMethodDeclarations);
  for (const yenc::DecoderProperty &expected : yenc::kDecoderProperties) {
    const PropertyRecord *property = decoderClass.FindProperty(expected.name);
    if (property == nullptr || property->type != expected.type) {
      throw std::invalid_argument("class " + decoderClass.Name() + " has no " + expected.type + " property " +
                                  expected.name);
    }
    // Access must match both ways: a writable property that the contract wants read-only is
    // refused just like the reverse.
    if ((property->writeRoutine != kNoAccess) != expected.writable) {
      throw std::invalid_argument("class " + decoderClass.Name() + ": property " + expected.name + " is " +
                                  (expected.writable ? "read-only" : "writable") + ", against the contract");
    }
  }
  return decoderClass;
}

}  // namespace

YEncDecoderObject::YEncDecoderObject(Host &host, const RegisteredClass &decoderClass)
    : host_(host), instance_(host.NewInstance(Checked(decoderClass))) {}

template <typename... Arguments>
bool YEncDecoderObject::CallBoolean(const char *declaration, Arguments... arguments) {
  return CallBooleanMethod(host_, *instance_, declaration, arguments...);
}

bool YEncDecoderObject::Boolean(const char *name) const {
  // Read as a byte, since a bool may hold only 0 or 1. A value of 2 is reported and then counts as
  // true.
  const std::uint8_t value = instance_->GetBooleanByte(name);
  if (value > 1) {
    host_.AddProblem(std::string("property ") + name + " holds " + std::to_string(value) +
                     ", which is no Boolean (0 or 1)");
  }
  return value != 0;
}

bool YEncDecoderObject::DecodeToFile(void *source, void *destination) {
  return CallBoolean(yenc::kDecodeToFile, source, destination);
}

bool YEncDecoderObject::VerifyFile(void *source) { return CallBoolean(yenc::kVerifyFile, source); }

bool YEncDecoderObject::BeginJoin(void *destination) { return CallBoolean(yenc::kBeginJoin, destination); }

bool YEncDecoderObject::BeginVerifyJoin() { return CallBoolean(yenc::kBeginVerifyJoin); }

bool YEncDecoderObject::JoinPart(void *source) { return CallBoolean(yenc::kJoinPart, source); }

bool YEncDecoderObject::JoinComplete() { return CallBoolean(yenc::kJoinComplete); }

bool YEncDecoderObject::EndJoin() { return CallBoolean(yenc::kEndJoin); }

std::string YEncDecoderObject::DeclaredName() {
  const auto name = instance_->Call<HostString>(yenc::MethodName(yenc::kDeclaredName));
  // Null is a problem here, unlike an empty string, which is read and released as usual.
  if (name == nullptr) {
    host_.AddProblem("DeclaredName returned no string");
    return {};
  }
  // The text is copied before the release, since reading afterwards would be reported and give an
  // empty text. Without the release the string would appear among the table's leftovers.
  std::string text = host_.Strings().Read(name, "DeclaredName").text;
  host_.Strings().Release(name, "DeclaredName");
  return text;
}

}  // namespace emulated_host
