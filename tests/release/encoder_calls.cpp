// Makes calls of one YEncEncoder object, as a script would, through the
// emulated host with the plugin loaded from its file, and prints each call's
// result and LastError, one line per call:
//
//   yenc_encoder_calls PLUGIN CALL...
//     line N              LineLength = N
//     whole SOURCE DEST   EncodeToFile(SOURCE, DEST)
//     begin SOURCE SIZE   BeginMultiPart(SOURCE, SIZE)
//     part DEST           EncodePartToFile(DEST)
//     end                 EndMultiPart()
//
// A path given as "nil" is a nil FolderItem. Output: "EncodeToFile True 0",
// "EncodePartToFile False -1007", ... The class reference's samples and its
// examples' handling of failures are checked with it.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "contract/yenc_encoder.h"
#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_encoder_object.h"

namespace {

class Calls {
 public:
  Calls(emulated_host::Host &host, emulated_host::YEncEncoderObject &encoder) : host_(host), encoder_(encoder) {}

  // Runs the call that starts at args[0]; the number of arguments it took.
  int Run(char **args, int count) {
    const std::string_view call = args[0];
    if (call == "line" && count >= 2) {
      encoder_.SetLineLength(static_cast<std::int32_t>(std::stol(args[1])));
      return 2;
    }
    if (call == "whole" && count >= 3) {
      const FileRef source = FileOf(args[1]);
      const FileRef destination = FileOf(args[2]);
      Show("EncodeToFile", encoder_.EncodeToFile(Address(source), Address(destination)));
      return 3;
    }
    if (call == "begin" && count >= 3) {
      const FileRef source = FileOf(args[1]);
      Show("BeginMultiPart", encoder_.BeginMultiPart(Address(source), static_cast<std::int32_t>(std::stol(args[2]))));
      return 3;
    }
    if (call == "part" && count >= 2) {
      const FileRef destination = FileOf(args[1]);
      Show("EncodePartToFile", encoder_.EncodePartToFile(Address(destination)));
      return 2;
    }
    if (call == "end") {
      encoder_.EndMultiPart();
      return 1;
    }
    throw std::invalid_argument("unknown call or missing arguments: " + std::string(call));
  }

 private:
  using FileRef = std::optional<emulated_host::Reference<emulated_host::FolderItem>>;

  FileRef FileOf(std::string_view path) {
    if (path == "nil") {
      return std::nullopt;
    }
    return host_.NewFolderItem(std::string(path));
  }
  static void *Address(const FileRef &file) { return file ? file->Object() : nullptr; }

  void Show(const char *method, bool result) {
    std::printf("%s %s %d\n", method, result ? "True" : "False", static_cast<int>(encoder_.LastError()));
  }

  emulated_host::Host &host_;
  emulated_host::YEncEncoderObject &encoder_;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: yenc_encoder_calls PLUGIN CALL...\n");
    return 2;
  }
  try {
    emulated_host::Host host;
    const emulated_host::LoadedPlugin plugin(host, argv[1]);
    emulated_host::YEncEncoderObject encoder(host, plugin.Class(yenc::kClassName));
    Calls calls(host, encoder);
    for (int next = 2; next < argc;) {
      next += calls.Run(argv + next, argc - next);
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "yenc_encoder_calls: %s\n", error.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
