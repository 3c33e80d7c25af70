// A class as the plugin registered it, read from its class definition.
//
// The definition is an array of words (word N is element N - 1): word 2 the
// name, word 4 the instance size, word 5 the data offset that the host
// writes, words 6 and 7 the constructor and destructor, words 8 and 9 the
// property table and count, words 10 and 11 the method table and count.
// Property records are 10 words; method records 4 words on a host of
// version 5.9 or later and 3 words below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emulated_host {

// A property's read or write routine of -1: the host itself reads or writes
// the value in the instance data. A write routine of 0: read-only.
inline constexpr std::intptr_t kHostAccess = -1;
inline constexpr std::intptr_t kNoAccess = 0;

struct PropertyRecord {
  std::string name;            // word 2
  std::string type;            // word 3
  std::intptr_t readRoutine;   // word 5
  std::intptr_t writeRoutine;  // word 6
  std::intptr_t offset;        // word 7: the value's byte offset within the instance data
};

struct MethodRecord {
  std::string name;         // the declaration up to its "("
  std::string declaration;  // word 3
  std::intptr_t routine;    // word 1
};

inline constexpr std::size_t kPropertyRecordWords = 10;

// The bytes of a value of that script type in the instance data: Boolean 1,
// Double 8, Integer and every other type 4.
std::size_t ValueSize(std::string_view type);
inline constexpr std::size_t kMethodRecordWords = 4;
inline constexpr std::size_t kShortMethodRecordWords = 3;
inline constexpr double kFirstFourWordMethodHost = 5.9;

class RegisteredClass {
 public:
  // Reads the records; std::invalid_argument, in words, when they are not sound.
  RegisteredClass(std::intptr_t *definition, std::size_t methodRecordWords, std::intptr_t dataOffset);

  std::intptr_t *Definition() const { return definition_; }
  const std::string &Name() const { return name_; }
  std::intptr_t InterfaceVersion() const { return interfaceVersion_; }
  std::size_t InstanceSize() const { return instanceSize_; }
  std::intptr_t DataOffset() const { return dataOffset_; }
  std::intptr_t Constructor() const { return constructor_; }
  std::intptr_t Destructor() const { return destructor_; }
  std::size_t MethodRecordWords() const { return methodRecordWords_; }
  const std::vector<PropertyRecord> &Properties() const { return properties_; }
  const std::vector<MethodRecord> &Methods() const { return methods_; }

  // By name; null when the class has none of that name.
  const MethodRecord *FindMethod(std::string_view name) const;
  const PropertyRecord *FindProperty(std::string_view name) const;

 private:
  std::intptr_t *definition_;
  std::string name_;
  std::intptr_t interfaceVersion_;
  std::size_t instanceSize_;
  std::intptr_t dataOffset_;
  std::intptr_t constructor_;
  std::intptr_t destructor_;
  std::size_t methodRecordWords_;
  std::vector<PropertyRecord> properties_;
  std::vector<MethodRecord> methods_;
};

}  // namespace emulated_host
