// The private folders (.yenc-XXXXXX, see staging_folder.h) that runs killed
// before their end (SIGKILL, the OOM killer, a power cut) left in an output
// folder: a folder of this user that no live run holds locked. The next run
// into that folder removes them, with the files in them, which only such a
// run wrote; a folder whose run is alive, or that holds a folder, is left alone.
//
// A folder is made before it can be locked: so a sweep holds the output
// folder itself locked (flock, exclusive), and a run making its folder holds
// it shared until its own is locked, so that no sweep ever sees one in
// between. A sweep that cannot take that lock at once removes nothing: the
// folders stay for a later run.
#pragma once

#include <string>
#include <vector>

#include "cli/interrupts/incomplete_files.h"

namespace yenc_cli {

struct StaleSweep {
  std::vector<std::string> removed;               // the folders removed
  std::vector<IncompleteFiles::NotRemoved> kept;  // those that could not be
};

StaleSweep RemoveStaleStagingFolders(const std::string &outputFolder);

}  // namespace yenc_cli
