// Loaded into yenc with LD_PRELOAD, below everything the program and the
// plugin do: at one chosen moment of a run it changes a source or holds the
// thread still, so that a test makes a change during the encoding, or a
// signal while files are half written, happen every time alike.
//
//   YENC_TEST_ON    create:SUFFIX    when a file whose name ends in SUFFIX is created
//                   creating:SUFFIX  just before such a file is created
//                   move:SUFFIX      just before a rename or link to a name that ends in SUFFIX
//                   folder:START     just after a folder whose name begins with START is made
//                   stdout           at the first write to standard output
//   YENC_TEST_DO    grow:PATH      append 4,096 bytes to PATH
//                   truncate:PATH  cut PATH to 100 bytes
//                   touch:PATH     set PATH's times to 2001-09-09
//                   replace:PATH   put a copy of PATH, its times kept, in its place
//                   hold:MARKER    create MARKER, then sleep for good
//                   make:PATH      create PATH holding "theirs\n", as another program would
//   YENC_TEST_STDOUT_WRITES=PATH   append the size of every write to standard output to PATH
//   YENC_TEST_LATE_POLL=MS         the first poll(2), the signal watch's, starts MS milliseconds late
//   YENC_TEST_UNLINK_FAILS=SUFFIX  removing a path that ends in SUFFIX fails with EPERM
//
// And one write(2) to a file that the run created reports success but does
// not write what it was given, as a failing disk or layer might:
//
//   YENC_TEST_CORRUPT=flip|drop  flip a bit of the write's middle byte, or leave that byte out
//   YENC_TEST_CORRUPT_FILE=SUFFIX   in the file whose name ends in SUFFIX, created last
//   YENC_TEST_CORRUPT_WRITE=N       the N-th write to it, counted from 1
//
// Each event fires once.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::atomic<bool> fired{false};
std::atomic<int> corrupted{-1};  // the descriptor of the file to corrupt
std::atomic<int> corruptedWrites{0};

