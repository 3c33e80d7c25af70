// What the command line asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/options/part_list.h"

namespace yenc_cli {

// The name that stands for standard input among the files.
inline constexpr const char *kStandardInput = "-";

// What the run does with its FILEs: encode them, decode the yEnc text in
// them (-d), or only check that text (-t).
enum class Mode { kEncode, kDecode, kTest };

struct Options {
  Mode mode = Mode::kEncode;
  std::vector<std::string> files;        // the operands, then the names of --files-from or --files0-from
  std::optional<std::int32_t> partSize;  // none: each file becomes one block
  std::optional<PartList> parts;         // none: every part
  std::int32_t lineLength = 128;
  std::string outputFolder;  // empty: the current folder; made when missing
  bool toStdout = false;
  bool force = false;                   // replace existing outputs, and encode files that end in .yenc
  bool recursive = false;               // a folder stands for the regular files under it
  std::optional<std::string> name;      // the name of the one file, in the text and its outputs
  std::optional<std::int64_t> maxSize;  // none: bounded by the temporary folder's free space
  unsigned jobs = 0;                    // 0: one per processor
  bool quiet = false;
  bool verbose = false;   // a line for each file when it is done
  bool progress = false;  // progress also when standard error is not a terminal
  bool warnings = true;
  bool usenet = false;     // posting tools' defaults; what decoders reject is an error
  bool verify = false;     // each set written is decoded again and compared with its source
  std::string pluginPath;  // empty: YENC_PLUGIN, else next to the program
};

enum class Request { Encode, Help, Version };

struct CommandLine {
  Request request = Request::Encode;
  Options options;
  std::string usageError;  // not empty when the command line cannot be followed
};

CommandLine ParseCommandLine(int argc, char **argv);

}  // namespace yenc_cli
