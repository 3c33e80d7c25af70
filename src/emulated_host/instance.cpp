#include "emulated_host/instance.h"

#include <cstring>
#include <new>

namespace emulated_host {

namespace {

constexpr std::align_val_t kObjectAlignment{16};

using ObjectRoutine = void (*)(void *object);

std::size_t ObjectSize(const RegisteredClass &registered) {
  return static_cast<std::size_t>(registered.DataOffset()) + registered.InstanceSize();
}

}  // namespace

Instance::Instance(const RegisteredClass &registered)
    : class_(registered), memory_(static_cast<unsigned char *>(::operator new(ObjectSize(registered), kObjectAlignment))) {
  std::memset(memory_, 0, ObjectSize(registered));
}

Instance::~Instance() {
  if (constructed_ && class_.Destructor() != 0) reinterpret_cast<ObjectRoutine>(class_.Destructor())(memory_);
  ::operator delete(memory_, kObjectAlignment);
}

void Instance::Construct() {
  constructed_ = true;
  if (class_.Constructor() != 0) reinterpret_cast<ObjectRoutine>(class_.Constructor())(memory_);
}

const MethodRecord &Instance::Method(std::string_view name) const {
  const MethodRecord *method = class_.FindMethod(name);
  if (method == nullptr) throw std::invalid_argument("class " + class_.Name() + " has no method " + std::string(name));
  return *method;
}

const PropertyRecord &Instance::IntegerProperty(std::string_view name) const {
  const PropertyRecord *property = class_.FindProperty(name);
  if (property == nullptr || property->type != "Integer") {
    throw std::invalid_argument("class " + class_.Name() + " has no Integer property " + std::string(name));
  }
  return *property;
}

unsigned char *Instance::ValueAt(const PropertyRecord &property) const {
  return memory_ + class_.DataOffset() + property.offset;
}

std::int32_t Instance::Get(std::string_view name) const {
  const PropertyRecord &property = IntegerProperty(name);
  if (property.readRoutine != kHostAccess) {
    throw std::invalid_argument("property " + property.name + " is read through a routine of its own, which the " +
                                "emulated host does not call");
  }
  std::int32_t value = 0;
  std::memcpy(&value, ValueAt(property), sizeof value);
  return value;
}

bool Instance::Set(std::string_view name, std::int32_t value) {
  const PropertyRecord &property = IntegerProperty(name);
  if (property.writeRoutine == kNoAccess) return false;
  if (property.writeRoutine != kHostAccess) {
    throw std::invalid_argument("property " + property.name + " is written through a routine of its own, which " +
                                "the emulated host does not call");
  }
  std::memcpy(ValueAt(property), &value, sizeof value);
  return true;
}

}  // namespace emulated_host