std::string Setting(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

template <typename Function>
Function Next(const char *name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void CopyKeepingTimes(const std::string &path) {
  const std::string copy = path + ".new";
  using Open = int (*)(const char *, int, ...);
  static const Open realOpen = Next<Open>("open");
  const int from = realOpen(path.c_str(), O_RDONLY);
  const int to = realOpen(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char block[65536];
  for (ssize_t got; (got = ::read(from, block, sizeof block)) > 0;) {
    if (::write(to, block, static_cast<std::size_t>(got)) != got) std::abort();
  }
  struct stat status {};
  ::fstat(from, &status);
  const timespec times[2] = {status.st_atim, status.st_mtim};
  ::futimens(to, times);
  ::close(from);
  ::close(to);
  if (std::rename(copy.c_str(), path.c_str()) != 0) std::abort();
}

void Act() {
  if (fired.exchange(true)) return;
  const std::string action = Setting("YENC_TEST_DO");
  const std::size_t colon = action.find(':');
  const std::string verb = action.substr(0, colon);
  const std::string path = colon == std::string::npos ? "" : action.substr(colon + 1);
  if (verb == "grow") {
    const std::string bytes(4096, 'x');
    FILE *file = std::fopen(path.c_str(), "ab");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  } else if (verb == "truncate") {
    if (::truncate(path.c_str(), 100) != 0) std::abort();
  } else if (verb == "touch") {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
  } else if (verb == "replace") {
    CopyKeepingTimes(path);
  } else if (verb == "make") {
    using Open = int (*)(const char *, int, ...);
    static const Open realOpen = Next<Open>("open");
    const int made = realOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (made < 0 || ::write(made, "theirs\n", 7) != 7) std::abort();
    ::close(made);
  } else if (verb == "hold") {
    std::fclose(std::fopen(path.c_str(), "w"));
    for (;;) ::sleep(1000);
  }
}

bool EndsWith(const char *path, const std::string &suffix) {
  const std::size_t length = std::strlen(path);
  return length >= suffix.size() && std::strcmp(path + length - suffix.size(), suffix.c_str()) == 0;
}

// Whether the event is `moment` (e.g. "create:") for a path that ends in its suffix.
bool Due(const char *moment, const char *path) {
  const std::string on = Setting("YENC_TEST_ON");
  const std::size_t length = std::strlen(moment);
  return on.compare(0, length, moment) == 0 && EndsWith(path, on.substr(length));
}

void Opening(const char *path, int flags) {
  if ((flags & O_CREAT) != 0 && Due("creating:", path)) Act();
}

void Opened(const char *path, int flags, int descriptor) {
  if ((flags & O_CREAT) != 0 && Due("create:", path)) Act();
  const std::string corrupt = Setting("YENC_TEST_CORRUPT_FILE");
  if (descriptor >= 0 && (flags & O_CREAT) != 0 && !corrupt.empty() && EndsWith(path, corrupt)) corrupted = descriptor;
}

// The write that YENC_TEST_CORRUPT names, changed; `count` when all of it was written.
ssize_t WriteCorrupted(ssize_t (*real)(int, const void *, size_t), int descriptor, const void *bytes, size_t count) {
  corrupted = -1;
  std::string changed(static_cast<const char *>(bytes), count);
  if (Setting("YENC_TEST_CORRUPT") == "drop") {
    changed.erase(count / 2, 1);
  } else {
    changed[count / 2] = static_cast<char>(changed[count / 2] ^ 0x04);
  }
  const ssize_t written = real(descriptor, changed.data(), changed.size());
  return written == static_cast<ssize_t>(changed.size()) ? static_cast<ssize_t>(count) : written;
}

// Whether the event is "folder:" for a folder named `path`, whose last component begins with its start.
bool FolderDue(const char *path) {
  const std::string on = Setting("YENC_TEST_ON");
  constexpr std::string_view kMoment = "folder:";
  if (!on.starts_with(kMoment)) return false;
  const char *slash = std::strrchr(path, '/');
  return std::string_view(slash != nullptr ? slash + 1 : path).starts_with(std::string_view(on).substr(kMoment.size()));
}

void Moving(const char *to) {
  if (Due("move:", to)) Act();
}

bool UnlinkFails(const char *path) {
  const std::string suffix = Setting("YENC_TEST_UNLINK_FAILS");
  if (suffix.empty() || !EndsWith(path, suffix)) return false;
  errno = EPERM;
  return true;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

// The system's open routine of that name, then the event.
int OpenThrough(const char *routine, const char *path, int flags, mode_t mode) {
  using Open = int (*)(const char *, int, ...);
  Opening(path, flags);
  const int descriptor = Next<Open>(routine)(path, flags, mode);
  Opened(path, flags, descriptor);
  return descriptor;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenThrough("open", path, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenThrough("open64", path, flags, mode);
}

__attribute__((visibility("default"))) int openat(int folder, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  using OpenAt = int (*)(int, const char *, int, ...);
  static const OpenAt real = Next<OpenAt>("openat");
  Opening(path, flags);
  const int descriptor = real(folder, path, flags, mode);
  Opened(path, flags, descriptor);
  return descriptor;
}

__attribute__((visibility("default"))) ssize_t write(int descriptor, const void *bytes, size_t count) {
  using Write = ssize_t (*)(int, const void *, size_t);
  static const Write real = Next<Write>("write");
  if (descriptor == STDOUT_FILENO) {
    const std::string log = Setting("YENC_TEST_STDOUT_WRITES");
    if (!log.empty()) {
      FILE *file = std::fopen(log.c_str(), "a");
      std::fprintf(file, "%zu\n", count);
      std::fclose(file);
    }
    if (Setting("YENC_TEST_ON") == "stdout") Act();
  }
  if (descriptor == corrupted && count > 0 &&
      ++corruptedWrites == std::atoi(Setting("YENC_TEST_CORRUPT_WRITE").c_str())) {
    return WriteCorrupted(real, descriptor, bytes, count);
  }
  return real(descriptor, bytes, count);
}

__attribute__((visibility("default"))) int poll(pollfd *watched, nfds_t count, int milliseconds) {
  using Poll = int (*)(pollfd *, nfds_t, int);
  static const Poll real = Next<Poll>("poll");
  static std::atomic<bool> polled{false};
  const std::string late = Setting("YENC_TEST_LATE_POLL");
  if (!late.empty() && !polled.exchange(true)) ::usleep(static_cast<useconds_t>(std::stoi(late)) * 1000);
  return real(watched, count, milliseconds);
}

__attribute__((visibility("default"))) int renameat2(int fromFolder, const char *from, int toFolder, const char *to,
                                                     unsigned flags) {
  using RenameAt2 = int (*)(int, const char *, int, const char *, unsigned);
  static const RenameAt2 real = Next<RenameAt2>("renameat2");
  Moving(to);
  return real(fromFolder, from, toFolder, to, flags);
}

__attribute__((visibility("default"))) int rename(const char *from, const char *to) {
  using Rename = int (*)(const char *, const char *);
  static const Rename real = Next<Rename>("rename");
  Moving(to);
  return real(from, to);
}

__attribute__((visibility("default"))) int link(const char *from, const char *to) {
  using Link = int (*)(const char *, const char *);
  static const Link real = Next<Link>("link");
  Moving(to);
  return real(from, to);
}

__attribute__((visibility("default"))) int mkdir(const char *path, mode_t mode) {
  using MakeFolder = int (*)(const char *, mode_t);
  static const MakeFolder real = Next<MakeFolder>("mkdir");
  const int made = real(path, mode);
  if (made == 0 && FolderDue(path)) Act();
  return made;
}

__attribute__((visibility("default"))) int unlink(const char *path) {
  using Unlink = int (*)(const char *);
  static const Unlink real = Next<Unlink>("unlink");
  return UnlinkFails(path) ? -1 : real(path);
}

__attribute__((visibility("default"))) int remove(const char *path) {
  using Remove = int (*)(const char *);
  static const Remove real = Next<Remove>("remove");
  return UnlinkFails(path) ? -1 : real(path);
}

}  // extern "C"
