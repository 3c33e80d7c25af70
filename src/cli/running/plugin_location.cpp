#include "cli/running/plugin_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace yenc_cli {

namespace {

constexpr const char *kPluginFileName = "YEncEncoder.so";

}  // namespace

std::string PluginPath(const std::string &fromCommandLine) {
  const char *fromEnvironment = std::getenv("YENC_PLUGIN");
  const std::string named = !fromCommandLine.empty()     ? fromCommandLine
                            : fromEnvironment != nullptr ? fromEnvironment
                                                         : "";
  // A path without a folder is a file in the current folder, not a name for
  // the system's library search.
  std::error_code error;
  if (!named.empty()) {
    const std::filesystem::path absolute = std::filesystem::absolute(named, error);
    return error ? named : absolute.string();
  }
  // The program's own file, wherever it was started from and through whatever link.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string("./") + kPluginFileName;
  // In the build tree the plugin lies next to the program; in an installed
  // tree it lies in its own folder, at the same place relative to the program.
  const std::filesystem::path beside = program.parent_path() / kPluginFileName;
  if (std::filesystem::exists(beside, error)) return beside.string();
  return (program.parent_path() / YENC_PLUGIN_DIR_FROM_PROGRAM / kPluginFileName).lexically_normal().string();
}

}  // namespace yenc_cli
