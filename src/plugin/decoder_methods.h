// The class YEncDecoder as scripts see it: constructor, destructor and the
// methods, each called by the host with the object first, and the table that
// registers them.
#pragma once

#include <cstdint>

#include "contract/yenc_decoder.h"
#include "host/host_string_access.h"
#include "plugin/method_records.h"

namespace yenc {

void ConstructDecoder(void *object);
void DestructDecoder(void *object);

std::uint8_t DecodeToFileMethod(void *object, void *source, void *destination);
std::uint8_t VerifyFileMethod(void *object, void *source);
std::uint8_t BeginJoinMethod(void *object, void *destination);
std::uint8_t BeginVerifyJoinMethod(void *object);
std::uint8_t JoinPartMethod(void *object, void *source);
std::uint8_t JoinCompleteMethod(void *object);
std::uint8_t EndJoinMethod(void *object);
HostString DeclaredNameMethod(void *object);

inline constexpr auto DecoderMethodTable =
    MethodTableOf(Method(DecodeToFileMethod, kDecodeToFile), Method(VerifyFileMethod, kVerifyFile),
                  Method(BeginJoinMethod, kBeginJoin), Method(BeginVerifyJoinMethod, kBeginVerifyJoin),
                  Method(JoinPartMethod, kJoinPart), Method(JoinCompleteMethod, kJoinComplete),
                  Method(EndJoinMethod, kEndJoin), Method(DeclaredNameMethod, kDeclaredName));

static_assert(DeclaresMethods(DecoderMethodTable, kDecoderMethodDeclarations),
              "every method of the class, in its order");
static_assert(sizeof(DecoderMethodTable) == kDecoderMethodCount * kMethodRecordWords * sizeof(Word),
              "a run of four-word records");

}  // namespace yenc
