// The plugin's objects linked into the test program, started afresh for each
// new emulated Host. REALPluginMain starts the library once per process and
// then does nothing, so a program that makes a Host per case hands the host
// this routine instead: the same start-up steps, run every time.
#pragma once

#include <optional>

#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_decoder_object.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc::test {

void StartLinkedPlugin(emulated_host::Resolver resolver);

// A Host with the linked plugin started on it. The seam must be in place
// before it is made: start-up looks up CreateFileW through it.
class LinkedPluginHost {
 public:
  // `start` runs in place of REALPluginMain; a test may hand the library a
  // resolver of its own there, and then call StartLinkedPlugin with it.
  explicit LinkedPluginHost(emulated_host::HostOptions options = {},
                            emulated_host::PluginMain start = &StartLinkedPlugin);
  ~LinkedPluginHost();
  LinkedPluginHost(const LinkedPluginHost &) = delete;
  LinkedPluginHost &operator=(const LinkedPluginHost &) = delete;

  emulated_host::Host &host() { return host_; }
  emulated_host::YEncEncoderObject NewEncoder() { return {host_, plugin_->Class("YEncEncoder")}; }
  emulated_host::YEncDecoderObject NewDecoder() { return {host_, plugin_->Class("YEncDecoder")}; }

 private:
  emulated_host::Host host_;
  std::optional<emulated_host::LoadedPlugin> plugin_;
};

}  // namespace yenc::test
