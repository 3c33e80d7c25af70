// Standard input, output and error as the program was started with them. One
// that is closed is opened on /dev/null before the program makes any
// descriptor of its own, so that no file, pipe or signalfd of the run takes
// its number and is read or written as the stream; the run is told which
// were closed, to refuse what needs them.
#pragma once

namespace yenc_cli {

struct ClosedStreams {
  bool input = false;
  bool output = false;
};

// Call first thing in main.
ClosedStreams OpenClosedStandardStreams();

}  // namespace yenc_cli
