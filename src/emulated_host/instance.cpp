/*
 * Makes and frees the raw memory of one plugin object and reaches its methods and properties
 * through the class's records. The constructor here only allocates and zeroes; Construct must
 * follow to run the plugin's own constructor. Property access goes through ReadAt or WriteAt,
 * which check name, type and kind of access before giving an address, and the getters and setters
 * then copy the value there.
 */
#include "emulated_host/instance.h"

#include <cstring>
#include <new>

namespace emulated_host {

namespace {

constexpr std::align_val_t kObjectAlignment{16};

using ObjectRoutine = void (*)(void *object);

// With a data offset of 24 and an instance size of 16, an object takes 40 bytes.
std::size_t ObjectSize(const RegisteredClass &registered) {
  return static_cast<std::size_t>(registered.DataOffset()) + registered.InstanceSize();
}

}  // namespace

Instance::Instance(const RegisteredClass &registered)
    : class_(registered),
      memory_(static_cast<unsigned char *>(::operator new(ObjectSize(registered), kObjectAlignment))) {
  std::memset(memory_, 0, ObjectSize(registered));
}

Instance::~Instance() {
  // The plugin's destructor runs only after Construct, and not once Abandon has cleared the flag;
  // a routine of 0 means the class has none. The memory is freed in every case, with the alignment
  // it was allocated with.
  if (constructed_ && class_.Destructor() != 0) reinterpret_cast<ObjectRoutine>(class_.Destructor())(memory_);
  ::operator delete(memory_, kObjectAlignment);
}

void Instance::Construct() {
  // Set even when the class has no constructor, so that a class with only a destructor still gets
  // it run.
  constructed_ = true;
  if (class_.Constructor() != 0) reinterpret_cast<ObjectRoutine>(class_.Constructor())(memory_);
}

const MethodRecord &Instance::Method(std::string_view name) const {
  const MethodRecord *method = class_.FindMethod(name);
  if (method == nullptr) throw std::invalid_argument("class " + class_.Name() + " has no method " + std::string(name));
  return *method;
}

const PropertyRecord &Instance::TypedProperty(std::string_view name, std::string_view type) const {
  const PropertyRecord *property = class_.FindProperty(name);
  // A property of the right name but another type is refused like a missing one, since the caller
  // would otherwise copy the wrong number of bytes.
  if (property == nullptr || property->type != type) {
    throw std::invalid_argument("class " + class_.Name() + " has no " + std::string(type) + " property " +
                                std::string(name));
  }
  return *property;
}

unsigned char *Instance::ValueAt(const PropertyRecord &property) const {
  // For a data offset of 24 and a property offset of 8, the value starts at byte 32 of the object.
  return memory_ + class_.DataOffset() + property.offset;
}

unsigned char *Instance::ReadAt(std::string_view name, std::string_view type) const {
  const PropertyRecord &property = TypedProperty(name, type);
  // Only properties that the host reads straight from memory are served; any other access code
  // throws.
  if (property.readRoutine != kHostAccess) {
    throw std::invalid_argument("property " + property.name + " is read through a routine of its own, which the " +
                                "emulated host does not call");
  }
  return ValueAt(property);
}

// Null when the property is read-only.
unsigned char *Instance::WriteAt(std::string_view name, std::string_view type) {
  // The type is checked before the access, so a wrong name or type throws even for a read-only
  // property, while a correct one gives null and the setters return false.
  const PropertyRecord &property = TypedProperty(name, type);
  if (property.writeRoutine == kNoAccess) return nullptr;
  if (property.writeRoutine != kHostAccess) {
    throw std::invalid_argument("property " + property.name + " is written through a routine of its own, which " +
                                "the emulated host does not call");
  }
  return ValueAt(property);
}

std::int32_t Instance::Get(std::string_view name) const {
  std::int32_t value = 0;
  // Copied byte by byte, so the property's offset need not be aligned for an integer.
  std::memcpy(&value, ReadAt(name, "Integer"), sizeof value);
  return value;
}

bool Instance::Set(std::string_view name, std::int32_t value) {
  unsigned char *at = WriteAt(name, "Integer");
  if (at == nullptr) return false;
  std::memcpy(at, &value, sizeof value);
  return true;
}

std::uint8_t Instance::GetBooleanByte(std::string_view name) const { return *ReadAt(name, "Boolean"); }

bool Instance::SetBoolean(std::string_view name, bool value) {
  // Writes one byte, exactly 0 or 1, leaving neighbouring properties untouched.
  unsigned char *at = WriteAt(name, "Boolean");
  if (at == nullptr) return false;
  *at = value ? 1 : 0;
  return true;
}

double Instance::GetDouble(std::string_view name) const {
  double value = 0;
  std::memcpy(&value, ReadAt(name, "Double"), sizeof value);
  return value;
}

}  // namespace emulated_host
