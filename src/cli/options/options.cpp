#include "cli/options/options.h"

#include <getopt.h>

#include <limits>
#include <string_view>

#include "cli/options/numbers.h"
#include "cli/options/output_names.h"

namespace yenc_cli {

namespace {

enum LongOnly : int { kPartSize = 256, kLineLength, kPlugin, kName, kMaxSize, kHelp, kVersion };

constexpr option kLongOptions[] = {
    {"part-size", required_argument, nullptr, kPartSize},
    {"line-length", required_argument, nullptr, kLineLength},
    {"name", required_argument, nullptr, kName},
    {"max-size", required_argument, nullptr, kMaxSize},
    {"plugin", required_argument, nullptr, kPlugin},
    {"stdout", no_argument, nullptr, 'c'},
    {"force", no_argument, nullptr, 'f'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The name of an option that takes a value, or of a short option, for messages.
std::string OptionName(int code) {
  switch (code) {
    case kPartSize: return "--part-size";
    case kLineLength: return "--line-length";
    case kName: return "--name";
    case kMaxSize: return "--max-size";
    case kPlugin: return "--plugin";
    default: return std::string("-") + static_cast<char>(code);
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The words for a size that cannot be taken; empty when it can.
std::string SizeProblem(const ByteCount &size, std::string_view text, std::string_view range) {
  switch (size.problem) {
    case ByteCount::Problem::kNone: return "";
    case ByteCount::Problem::kNotASize:
      return Quoted(text) + " is not a size (a whole number, optionally followed by K, M, G or T)";
    case ByteCount::Problem::kOutOfRange: return Quoted(text) + " is out of range: " + std::string(range);
  }
  return "";
}

// A name stands alone in the encoded text and starts the output file names.
std::string GivenNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return Quoted(name) + " is not a file name";
  if (name.find('/') != std::string_view::npos) return Quoted(name) + " holds a '/': give a file name, not a path";
  if (HoldsControlCharacter(name)) return "the name holds a control character, which the encoded text cannot carry";
  return "";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char **argv) {
  CommandLine line;
  Options &options = line.options;
  // getopt keeps its place in globals, and optind 0 starts it afresh. Options
  // may follow the files; "--" ends them. The leading ':' reports a missing
  // value as ':', and opterr 0 leaves every message to us.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, ":o:cfj:q", kLongOptions, nullptr);
    if (code == -1) break;
    const std::string_view value = optarg != nullptr ? optarg : "";
    switch (code) {
      case kPartSize: {
        const ByteCount size = ParseByteCount(value, 1, std::numeric_limits<std::int32_t>::max());
        const std::string problem = SizeProblem(size, value, "a part holds 1 to 2147483647 bytes (just under 2G)");
        if (problem.empty()) options.partSize = static_cast<std::int32_t>(size.bytes);
        else line.usageError = "--part-size: " + problem;
        break;
      }
      case kMaxSize: {
        const ByteCount size = ParseByteCount(value, 1, std::numeric_limits<std::int64_t>::max());
        const std::string problem = SizeProblem(size, value, "the limit is at least 1 byte");
        if (problem.empty()) options.maxSize = size.bytes;
        else line.usageError = "--max-size: " + problem;
        break;
      }
      case kLineLength:
        if (const auto length = ParseInt32(value)) {
          options.lineLength = *length;
        } else {
          line.usageError = "--line-length: " + Quoted(value) + " is not a whole number in the 32-bit range";
        }
        break;
      case kName:
        if (const std::string problem = GivenNameProblem(value); !problem.empty()) line.usageError = "--name: " + problem;
        options.name = std::string(value);
        break;
      case kPlugin:
        if (value.empty()) line.usageError = "--plugin: the plugin's file name is empty";
        options.pluginPath = value;
        break;
      case 'o':
        if (value.empty()) line.usageError = "-o: the output folder name is empty";
        options.outputFolder = value;
        break;
      case 'c': options.toStdout = true; break;
      case 'f': options.force = true; break;
      case 'j':
        if (const auto jobs = ParseJobCount(value)) {
          options.jobs = *jobs;
        } else {
          line.usageError = "-j: " + Quoted(value) + " is not a number of jobs of 1 or more";
        }
        break;
      case 'q': options.quiet = true; break;
      case kHelp: line.request = Request::Help; break;
      case kVersion: line.request = Request::Version; break;
      case ':': line.usageError = "option " + OptionName(optopt) + " needs a value"; break;
      default:
        // A long option that getopt does not know, or that abbreviates more
        // than one, leaves optopt 0; its text is the argument just read.
        line.usageError = optopt != 0 ? "unknown option " + OptionName(optopt)
                                      : "unknown or ambiguous option " + std::string(argv[optind - 1]);
        break;
    }
    if (!line.usageError.empty()) return line;
  }
  std::size_t standardInputs = 0;
  for (int index = optind; index < argc; ++index) {
    options.files.emplace_back(argv[index]);
    if (options.files.back() == kStandardInput) ++standardInputs;
  }
  if (line.request != Request::Encode) return line;
  if (options.files.empty()) {
    line.usageError = "no file given";
  } else if (options.toStdout && !options.outputFolder.empty()) {
    line.usageError = "-o and -c exclude each other: -c writes everything to standard output";
  } else if (standardInputs > 1) {
    line.usageError = "standard input (-) can be read only once";
  } else if (options.name && options.files.size() > 1) {
    line.usageError = "--name names one file, but " + std::to_string(options.files.size()) + " are given";
  } else if (standardInputs == 1 && !options.name) {
    line.usageError = "standard input has no name of its own: give it one with --name TEXT";
  }
  return line;
}

}  // namespace yenc_cli
