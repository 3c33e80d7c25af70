/*
 * Loads a whole list into memory, then cuts it at each separator and appends the pieces to the
 * caller's vector. Success is an empty string, and names found before a bad entry stay appended.
 */
#include "cli/options/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/options/options.h"

namespace yenc_cli {

namespace {

// The whole of the list; false, with errno set, when it cannot be read.
bool ReadAll(int descriptor, std::string &text) {
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    // A signal can interrupt read before it delivers anything; the list is not at its end then.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    text.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string ReadFileList(const std::string &path, char separator, std::vector<std::string> &names) {
  const bool standardInput = path == kStandardInput;
  const int descriptor = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  const bool read = descriptor >= 0 && ReadAll(descriptor, text);
  // Saved at once, because close may change errno before strerror uses it.
  const int error = errno;
  if (!standardInput && descriptor >= 0) ::close(descriptor);
  const std::string list = standardInput ? "the list on standard input" : "the list '" + path + "'";
  if (!read) return list + " cannot be read: " + std::strerror(error);
  std::size_t start = 0;
  // A closing separator puts start at the end of the text, so "a\nb\n" and "a\nb" both give two
  // names, while "a\n\nb" fails at entry 2.
  for (std::size_t number = 1; start < text.size(); ++number) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end == start) return list + " holds an empty file name, as entry " + std::to_string(number);
    names.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return "";
}

}  // namespace yenc_cli
