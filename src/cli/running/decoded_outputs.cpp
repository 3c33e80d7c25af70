/*
 * Hands out numbered files in a private folder, which is made on the first request, and renames a
 * finished one to its final path. Staged sets folder_ and counts files_, and the destructor
 * rebuilds the paths to remove from these two.
 */
#include "cli/running/decoded_outputs.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/result_messages.h"
#include "contract/yenc_encoder.h"

namespace yenc_cli {

DecodedOutputs::~DecodedOutputs() {
  if (folder_.empty()) return;
  std::vector<std::string> paths{folder_};
  // The list also names files that Place has already moved away.
  for (int file = 1; file <= files_; ++file) paths.push_back(folder_ + "/" + std::to_string(file));
  incomplete_.Remove(paths);
}

std::string DecodedOutputs::Final(const std::string &name) const {
  if (outputFolder_.empty()) return name;
  return outputFolder_ + (outputFolder_.back() == '/' ? "" : "/") + name;
}

std::string DecodedOutputs::Staged(std::string &problem) {
  if (folder_.empty()) {
    // The template is overwritten in place by mkdtemp, so afterwards pattern holds the real folder
    // name.
    std::string pattern = Final(".yenc-XXXXXX");
    // An interrupt between the two calls leaves an empty folder at worst.
    if (::mkdtemp(pattern.data()) == nullptr) {
      problem = "a private folder cannot be made in " + (outputFolder_.empty() ? std::string(".") : outputFolder_) +
                ": " + SystemReason(errno);
      return "";
    }
    folder_ = pattern;
    incomplete_.Add(folder_, IncompleteFiles::Kind::kTemporary);
  }
  std::string path = folder_ + "/" + std::to_string(++files_);
  incomplete_.Add(path, IncompleteFiles::Kind::kOutput);
  return path;
}

std::string DecodedOutputs::Place(const std::string &staged, const std::string &final) {
  const int moved = force_ ? ::rename(staged.c_str(), final.c_str())
                           : ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE);
  if (moved == 0) return "";
  // Saved first, because building the strings below may change errno.
  const int error = errno;
  if (error == EEXIST) return DescribeResult(yenc::kResultDestinationExists) + " (" + final + ")";
  return "destination cannot be written (" + final + "): " + SystemReason(error);
}

}  // namespace yenc_cli
