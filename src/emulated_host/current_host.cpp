/*
 * Turns the process-wide current Host into a reference, so that routines need no null check of
 * their own: with none alive, this does not return.
 */
#include "emulated_host/current_host.h"

#include <cstdio>
#include <cstdlib>

namespace emulated_host {

Host &CurrentHost(const char *routine) {
  Host *host = Host::Current();
  if (host == nullptr) {
    std::fprintf(stderr, "emulated host: the plugin called %s while no Host was alive\n", routine);
    std::abort();
  }
  return *host;
}

}  // namespace emulated_host
