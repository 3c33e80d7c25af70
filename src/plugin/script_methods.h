// The class as scripts see it: constructor, destructor and the methods, each
// called by the host with the object first, and the table that registers them.
#pragma once

#include <cstdint>

#include "contract/yenc_encoder.h"
#include "plugin/method_records.h"

namespace yenc {

void ConstructEncoder(void *object);
void DestructEncoder(void *object);

std::uint8_t EncodeToFileMethod(void *object, void *source, void *destination);
std::uint8_t EncodeToStreamMethod(void *object, void *source, void *stream);
std::uint8_t BeginMultiPartMethod(void *object, void *source, std::int32_t partSize);
void EndMultiPartMethod(void *object);
std::uint8_t EncodePartToFileMethod(void *object, void *destination);
std::uint8_t EncodePartToStreamMethod(void *object, void *stream);
std::uint8_t PartsDoneMethod(void *object);
std::uint8_t SeekPartMethod(void *object, std::int32_t number);

// Each method's routine beside its declaration, in the order of the class's
// method records.
inline constexpr auto EncoderMethodTable =
    MethodTableOf(Method(EncodeToFileMethod, kEncodeToFile), Method(EncodeToStreamMethod, kEncodeToStream),
                  Method(BeginMultiPartMethod, kBeginMultiPart), Method(EndMultiPartMethod, kEndMultiPart),
                  Method(EncodePartToFileMethod, kEncodePartToFile),
                  Method(EncodePartToStreamMethod, kEncodePartToStream), Method(PartsDoneMethod, kPartsDone),
                  Method(SeekPartMethod, kSeekPart));

static_assert(DeclaresMethods(EncoderMethodTable, kMethodDeclarations), "every method of the class, in its order");
static_assert(sizeof(EncoderMethodTable) == kMethodCount * kMethodRecordWords * sizeof(Word),
              "a run of four-word records");

}  // namespace yenc
