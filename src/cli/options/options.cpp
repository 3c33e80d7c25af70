/*
 * Turns argv into a CommandLine in two stages: the getopt_long loop checks each option by itself
 * and stores it in Options, then a chain of tests refuses combinations that contradict each other.
 * Both stages stop at the first problem and leave its message in usageError, so a caller has to
 * look there before using the options. The helpers that word these messages read getopt's globals
 * optarg, optind and optopt, so they must run before the next getopt_long call. Lists of files are
 * read during the loop, and their names join the operands after it.
 */
#include "cli/options/options.h"

#include <getopt.h>

#include <cstring>
#include <limits>
#include <string_view>

#include "cli/options/file_list.h"
#include "cli/options/numbers.h"
#include "cli/options/output_names.h"
#include "cli/options/part_list.h"
#include "cli/reporting/shown_names.h"

namespace yenc_cli {

namespace {

// Starting at 256 keeps these codes clear of the letters that stand for short options, so one
// switch can serve both.
enum LongOnly : int {
  kPartSize = 256,
  kParts,
  kLineLength,
  kPlugin,
  kName,
  kMaxSize,
  kFilesFrom,
  kFiles0From,
  kProgress,
  kNoWarnings,
  kUsenet,
  kVerify,
  kHelp,
  kVersion
};

// With a null flag, getopt_long returns the last field. A long option that has a short form gives
// its letter there, so both forms reach the same case; the others give a LongOnly code. The
// all-null entry marks the end of the table.
constexpr option kLongOptions[] = {
    {"part-size", required_argument, nullptr, kPartSize},
    {"parts", required_argument, nullptr, kParts},
    {"line-length", required_argument, nullptr, kLineLength},
    {"name", required_argument, nullptr, kName},
    {"max-size", required_argument, nullptr, kMaxSize},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"files0-from", required_argument, nullptr, kFiles0From},
    {"plugin", required_argument, nullptr, kPlugin},
    {"stdout", no_argument, nullptr, 'c'},
    {"force", no_argument, nullptr, 'f'},
    {"jobs", required_argument, nullptr, 'j'},
    {"recursive", no_argument, nullptr, 'r'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"progress", no_argument, nullptr, kProgress},
    {"no-warnings", no_argument, nullptr, kNoWarnings},
    {"usenet", no_argument, nullptr, kUsenet},
    {"decode", no_argument, nullptr, 'd'},
    {"test", no_argument, nullptr, 't'},
    {"verify", no_argument, nullptr, kVerify},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// What posting tools use unless told otherwise: parts of 700 KiB.
constexpr std::int32_t kUsenetPartSize = 700 * 1024;

// The command-line element that holds the option just read: the one before
// its value when the value came as the next element.
std::string_view OptionElement(char **argv) {
  // A separate value is an argv element itself, so the pointers are equal: after "-o out", optarg
  // is argv[optind - 1] and the option stands one element before it. In "--name=x" or "-oout",
  // optarg points into the option's own element, and the comparison fails.
  const bool separateValue = optarg != nullptr && optind >= 2 && optarg == argv[optind - 1];
  return argv[optind - (separateValue ? 2 : 1)];
}

// The option just read as the user wrote it: a long one up to its '=', of a
// short one its letter, also among others bundled with it.
std::string WrittenOption(char **argv, int code) {
  const std::string_view element = OptionElement(argv);
  // "--jobs=x" gives "--jobs", and an abbreviation stays as typed. Without a '=', find returns
  // npos and substr keeps the whole element.
  if (element.starts_with("--")) return std::string(element.substr(0, element.find('=')));
  return std::string("-") + static_cast<char>(code);
}

// How many long options `written` (without its dashes) abbreviates.
std::size_t LongOptionsMatching(std::string_view written) {
  std::size_t count = 0;
  for (const option &known : kLongOptions) {
    // The closing entry has a null name, from which no string_view may be made.
    if (known.name != nullptr && std::string_view(known.name).starts_with(written)) ++count;
  }
  return count;
}

// Why getopt stopped at the option just read: `code` is '?' or ':'.
std::string OptionProblem(char **argv, int code) {
  // optopt is 0 for a long option that is unknown or ambiguous. There is no letter or code to go
  // by then, so the element itself, cut at its '=', is what the message shows.
  const std::string written = optopt != 0 ? WrittenOption(argv, optopt)
                                          : std::string(OptionElement(argv).substr(0, OptionElement(argv).find('=')));
  if (code == ':') return "option " + QuotedName(written) + " needs a value";
  // A known option that was given a value it does not take: getopt names it by its letter or code.
  if (optopt != 0 && written.starts_with("--")) return "option " + QuotedName(written) + " doesn't allow an argument";
  // getopt reports unknown and ambiguous long options alike, so the table is searched again:
  // "--ver" begins verbose, verify and version and counts 3, while "--foo" counts 0. The size test
  // keeps out a bare "--", whose empty rest would match every name.
  if (optopt == 0 && written.size() > 2 && LongOptionsMatching(std::string_view(written).substr(2)) > 1) {
    return "option " + QuotedName(written) + " is ambiguous";
  }
  return "unknown option " + QuotedName(written);
}

// The words for a size that cannot be taken; empty when it can.
std::string SizeProblem(const ByteCount &size, std::string_view text, std::string_view range) {
  switch (size.problem) {
    case ByteCount::Problem::kNone: return "";
    case ByteCount::Problem::kNotASize:
      return QuotedName(text) + " is not a size (a whole number, optionally followed by K, M, G or T)";
    case ByteCount::Problem::kOutOfRange: return QuotedName(text) + " is out of range: " + std::string(range);
  }
  return "";
}

// A name stands alone in the encoded text and starts the output file names.
std::string GivenNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return QuotedName(name) + " is not a file name";
  if (name.find('/') != std::string_view::npos) return QuotedName(name) + " holds a '/': give a file name, not a path";
  if (HoldsControlCharacter(name)) return "the name holds a control character, which the encoded text cannot carry";
  return "";
}

// The options that the mode cannot follow.
std::string ModeProblem(const Options &options, std::size_t standardInputs) {
  // Encoding leaves within this block, so the tests after it concern -d and -t alone.
  if (options.mode == Mode::kEncode) {
    if (options.verify && options.toStdout) {
      return "--verify and -c exclude each other: the text sent to standard output cannot be read back";
    }
    if (options.verify && options.parts) {
      return "--verify and --parts exclude each other: --verify reads a whole set back";
    }
    return "";
  }
  const char *mode = options.mode == Mode::kDecode ? "-d" : "-t";
  const auto excluded = [&](const char *option) {
    return std::string(mode) + " and " + option + " exclude each other";
  };
  if (options.verify) return excluded("--verify") + ": --verify checks what encoding writes";
  if (options.toStdout) return excluded("-c");
  if (options.partSize || options.usenet) return excluded(options.partSize ? "--part-size" : "--usenet");
  if (options.recursive) return excluded("-r");
  if (standardInputs > 0) return std::string(mode) + " reads files only: save standard input to a file first";
  // -d accepts -o and --name, so this test and the next ask for -t.
  if (options.mode == Mode::kTest && !options.outputFolder.empty()) return excluded("-o") + ": -t writes nothing";
  if (options.mode == Mode::kTest && options.name) return excluded("--name") + ": -t writes nothing";
  return "";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char **argv) {
  CommandLine line;
  Options &options = line.options;
  std::vector<std::string> listed;  // the names of --files-from and --files0-from
  bool listGiven = false;           // an empty list is nothing to do, not a mistake
  std::string listOnStandardInput;  // the option that reads its list from standard input
  // getopt keeps its place in globals, and optind 0 starts it afresh. Options
  // may follow the files; "--" ends them. The leading ':' reports a missing
  // value as ':', and opterr 0 leaves every message to us.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, ":o:cdfj:qrtv", kLongOptions, nullptr);
    if (code == -1) break;
    // optarg is null for an option without a value, and a string_view must not be made from a null
    // pointer.
    const std::string_view value = optarg != nullptr ? optarg : "";
    // Runs on demand, but within the same turn of the loop, because it reads what getopt_long has
    // just left in its globals.
    const auto written = [&] { return WrittenOption(argv, code); };
    switch (code) {
      case kPartSize: {
        // The upper limit lets the cast to 32 bits keep the value: "1G" passes as 1073741824,
        // while "2G" would be 2147483648 and is refused.
        const ByteCount size = ParseByteCount(value, 1, std::numeric_limits<std::int32_t>::max());
        const std::string problem = SizeProblem(size, value, "a part holds 1 to 2147483647 bytes (just under 2G)");
        if (problem.empty()) options.partSize = static_cast<std::int32_t>(size.bytes);
        else line.usageError = written() + ": " + problem;
        break;
      }
      case kParts:
        options.parts = ParsePartList(value);
        // An empty parts means every part to the rest of the program, so a list that cannot be
        // read has to end the parse and not pass for no list.
        if (!options.parts) {
          line.usageError = written() + ": " + QuotedName(value) + " is no list of parts such as 3,17-20";
        }
        break;
      case kMaxSize: {
        // The limit is 2^63 - 1, so "8388607T" is accepted and "8388608T", exactly 2^63, is
        // refused.
        const ByteCount size = ParseByteCount(value, 1, std::numeric_limits<std::int64_t>::max());
        const std::string problem =
            SizeProblem(size, value, "the limit is 1 to 9223372036854775807 bytes (just under 8388608T)");
        if (problem.empty()) options.maxSize = size.bytes;
        else line.usageError = written() + ": " + problem;
        break;
      }
      case kLineLength:
        if (const auto length = ParseInt32(value)) {
          options.lineLength = *length;
        } else {
          line.usageError = written() + ": " + QuotedName(value) + " is not a whole number in the 32-bit range";
        }
        break;
      case kName:
        if (const std::string problem = GivenNameProblem(value); !problem.empty()) {
          line.usageError = written() + ": " + problem;
        }
        // Also stored after an error, which does no harm to the result: the test below the switch
        // returns with the message.
        options.name = std::string(value);
        break;
      case kPlugin:
        if (value.empty()) line.usageError = written() + ": the plugin's file name is empty";
        options.pluginPath = value;
        break;
      case 'o':
        if (value.empty()) line.usageError = "-o: the output folder name is empty";
        options.outputFolder = value;
        break;
      case 'c': options.toStdout = true; break;
      case 'f': options.force = true; break;
      case 'j':
        // A 0 from the user is refused, although Options uses 0 as its default for one job per
        // processor.
        if (const auto jobs = ParseJobCount(value)) {
          options.jobs = *jobs;
        } else {
          line.usageError = written() + ": " + QuotedName(value) + " is not a number of jobs of 1 or more";
        }
        break;
      case kFilesFrom:
      case kFiles0From:
        listGiven = true;
        // Remembered for the checks after the loop: ReadFileList reads standard input to its end
        // right here, which leaves nothing for a "-" among the files.
        if (value == kStandardInput) listOnStandardInput = written();
        if (const std::string problem = ReadFileList(std::string(value), code == kFilesFrom ? '\n' : '\0', listed);
            !problem.empty()) {
          line.usageError = written() + ": " + problem;
        }
        break;
      case 'r': options.recursive = true; break;
      // The later of -q and -v wins, as in gzip.
      case 'q':
        options.quiet = true;
        options.verbose = false;
        break;
      case 'v':
        options.verbose = true;
        options.quiet = false;
        break;
      case kProgress: options.progress = true; break;
      case kNoWarnings: options.warnings = false; break;
      case kUsenet: options.usenet = true; break;
      case kVerify: options.verify = true; break;
      case 'd':
      case 't':
        // Repeating the same letter is accepted. The other one is refused, since mode holds one
        // value and would silently take the later.
        if (options.mode != Mode::kEncode && options.mode != (code == 'd' ? Mode::kDecode : Mode::kTest)) {
          line.usageError = "-d and -t exclude each other: -t decodes without writing";
        }
        options.mode = code == 'd' ? Mode::kDecode : Mode::kTest;
        break;
      case kHelp: line.request = Request::Help; break;
      case kVersion: line.request = Request::Version; break;
      // Takes in '?' and ':', the codes by which getopt_long reports trouble.
      default: line.usageError = OptionProblem(argv, code); break;
    }
    // The first error ends the parse, so a later one cannot replace its message. This holds after
    // --help too: "--help --foo" is a usage error.
    if (!line.usageError.empty()) return line;
  }
  std::size_t standardInputs = 0;
  for (int index = optind; index < argc; ++index) {
    options.files.emplace_back(argv[index]);
    if (options.files.back() == kStandardInput) ++standardInputs;
  }
  // Listed names come after the operands wherever the list option stood, and a "-" inside a list
  // counts as standard input too.
  for (std::string &name : listed) {
    if (name == kStandardInput) ++standardInputs;
    options.files.push_back(std::move(name));
  }
  // Done after the loop, so that an explicit --part-size wins on either side of --usenet, and
  // before the checks, so that --parts can go with --usenet alone.
  if (options.usenet && !options.partSize) options.partSize = kUsenetPartSize;
  // Help and version need no files and no consistent options, so they skip the checks below.
  if (line.request != Request::Encode) return line;
  // The order of this chain decides which message appears when several rules are broken. Its last
  // test can ask for exactly one standard input because more than one is refused earlier. A list
  // without names can pass the whole chain, so a caller must expect files to be empty.
  if (!listOnStandardInput.empty() && standardInputs > 0) {
    line.usageError = "standard input holds the list of " + listOnStandardInput + ", so it cannot also be a source";
  } else if (options.files.empty() && !listGiven) {
    line.usageError = "no file given";
  } else if (const std::string problem = ModeProblem(options, standardInputs); !problem.empty()) {
    line.usageError = problem;
  } else if (options.toStdout && !options.outputFolder.empty()) {
    line.usageError = "-o and -c exclude each other: -c writes everything to standard output";
  } else if (options.parts && !options.partSize) {
    line.usageError = "--parts chooses among the parts of --part-size, which is not given";
  } else if (standardInputs > 1) {
    line.usageError = "standard input (-) can be read only once";
  } else if (options.name && options.recursive) {
    line.usageError = "--name names one file, and -r encodes the many under a folder";
  } else if (options.name && options.mode == Mode::kEncode && options.files.size() > 1) {
    // Limited to encoding: with -d, --name passes these checks together with several files.
    line.usageError = "--name names one file, but " + std::to_string(options.files.size()) + " are given";
  } else if (standardInputs == 1 && !options.name) {
    line.usageError = "standard input has no name of its own: give it one with --name TEXT";
  }
  return line;
}

}  // namespace yenc_cli
