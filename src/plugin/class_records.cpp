#include "plugin/class_records.h"

#include "plugin/script_methods.h"

namespace yenc {

namespace {

constexpr Word kHostAccess = -1;

}  // namespace

constinit const PropertyRecord EncoderPropertyTable[2] = {
    {0, "LastError", "Integer", 0, kHostAccess, 0, offsetof(EncoderData, LastError), 0, 0, 0},
    {0, "LineLength", "Integer", 0, kHostAccess, kHostAccess, offsetof(EncoderData, LineLength), 0, 0, 0},
};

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

}  // namespace yenc
