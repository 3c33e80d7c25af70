// A private folder in the temporary folder ($TMPDIR, else /tmp) for sources
// that the class could not encode truthfully where they are: standard input,
// pipes and files that report no size are copied into it first, so that the
// class sees a regular file whose size is known before its text begins; a
// file encoded under another name is reached through a link of that name.
//
// Each entry has a folder of its own, so two sources may share a name. The
// folder and all in it are listed as incomplete, so an interrupted run removes
// them, and are removed at the end of the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/interrupts/incomplete_files.h"

namespace yenc_cli {

class SpoolFolder {
 public:
  explicit SpoolFolder(IncompleteFiles &incomplete) : incomplete_(incomplete) {}
  SpoolFolder(const SpoolFolder &) = delete;
  SpoolFolder &operator=(const SpoolFolder &) = delete;
  ~SpoolFolder();

  struct Copy {
    std::string path;  // the copy, named `name`; empty when it failed
    std::int64_t size = 0;
    std::string problem;  // why it failed, in words
  };

  // Reads `descriptor` to its end into a new file named `name`. Without
  // `limit`, the copy may take the free space of the temporary folder less 5%
  // of its file system, so that a source without end never fills the disk.
  // `copying` is told the copy's path once it is made, before it fills.
  Copy Spool(int descriptor, const std::string &name, std::optional<std::int64_t> limit,
             const std::function<void(const std::string &copy)> &copying);

  // A link named `name` to the file at `target`; empty, and `problem` set, when it cannot be made.
  std::string Link(const std::string &target, const std::string &name, std::string &problem);

  // Removes every copy, link and folder; those that could not be removed.
  std::vector<IncompleteFiles::NotRemoved> Clear();

 private:
  // A new folder for one entry, made with the private folder as needed; empty, and `problem` set, on failure.
  std::string EntryFolder(std::string &problem);
  void Discard(const std::vector<std::string> &paths);

  IncompleteFiles &incomplete_;
  std::string root_;
  std::vector<std::string> made_;  // every path made, oldest first
  int entries_ = 0;
};

}  // namespace yenc_cli
