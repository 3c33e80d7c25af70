/*
 * Sets up and tears down the host and plugin for each test, and checks recorded host calls for
 * correct locking. Start builds the host before the plugin that refers to it, then takes the
 * handle count that TearDown compares against. The trace checks work on line prefixes and order,
 * and build on one another: the stream check first runs the job check.
 */
#include "plugin_fixture.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <system_error>

#include "emulated_host/handle_count.h"

namespace yenc::plugin_test {

std::filesystem::path PluginFile() {
#ifdef _WIN32
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return std::filesystem::path(program).parent_path() / YENC_PLUGIN_FILE;
#else
  // The link names the running program, so the result does not depend on the working directory.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / YENC_PLUGIN_FILE;
#endif
}

// A shorter prefix counts more: "REALLockObject(" matches locks of every class,
// "REALLockObject(YEncEncoder" only the encoder's.
std::size_t Calls(const std::vector<std::string> &trace, std::string_view call) {
  return static_cast<std::size_t>(
      std::count_if(trace.begin(), trace.end(), [&](const std::string &line) { return line.starts_with(call); }));
}

void ExpectHeldForTheJob(const std::vector<std::string> &trace) {
  EXPECT_EQ(Calls(trace, "REALLockObject(YEncEncoder"), 1u);
  EXPECT_EQ(Calls(trace, "REALUnlockObject(YEncEncoder"), 1u);
  EXPECT_EQ(Calls(trace, "REALLockObject(StreamWriter"), 1u);
  EXPECT_EQ(Calls(trace, "REALUnlockObject(StreamWriter"), 1u);
  // One encoder and one stream make 2, so a lock on any other object fails here.
  EXPECT_EQ(Calls(trace, "REALLockObject("), 2u);
  EXPECT_EQ(Calls(trace, "REALUnlockObject("), 2u);
  const auto at = [&](std::string_view call) {
    return std::find_if(trace.begin(), trace.end(), [call](const std::string &line) { return line.starts_with(call); });
  };
  EXPECT_LT(at("REALLockObject(YEncEncoder"), at("REALLockObject(StreamWriter")) << "the object is held first";
  EXPECT_LT(at("REALUnlockObject(StreamWriter"), at("REALUnlockObject(YEncEncoder")) << "and let go last";
}

void ExpectStreamHeldAroundWrites(const std::vector<std::string> &trace) {
  ExpectHeldForTheJob(trace);
  EXPECT_GE(Calls(trace, "Write("), 1u);
  const auto starts = [](std::string_view call) {
    return [call](const std::string &line) { return line.starts_with(call); };
  };
  const auto lock = std::find_if(trace.begin(), trace.end(), starts("REALLockObject(StreamWriter"));
  const auto unlock = std::find_if(trace.begin(), trace.end(), starts("REALUnlockObject(StreamWriter"));
  // The search stops at the lock and returns it when no earlier line is a Write.
  EXPECT_EQ(std::find_if(trace.begin(), lock, starts("Write(")), lock) << "Write before the stream was locked";
  EXPECT_EQ(std::find_if(unlock, trace.end(), starts("Write(")), trace.end()) << "Write after the stream was unlocked";
}

void PluginTest::Start(emulated_host::HostOptions options, const std::vector<std::string_view> &withheld) {
  host_.emplace(options);
  // Must precede loading, so that the entries are already withheld when the plugin starts up.
  for (std::string_view entry : withheld) host_->Withhold(entry);
  host_->SetTracing(true);
  plugin_.emplace(*host_, PluginFile());
  // Taken after loading, so handles opened by that count as baseline.
  handlesAtStart_ = emulated_host::OpenHandleCount();
}

void PluginTest::TearDown() {
  // Without a Start there is no host to check.
  if (!host_) return;
  EXPECT_EQ(emulated_host::OpenHandleCount(), handlesAtStart_) << "a file handle was left open";
  // Where the count tells nothing (under Wine it reads 0), an open file shows
  // here: Windows removes no file that is open without delete sharing.
  std::error_code error;
  std::filesystem::remove_all(folder_.path(), error);
  EXPECT_FALSE(error) << "a file in the test's folder is still open: " << error.message();
  // The plugin goes before the host it was given, and before the report, which therefore covers
  // unloading too.
  plugin_.reset();
  EXPECT_EQ(host_->ProblemReport(), "");
  host_.reset();
}

}  // namespace yenc::plugin_test
