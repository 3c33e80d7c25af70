/*
 * Turns the raw words of a plugin's class definition into checked records. The constructor does
 * all the reading: the leading words first, then the property table, then the method table. It
 * throws at the first fault, so no half-read class comes into being. The look-ups return pointers
 * into the vectors filled there, which stay valid as long as the class itself.
 */
#include "emulated_host/registered_class.h"

#include <stdexcept>

namespace emulated_host {

namespace {

const char *TextAt(std::intptr_t word) { return reinterpret_cast<const char *>(word); }

// The sign is tested before the cast: -1 as std::size_t would be an enormous count and send the
// record loops far beyond the table.
std::size_t CountAt(const std::intptr_t *definition, std::size_t index, const char *what) {
  if (definition[index] < 0) throw std::invalid_argument(std::string("a negative count of ") + what);
  return static_cast<std::size_t>(definition[index]);
}

// A null table is accepted with a count of 0, because the loops then never touch it.
const std::intptr_t *TableAt(const std::intptr_t *definition, std::size_t index, std::size_t count, const char *what) {
  const auto *table = reinterpret_cast<const std::intptr_t *>(definition[index]);
  if (table == nullptr && count > 0) throw std::invalid_argument(std::string("no table of ") + what);
  return table;
}

}  // namespace

std::size_t ValueSize(std::string_view type) {
  if (type == "Boolean") return 1;
  if (type == "Double") return sizeof(double);
  return sizeof(std::int32_t);
}

RegisteredClass::RegisteredClass(std::intptr_t *definition, std::size_t methodRecordWords, std::intptr_t dataOffset)
    : definition_(definition), dataOffset_(dataOffset), methodRecordWords_(methodRecordWords) {
  if (definition == nullptr) throw std::invalid_argument("no class definition");
  if (TextAt(definition[1]) == nullptr) throw std::invalid_argument("a class definition without a name");
  // Copied before the tables are read, since the error messages below use it.
  name_ = TextAt(definition[1]);
  interfaceVersion_ = definition[0];
  if (definition[3] < 0) throw std::invalid_argument("class " + name_ + " has a negative instance size");
  instanceSize_ = static_cast<std::size_t>(definition[3]);
  constructor_ = definition[5];
  destructor_ = definition[6];

  const std::size_t propertyCount = CountAt(definition, 8, "properties");
  const std::intptr_t *properties = TableAt(definition, 7, propertyCount, "properties");
  for (std::size_t i = 0; i < propertyCount; ++i) {
    // Steps by whole records: the second property (i = 1) starts at element 10 of the table.
    // Within a record, element N is word N + 1.
    const std::intptr_t *record = properties + i * kPropertyRecordWords;
    if (TextAt(record[1]) == nullptr || TextAt(record[2]) == nullptr) {
      throw std::invalid_argument("class " + name_ + ": property record " + std::to_string(i + 1) +
                                  " lacks its name or type");
    }
    PropertyRecord property{TextAt(record[1]), TextAt(record[2]), record[4], record[5], record[6]};
    // The offset matters only where the host itself touches the instance data; a property with
    // other values in both routine words is not checked.
    const bool hostAccessed = property.readRoutine == kHostAccess || property.writeRoutine == kHostAccess;
    if (hostAccessed &&
        (property.offset < 0 || static_cast<std::size_t>(property.offset) + ValueSize(property.type) > instanceSize_)) {
      throw std::invalid_argument("class " + name_ + ": property " + property.name + " at offset " +
                                  std::to_string(property.offset) + " lies outside the instance size of " +
                                  std::to_string(instanceSize_) + " bytes");
    }
    properties_.push_back(std::move(property));
  }

  const std::size_t methodCount = CountAt(definition, 10, "methods");
  const std::intptr_t *methods = TableAt(definition, 9, methodCount, "methods");
  for (std::size_t i = 0; i < methodCount; ++i) {
    // The record length is the caller's choice, and a wrong one misreads every record after the
    // first. Only elements 0 and 2 are used, which exist in records of 3 words as well as 4.
    const std::intptr_t *record = methods + i * methodRecordWords;
    if (TextAt(record[2]) == nullptr || record[0] == 0) {
      throw std::invalid_argument("class " + name_ + ": method record " + std::to_string(i + 1) +
                                  " lacks its routine or declaration");
    }
    const std::string declaration = TextAt(record[2]);
    // "Add(a as Integer) as Integer" gives the name "Add". Without a "(" find returns npos, and
    // the whole declaration becomes the name.
    methods_.push_back(MethodRecord{declaration.substr(0, declaration.find('(')), declaration, record[0]});
  }
}

// Names are compared with case, and the first match wins: of two methods that differ only in their
// parameters, the later one is reached only through Methods().
const MethodRecord *RegisteredClass::FindMethod(std::string_view name) const {
  for (const MethodRecord &method : methods_) {
    if (method.name == name) return &method;
  }
  return nullptr;
}

const PropertyRecord *RegisteredClass::FindProperty(std::string_view name) const {
  for (const PropertyRecord &property : properties_) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

}  // namespace emulated_host
