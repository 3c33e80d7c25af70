// Which plugin file to load: the one named by --plugin, else by the
// environment variable YENC_PLUGIN, else YEncEncoder.so next to the program
// (the build tree), else the one in the installed tree (lib/yenc/ beside the
// program's bin/); always as an absolute path.
#pragma once

#include <string>

namespace yenc_cli {

std::string PluginPath(const std::string &fromCommandLine);

}  // namespace yenc_cli
