#include "plugin/class_records.h"

#include "plugin/script_methods.h"

namespace yenc {

namespace {

template <typename Routine>
std::intptr_t Word(Routine routine) {
  return reinterpret_cast<std::intptr_t>(routine);
}

std::intptr_t Word(const char *text) { return reinterpret_cast<std::intptr_t>(text); }

// Read and write routines of -1: the host itself reads and writes the Integer
// at the data offset. A write routine of 0 makes the property read-only.
constexpr std::intptr_t kHostAccess = -1;

}  // namespace

const std::intptr_t EncoderPropertyTable[kPropertyCount * kPropertyRecordWords] = {
    0, Word("LastError"),  Word("Integer"), 0, kHostAccess, 0,           offsetof(EncoderData, LastError),  0, 0, 0,
    0, Word("LineLength"), Word("Integer"), 0, kHostAccess, kHostAccess, offsetof(EncoderData, LineLength), 0, 0, 0,
};

// Declarations are exact texts: no blank after a comma, no result type for EndMultiPart.
const std::intptr_t EncoderMethodTable[kMethodCount * kMethodRecordWords] = {
    Word(EncodeToFileMethod), 0,
    Word("EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean"), 0,
    Word(EncodeToStreamMethod), 0,
    Word("EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean"), 0,
    Word(BeginMultiPartMethod), 0,
    Word("BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean"), 0,
    Word(EndMultiPartMethod), 0,
    Word("EndMultiPart()"), 0,
    Word(EncodePartToFileMethod), 0,
    Word("EncodePartToFile(destination as FolderItem) as Boolean"), 0,
    Word(EncodePartToStreamMethod), 0,
    Word("EncodePartToStream(destination as IBinaryStreamWriter) as Boolean"), 0,
    Word(PartsDoneMethod), 0,
    Word("PartsDone() as Boolean"), 0,
};

std::intptr_t EncoderClassDefinition[kClassDefinitionWords] = {
    kPluginInterfaceVersion,
    Word("YEncEncoder"),
    0,  // no superclass
    sizeof(EncoderData),
    0,  // data offset, filled in by the host
    Word(ConstructEncoder),
    Word(DestructEncoder),
    Word(EncoderPropertyTable),
    kPropertyCount,
    Word(EncoderMethodTable),
    kMethodCount,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

}  // namespace yenc
