#include "cli/options.h"

#include <getopt.h>

#include <string_view>

#include "cli/numbers.h"

namespace yenc_cli {

namespace {

enum LongOnly : int { kPartSize = 256, kLineLength, kPlugin, kHelp, kVersion };

constexpr option kLongOptions[] = {
    {"part-size", required_argument, nullptr, kPartSize},
    {"line-length", required_argument, nullptr, kLineLength},
    {"plugin", required_argument, nullptr, kPlugin},
    {"stdout", no_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The name of an option that takes a value, or of a short option, for messages.
std::string OptionName(int code) {
  switch (code) {
    case kPartSize: return "--part-size";
    case kLineLength: return "--line-length";
    case kPlugin: return "--plugin";
    default: return std::string("-") + static_cast<char>(code);
  }
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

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
    const int code = getopt_long(argc, argv, ":o:cj:q", kLongOptions, nullptr);
    if (code == -1) break;
    const std::string_view value = optarg != nullptr ? optarg : "";
    switch (code) {
      case kPartSize:
        if (const auto size = ParsePartSize(value)) {
          options.partSize = size;
        } else {
          line.usageError = "--part-size: " + Quoted(value) +
                            " is not a size from 1 to 2147483647 bytes (a number, optionally followed by K or M)";
        }
        break;
      case kLineLength:
        if (const auto length = ParseInt32(value)) {
          options.lineLength = *length;
        } else {
          line.usageError = "--line-length: " + Quoted(value) + " is not a whole number in the 32-bit range";
        }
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
  for (int index = optind; index < argc; ++index) options.files.emplace_back(argv[index]);
  if (line.request != Request::Encode) return line;
  if (options.files.empty()) {
    line.usageError = "no file given";
  } else if (options.toStdout && !options.outputFolder.empty()) {
    line.usageError = "-o and -c exclude each other: -c writes everything to standard output";
  }
  return line;
}

}  // namespace yenc_cli
