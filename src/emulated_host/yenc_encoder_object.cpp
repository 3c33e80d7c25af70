#include "emulated_host/yenc_encoder_object.h"

#include <stdexcept>
#include <string>

namespace emulated_host {

namespace {

struct Declared {
  const char *name;
  const char *declaration;
};

// The signatures this wrapper calls with follow from these exact declarations.
constexpr Declared kMethods[] = {
    {"EncodeToFile", "EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean"},
    {"EncodeToStream", "EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean"},
    {"BeginMultiPart", "BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean"},
    {"EndMultiPart", "EndMultiPart()"},
    {"EncodePartToFile", "EncodePartToFile(destination as FolderItem) as Boolean"},
    {"EncodePartToStream", "EncodePartToStream(destination as IBinaryStreamWriter) as Boolean"},
    {"PartsDone", "PartsDone() as Boolean"},
};

constexpr const char *kIntegerProperties[] = {"LineLength", "LastError"};

const RegisteredClass &Checked(const RegisteredClass &yencClass) {
  for (const Declared &expected : kMethods) {
    const MethodRecord *method = yencClass.FindMethod(expected.name);
    if (method == nullptr) {
      throw std::invalid_argument("class " + yencClass.Name() + " has no method " + expected.name);
    }
    if (method->declaration != expected.declaration) {
      throw std::invalid_argument("class " + yencClass.Name() + " declares \"" + method->declaration +
                                  "\" where \"" + expected.declaration + "\" is expected");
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

bool YEncEncoderObject::Boolean(std::uint8_t result, const char *method) {
  if (result > 1) {
    host_.AddProblem(std::string(method) + " returned " + std::to_string(result) + ", which is no Boolean (0 or 1)");
  }
  return result != 0;
}

bool YEncEncoderObject::EncodeToFile(void *source, void *destination) {
  return Boolean(instance_->Call<std::uint8_t>("EncodeToFile", source, destination), "EncodeToFile");
}

bool YEncEncoderObject::EncodeToStream(void *source, void *stream) {
  return Boolean(instance_->Call<std::uint8_t>("EncodeToStream", source, stream), "EncodeToStream");
}

bool YEncEncoderObject::BeginMultiPart(void *source, std::int32_t partSize) {
  return Boolean(instance_->Call<std::uint8_t>("BeginMultiPart", source, partSize), "BeginMultiPart");
}

void YEncEncoderObject::EndMultiPart() { instance_->Call<void>("EndMultiPart"); }

bool YEncEncoderObject::EncodePartToFile(void *destination) {
  return Boolean(instance_->Call<std::uint8_t>("EncodePartToFile", destination), "EncodePartToFile");
}

bool YEncEncoderObject::EncodePartToStream(void *stream) {
  return Boolean(instance_->Call<std::uint8_t>("EncodePartToStream", stream), "EncodePartToStream");
}

bool YEncEncoderObject::PartsDone() { return Boolean(instance_->Call<std::uint8_t>("PartsDone"), "PartsDone"); }

}  // namespace emulated_host
