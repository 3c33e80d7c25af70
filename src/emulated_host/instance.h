// An object of a registered class, as the host makes it: zeroed, 16-byte
// aligned memory of the data offset plus the instance size, the constructor
// run on it, and the destructor run before it is freed. Everything goes
// through the class's records: methods by the name their declaration starts
// with, called with the object first; Integer properties read and written at
// the data offset plus the property's offset.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "emulated_host/object_table.h"
#include "emulated_host/registered_class.h"

namespace emulated_host {

class Instance : public HostObject {
 public:
  explicit Instance(const RegisteredClass &registered);
  ~Instance() override;
  void Abandon() override { constructed_ = false; }

  // The object's address, which every routine of the class is given.
  void *Object() const { return memory_; }
  const RegisteredClass &Class() const { return class_; }

  // Runs the constructor; the host does so once, when the object is made.
  void Construct();

  // The method record; std::invalid_argument when the class has none of that name.
  const MethodRecord &Method(std::string_view name) const;

  // Calls the method with the signature its declaration implies: the object,
  // then the arguments in the declared order.
  template <typename Result, typename... Arguments>
  Result Call(std::string_view name, Arguments... arguments) const {
    const auto routine = reinterpret_cast<Result (*)(void *, Arguments...)>(Method(name).routine);
    return routine(memory_, arguments...);
  }

  // An Integer property, read by the host itself. std::invalid_argument when
  // the class has no such Integer property or reads it through a routine.
  std::int32_t Get(std::string_view property) const;
  // Sets an Integer property; false when it is read-only (a set is refused).
  bool Set(std::string_view property, std::int32_t value);

  // The same for Boolean properties (one byte, any value but 0 is true) and
  // Double ones. A Boolean the plugin left other than 0 or 1 is read as it
  // stands by GetBooleanByte.
  bool GetBoolean(std::string_view property) const { return GetBooleanByte(property) != 0; }
  std::uint8_t GetBooleanByte(std::string_view property) const;
  bool SetBoolean(std::string_view property, bool value);
  double GetDouble(std::string_view property) const;

 private:
  const PropertyRecord &TypedProperty(std::string_view name, std::string_view type) const;
  unsigned char *ValueAt(const PropertyRecord &property) const;
  // Where the host itself reads, or writes, the property of that type.
  unsigned char *ReadAt(std::string_view name, std::string_view type) const;
  unsigned char *WriteAt(std::string_view name, std::string_view type);

  const RegisteredClass &class_;
  unsigned char *memory_;
  bool constructed_ = false;
};

}  // namespace emulated_host
