/*
 * Builds the constant tables through which the host finds each class's constructor, destructor,
 * properties and methods. A property record carries its field's offset within the object's data
 * record, so the host reads or writes the value there without calling a routine. Each class
 * definition points at its property and method tables and gives their lengths beside them, which
 * must stay in step with the tables.
 */
#include "plugin/class_records.h"

#include "plugin/decoder_methods.h"
#include "plugin/script_methods.h"

namespace yenc {

namespace {

constexpr Word kHostAccess = -1;

// A writable property gets -1 in both routine words; a read-only one gets -1 for reading and 0 for
// writing.
constexpr PropertyRecord HostRead(const DecoderProperty &property, std::size_t offset) {
  return {0,
          property.name,
          property.type,
          0,
          kHostAccess,
          property.writable ? kHostAccess : 0,
          static_cast<Word>(offset),
          0,
          0,
          0};
}

}  // namespace

constinit const PropertyRecord EncoderPropertyTable[2] = {
    {0, "LastError", "Integer", 0, kHostAccess, 0, offsetof(EncoderData, LastError), 0, 0, 0},
    {0, "LineLength", "Integer", 0, kHostAccess, kHostAccess, offsetof(EncoderData, LineLength), 0, 0, 0},
};

// Not const, unlike the property tables, because the host stores the data offset here at
// registration; the third 0 holds its place until then.
constinit ClassDefinition EncoderClassDefinition = {
    kPluginInterfaceVersion,
    kClassName,
    0,
    sizeof(EncoderData),
    0,
    ConstructEncoder,
    DestructEncoder,
    EncoderPropertyTable,
    2,
    &EncoderMethodTable,
    kMethodCount,
    {},
};

// In the order of the contract's properties.
constinit const PropertyRecord DecoderPropertyTable[kDecoderPropertyCount] = {
    HostRead(kDecoderProperties[0], offsetof(DecoderData, LastError)),
    HostRead(kDecoderProperties[1], offsetof(DecoderData, RawText)),
    HostRead(kDecoderProperties[2], offsetof(DecoderData, DeclaredSize)),
    HostRead(kDecoderProperties[3], offsetof(DecoderData, DeclaredPart)),
    HostRead(kDecoderProperties[4], offsetof(DecoderData, DeclaredTotal)),
    HostRead(kDecoderProperties[5], offsetof(DecoderData, CrcMatched)),
    HostRead(kDecoderProperties[6], offsetof(DecoderData, LongestLine)),
    HostRead(kDecoderProperties[7], offsetof(DecoderData, CrcDigits)),
};

constinit ClassDefinition DecoderClassDefinition = {
    kPluginInterfaceVersion,
    kDecoderClassName,
    0,
    sizeof(DecoderData),
    0,
    ConstructDecoder,
    DestructDecoder,
    DecoderPropertyTable,
    kDecoderPropertyCount,
    &DecoderMethodTable,
    kDecoderMethodCount,
    {},
};

}  // namespace yenc
