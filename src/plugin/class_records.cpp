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

// Declarations are exact texts: no blank after a comma, no result type for EndMultiPart.
constinit const MethodTable EncoderMethodTable = {
    {EncodeToFileMethod, 0, "EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean", 0},
    {EncodeToStreamMethod, 0, "EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean", 0},
    {BeginMultiPartMethod, 0, "BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean", 0},
    {EndMultiPartMethod, 0, "EndMultiPart()", 0},
    {EncodePartToFileMethod, 0, "EncodePartToFile(destination as FolderItem) as Boolean", 0},
    {EncodePartToStreamMethod, 0, "EncodePartToStream(destination as IBinaryStreamWriter) as Boolean", 0},
    {PartsDoneMethod, 0, "PartsDone() as Boolean", 0},
};

constinit ClassDefinition EncoderClassDefinition = {
    kPluginInterfaceVersion,
    "YEncEncoder",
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
