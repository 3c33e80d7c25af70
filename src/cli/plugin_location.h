// Which plugin file to load: the one named by --plugin, else by the
// environment variable YENC_PLUGIN, else YEncEncoder.so next to the program;
// always as an absolute path.
#pragma once

#include <string>

namespace yenc_cli {

std::string PluginPath(const std::string &fromCommandLine);

}  // namespace yenc_cli
