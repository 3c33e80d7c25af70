#include "cli/interrupts/thread_freeze.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace yenc_cli {

namespace {

constexpr std::size_t kMostThreads = 4096;
constexpr int kPatienceMilliseconds = 1000;
constexpr int kLookMilliseconds = 10;

// The pipe's end through which each stopped thread answers with its id.
int answers = -1;

void Freeze(int) {
  const pid_t stopped = ::gettid();
  if (::write(answers, &stopped, sizeof stopped) < 0) {
    // Unanswered, the caller stops waiting after its patience runs out.
  }
  for (;;) ::pause();
}

bool Gone(pid_t thread) { return ::tgkill(::getpid(), thread, 0) != 0 && errno == ESRCH; }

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
  bool unanswered[kMostThreads];
  std::size_t waiting = 0;
  for (std::size_t index = 0; index < count; ++index) {
    unanswered[index] = ::tgkill(::getpid(), others[index], freezing) == 0;
    if (unanswered[index]) ++waiting;
  }
  for (int patience = kPatienceMilliseconds; waiting > 0 && patience > 0;) {
    pollfd answered{pipe[0], POLLIN, 0};
    const int ready = ::poll(&answered, 1, kLookMilliseconds);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) {
      pid_t stopped[64];
      const ssize_t got = ::read(pipe[0], stopped, sizeof stopped);
      if (got <= 0) return;
      for (std::size_t answer = 0; answer < static_cast<std::size_t>(got) / sizeof(pid_t); ++answer) {
        for (std::size_t index = 0; index < count; ++index) {
          if (unanswered[index] && others[index] == stopped[answer]) {
            unanswered[index] = false;
            --waiting;
          }
        }
      }
      continue;
    }
    patience -= kLookMilliseconds;
    // A thread that ended after it was listed, as the Linux layer's reading
    // threads do when their file is closed, never answers.
    for (std::size_t index = 0; index < count; ++index) {
      if (unanswered[index] && Gone(others[index])) {
        unanswered[index] = false;
        --waiting;
      }
    }
  }
}

}  // namespace yenc_cli
