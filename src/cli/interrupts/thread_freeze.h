// Stops every other thread of the process where it stands, inside the plugin
// or in a system call alike, so that the caller can clean up knowing that no
// other thread does anything more before the process ends: no file the class
// was about to create appears after its name was cleaned up.
//
// Each thread is sent a signal whose handler says so through a pipe and
// never returns. Afterwards the caller should make system calls only: a
// stopped thread may hold any lock, malloc's and stdio's included.
#pragma once

namespace yenc_cli {

// Returns once every other thread has stopped or ended, or after a second
// should one neither stop nor end.
void FreezeOtherThreads();

}  // namespace yenc_cli
