// The class YEncEncoder as hosts and scripts meet it: its name, the codes it
// leaves in LastError, and the declarations of its methods in the host's
// language. The plugin registers exactly this; the emulated host's proxy and
// the command-line program expect it. Nothing else is shared between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace yenc {

inline constexpr const char *kClassName = "YEncEncoder";

// Values of LastError. No message text goes with any of them.
enum ResultCode : std::int32_t {
  kResultOk = 0,
  kResultLastReadFailed = 1,  // the block lacks data; the method still returned true
  kResultSourceNil = -1001,
  kResultOpenFailed = -1002,
  kResultDestinationNil = -1003,
  kResultDestinationExists = -1007,
  kResultDestinationNotWritten = -1602,
  kResultStreamNil = -1803,
  kResultRefused = -10100,
};

// Declarations are exact texts, by which scripts call the methods: no blank
// after a comma, no result type for EndMultiPart.
inline constexpr const char *kEncodeToFile = "EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean";
inline constexpr const char *kEncodeToStream =
    "EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean";
inline constexpr const char *kBeginMultiPart = "BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean";
inline constexpr const char *kEndMultiPart = "EndMultiPart()";
inline constexpr const char *kEncodePartToFile = "EncodePartToFile(destination as FolderItem) as Boolean";
inline constexpr const char *kEncodePartToStream = "EncodePartToStream(destination as IBinaryStreamWriter) as Boolean";
inline constexpr const char *kPartsDone = "PartsDone() as Boolean";
// Makes part `number` (1 to the part count) of the job begun the next to encode.
inline constexpr const char *kSeekPart = "SeekPart(number as Integer) as Boolean";

// Every method, in the order of the class's method records.
inline constexpr const char *kMethodDeclarations[] = {
    kEncodeToFile,     kEncodeToStream,     kBeginMultiPart, kEndMultiPart,
    kEncodePartToFile, kEncodePartToStream, kPartsDone,      kSeekPart,
};

inline constexpr std::size_t kMethodCount = std::size(kMethodDeclarations);

// The name by which a host finds a method: its declaration up to the "(".
constexpr std::string_view MethodName(std::string_view declaration) {
  return declaration.substr(0, declaration.find('('));
}

}  // namespace yenc
