/*
 * Makes an output folder with its parents, and lists the regular files below a folder by a
 * depth-first walk. Walk carries two paths down together, the real one to open and the one
 * relative to the start, and appends to a single list. A folder that cannot be read becomes an
 * entry with its problem set, so the rest of the walk goes on.
 */
#include "cli/sources/folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "cli/reporting/failure_reasons.h"

namespace yenc_cli {

namespace {

std::string Joined(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names in `folder`, sorted by their bytes; false, with errno set, when it cannot be read.
bool NamesIn(const std::string &folder, std::vector<std::string> &names) {
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  // readdir returns null both at the end and on failure; only errno tells them apart.
  errno = 0;
  while (const dirent *entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(listing);
  // closedir may change errno, which Walk turns into words.
  errno = error;
  std::sort(names.begin(), names.end());
  return error == 0;
}

void Walk(const std::string &folder, const std::string &subfolder, std::vector<FoundFile> &found) {
  std::vector<std::string> names;
  if (!NamesIn(folder, names)) {
    found.push_back({folder, subfolder, "the folder cannot be read: " + SystemReason(errno)});
    return;
  }
  for (const std::string &name : names) {
    const std::string path = Joined(folder, name);
    struct stat status {};
    // An entry gone since the listing is passed over. As lstat reports a link itself, a link to a
    // parent folder cannot make the walk endless.
    if (::lstat(path.c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) found.push_back({path, subfolder, ""});
    if (S_ISDIR(status.st_mode)) Walk(path, Joined(subfolder, name), found);
  }
}

}  // namespace

std::string MakeFolders(const std::string &folder) {
  struct stat status {};
  // Each parent from the top down, the way mkdir -p makes them.
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string path = folder.substr(0, end);
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return SystemReason(errno);
    if (end == std::string::npos) break;
  }
  // EEXIST is also what mkdir gives for a plain file of that name, so the type is checked here.
  if (::stat(folder.c_str(), &status) != 0) return SystemReason(errno);
  return S_ISDIR(status.st_mode) ? "" : "not a folder";
}

std::vector<FoundFile> RegularFilesUnder(const std::string &folder) {
  std::vector<FoundFile> found;
  Walk(folder, "", found);
  return found;
}

}  // namespace yenc_cli
