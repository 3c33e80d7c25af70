#include "emulated_host/yenc_encoder_object.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "contract/yenc_encoder.h"

namespace emulated_host {

namespace {

constexpr const char *kIntegerProperties[] = {"LineLength", "LastError"};

const RegisteredClass &Checked(const RegisteredClass &yencClass) {
  // The signatures this wrapper calls with follow from these exact declarations.
  for (const char *declaration : yenc::kMethodDeclarations) {
    const std::string_view name = yenc::MethodName(declaration);
    const MethodRecord *method = yencClass.FindMethod(name);
    if (method == nullptr) {
      throw std::invalid_argument("class " + yencClass.Name() + " has no method " + std::string(name));
    }
    if (method->declaration != declaration) {
      throw std::invalid_argument("class " + yencClass.Name() + " declares \"" + method->declaration +
                                  "\" where \"" + declaration + "\" is expected");
    }
  }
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

template <typename... Arguments>
bool YEncEncoderObject::CallBoolean(const char *declaration, Arguments... arguments) {
  const std::string_view name = yenc::MethodName(declaration);
  const auto result = instance_->Call<std::uint8_t>(name, arguments...);
  if (result > 1) {
    host_.AddProblem(std::string(name) + " returned " + std::to_string(result) + ", which is no Boolean (0 or 1)");
  }
  return result != 0;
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

void YEncEncoderObject::EndMultiPart() { instance_->Call<void>(yenc::MethodName(yenc::kEndMultiPart)); }

bool YEncEncoderObject::EncodePartToFile(void *destination) {
  return CallBoolean(yenc::kEncodePartToFile, destination);
}

bool YEncEncoderObject::EncodePartToStream(void *stream) { return CallBoolean(yenc::kEncodePartToStream, stream); }

bool YEncEncoderObject::PartsDone() { return CallBoolean(yenc::kPartsDone); }

bool YEncEncoderObject::SeekPart(std::int32_t number) { return CallBoolean(yenc::kSeekPart, number); }

}  // namespace emulated_host
