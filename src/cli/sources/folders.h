// Folders as the program reads and makes them: an output folder made with its
// parents when missing, as mkdir -p makes it, and the regular files under a
// folder that -r encodes.
#pragma once

#include <string>
#include <vector>

namespace yenc_cli {

// Makes `folder` and the parents it lacks, with the mode that the umask
// leaves of 0777; empty when it is there afterwards, else why not.
std::string MakeFolders(const std::string &folder);

struct FoundFile {
  std::string path;       // the folder given, then the path below it
  std::string subfolder;  // the folders between the one given and the file; empty for its own files
  std::string problem;    // not empty: `path` is a folder below that cannot be read, and why
};

// The regular files under `folder`, in the order of their names' bytes, each
// folder's files and sub-folders taken in one order. Links are not followed,
// and what is neither a regular file nor a folder is left out.
std::vector<FoundFile> RegularFilesUnder(const std::string &folder);

}  // namespace yenc_cli
