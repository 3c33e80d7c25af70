// yenc: encodes files to yEnc text through the YEncEncoder plugin, and with
// -d or -t decodes or checks such text through its YEncDecoder, driven as
// the REALbasic IDE drives them. Exit status: 0 all done, 1 a file, a set or
// the plugin failed, 2 the command line is wrong.
#include <malloc.h>

#include <cstdio>

#include "cli/options/options.h"
#include "cli/options/usage_text.h"
#include "cli/running/decoding_run.h"
#include "cli/running/encoding_run.h"
#include "cli/sources/standard_streams.h"

int main(int argc, char **argv) {
  using namespace yenc_cli;
  // The texts of parts that wait for their turn (about 1 MiB each, made and
  // freed by the workers over and over) stay in the heap, and the heap keeps
  // what they free: by default glibc maps each such text afresh, or gives
  // its pages back, and every worker faults them in again, which took a
  // quarter of the time of -c in parts with -j 8.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  const ClosedStreams closed = OpenClosedStandardStreams();
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.usageError.empty()) {
    std::fprintf(stderr, "yenc: %s\nTry 'yenc --help' for more information.\n", line.usageError.c_str());
    return 2;
  }
  switch (line.request) {
    case Request::Help: std::fwrite(kUsageText.data(), 1, kUsageText.size(), stdout); return 0;
    case Request::Version: std::fwrite(kVersionText.data(), 1, kVersionText.size(), stdout); return 0;
    case Request::Encode: break;
  }
  return line.options.mode == Mode::kEncode ? RunEncoding(line.options, closed) : RunDecoding(line.options);
}
