// A test of the plugin as the IDE uses it: a fresh emulated Host, the plugin
// loaded from its built file (a fresh copy per test, so fresh process-wide
// state inside it), a fresh folder for the test's files, and at the end no
// string, object reference or file handle left over and no rule of the host
// broken.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_decoder_object.h"
#include "emulated_host/yenc_encoder_object.h"
#include "support/temp_dir.h"

namespace yenc::plugin_test {

// Every byte value, escapes included, in an order that is no simple run.
// Byte i depends on i alone, so a longer source begins with a shorter one.
inline std::string SourceBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

// The built plugin, which lies next to the test program.
std::filesystem::path PluginFile();

// How many lines of the trace start with `call`, e.g. "REALLockObject(".
std::size_t Calls(const std::vector<std::string> &trace, std::string_view call);

// The trace of one stream call that ran its job: the object locked once, the
// stream locked once, then both unlocked once, the object last.
void ExpectHeldForTheJob(const std::vector<std::string> &trace);

// The trace of one stream call that ran a pass: held for the job, with at
// least one Write, all while the stream was locked.
void ExpectStreamHeldAroundWrites(const std::vector<std::string> &trace);

class PluginTest : public ::testing::Test {
 protected:
  // Makes the host, withholds the entry points and loads the plugin. Tracing
  // is on from the start, so the trace shows the start-up as well.
  void Start(emulated_host::HostOptions options = {}, const std::vector<std::string_view> &withheld = {});
  void TearDown() override;

  emulated_host::Host &host() { return *host_; }
  emulated_host::LoadedPlugin &plugin() { return *plugin_; }
  // std::runtime_error when the plugin registered no YEncEncoder.
  const emulated_host::RegisteredClass &YEncClass() const { return plugin_->Class("YEncEncoder"); }
  emulated_host::YEncEncoderObject NewEncoder() { return {*host_, YEncClass()}; }
  // std::runtime_error when the plugin registered no YEncDecoder.
  const emulated_host::RegisteredClass &DecoderClass() const { return plugin_->Class("YEncDecoder"); }
  emulated_host::YEncDecoderObject NewDecoder() { return {*host_, DecoderClass()}; }
  const test::TempDir &folder() const { return folder_; }

 private:
  std::optional<emulated_host::Host> host_;
  std::optional<emulated_host::LoadedPlugin> plugin_;
  std::size_t handlesAtStart_ = 0;
  test::TempDir folder_;
};

}  // namespace yenc::plugin_test
