/*
 * Forwards calls to an emulated encoder object through the class's registered records. The
 * constructor checks the class first and then makes the instance. The Boolean methods all pass
 * through CallBoolean, while EndMultiPart, which has no result to check, calls the instance
 * directly.
 */
#include "emulated_host/yenc_encoder_object.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "contract/yenc_encoder.h"
#include "emulated_host/class_methods.h"

namespace emulated_host {

namespace {

constexpr const char *kIntegerProperties[] = {"LineLength", "LastError"};

// Returns its argument so that the check can sit in the constructor's initialiser list, where it
// finishes before NewInstance runs. A property of another type is refused just like a missing one.
const RegisteredClass &Checked(const RegisteredClass &yencClass) {
  RequireMethods(yencClass, yenc::kMethodDeclarations);
  for (const char *name : kIntegerProperties) {
    const PropertyRecord *property = yencClass.FindProperty(name);
    if (property == nullptr || property->type != "Integer") {
      throw std::invalid_argument("class " + yencClass.Name() + " has no Integer property " + name);
    }
  }
  return yencClass;
}

}  // namespace

YEncEncoderObject::YEncEncoderObject(Host &host, const RegisteredClass &yencClass)
    : host_(host), instance_(host.NewInstance(Checked(yencClass))) {}

// Argument types are deduced from the wrappers' parameters, so changing a parameter's type there
// also changes the type the call passes on.
template <typename... Arguments>
bool YEncEncoderObject::CallBoolean(const char *declaration, Arguments... arguments) {
  return CallBooleanMethod(host_, *instance_, declaration, arguments...);
}

bool YEncEncoderObject::EncodeToFile(void *source, void *destination) {
  return CallBoolean(yenc::kEncodeToFile, source, destination);
}

bool YEncEncoderObject::EncodeToStream(void *source, void *stream) {
  return CallBoolean(yenc::kEncodeToStream, source, stream);
}

bool YEncEncoderObject::BeginMultiPart(void *source, std::int32_t partSize) {
  return CallBoolean(yenc::kBeginMultiPart, source, partSize);
}

// Call takes the bare method name, so the declaration goes through MethodName first.
void YEncEncoderObject::EndMultiPart() { instance_->Call<void>(yenc::MethodName(yenc::kEndMultiPart)); }

bool YEncEncoderObject::EncodePartToFile(void *destination) {
  return CallBoolean(yenc::kEncodePartToFile, destination);
}

bool YEncEncoderObject::EncodePartToStream(void *stream) { return CallBoolean(yenc::kEncodePartToStream, stream); }

bool YEncEncoderObject::PartsDone() { return CallBoolean(yenc::kPartsDone); }

bool YEncEncoderObject::SeekPart(std::int32_t number) { return CallBoolean(yenc::kSeekPart, number); }

}  // namespace emulated_host
