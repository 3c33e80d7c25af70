#include "cli/sources/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace yenc_cli {

namespace {

// Opened in order, each takes the lowest free number, which is its own.
bool OpenIfClosed(int descriptor) {
  if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  return true;
}

}  // namespace

ClosedStreams OpenClosedStandardStreams() {
  ClosedStreams closed;
  closed.input = OpenIfClosed(STDIN_FILENO);
  closed.output = OpenIfClosed(STDOUT_FILENO);
  OpenIfClosed(STDERR_FILENO);
  return closed;
}

}  // namespace yenc_cli
