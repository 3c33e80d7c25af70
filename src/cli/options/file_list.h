// The names of --files-from (one a line) and --files0-from (each ended by a
// NUL byte), read from a file or, for "-", from standard input.
#pragma once

#include <string>
#include <vector>

namespace yenc_cli {

// Appends the names of the list at `path`, each ended by `separator` (the
// last may lack it); empty when it worked, else why not.
std::string ReadFileList(const std::string &path, char separator, std::vector<std::string> &names);

}  // namespace yenc_cli
