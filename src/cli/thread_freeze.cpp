#include "cli/thread_freeze.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace yenc_cli {

namespace {

constexpr std::size_t kMostThreads = 4096;
constexpr int kPatienceMilliseconds = 1000;

// The pipe's end through which each stopped thread answers.
int answers = -1;

void Freeze(int) {
  const char stopped = 0;
  if (::write(answers, &stopped, 1) < 0) {
    // Unanswered, the caller stops waiting after its patience runs out.
  }
  for (;;) ::pause();
}

}  // namespace

void FreezeOtherThreads() {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  answers = pipe[1];
  struct sigaction action {};
  action.sa_handler = Freeze;
  sigfillset(&action.sa_mask);
  const int freezing = SIGRTMIN;
  if (::sigaction(freezing, &action, nullptr) != 0) return;

  // Listed first, before any thread stops, as the listing itself allocates.
  pid_t others[kMostThreads];
  std::size_t count = 0;
  if (DIR *tasks = ::opendir("/proc/self/task")) {
    const pid_t self = ::gettid();
    while (const dirent *entry = ::readdir(tasks)) {
      const auto thread = static_cast<pid_t>(std::atoi(entry->d_name));
      if (thread > 0 && thread != self && count < kMostThreads) others[count++] = thread;
    }
    ::closedir(tasks);
  }
  std::size_t waiting = 0;
  for (std::size_t index = 0; index < count; ++index) {
    if (::tgkill(::getpid(), others[index], freezing) == 0) ++waiting;
  }
  while (waiting > 0) {
    pollfd answered{pipe[0], POLLIN, 0};
    if (::poll(&answered, 1, kPatienceMilliseconds) <= 0) return;
    char bytes[64];
    const ssize_t got = ::read(pipe[0], bytes, sizeof bytes);
    if (got <= 0) return;
    waiting -= static_cast<std::size_t>(got) < waiting ? static_cast<std::size_t>(got) : waiting;
  }
}

}  // namespace yenc_cli
