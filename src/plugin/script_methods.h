// The class as scripts see it: constructor, destructor and the seven methods,
// each called by the host with the object first.
#pragma once

#include <cstdint>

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

}  // namespace yenc
