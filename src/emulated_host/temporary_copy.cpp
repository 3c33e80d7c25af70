/*
 * Copies a file into the temporary folder and deletes the copy in the destructor. The constructor
 * tries fresh names until one is free and sets the path only after a successful copy; if it
 * throws, no destructor runs.
 */
#include "emulated_host/temporary_copy.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace emulated_host {

namespace {

constexpr int kAttempts = 100;

std::atomic<std::uint64_t> copies{0};

// A name no other process or earlier copy has: random bits, the time and a count.
std::string FreshName(const std::filesystem::path &original) {
  static std::mt19937_64 bits{std::random_device{}() ^
                              static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  static std::mutex mutex;
  std::uint64_t random = 0;
  {
    // The generator is one for the whole process, and drawing from it changes its state, so
    // threads take turns.
    const std::lock_guard lock(mutex);
    random = bits();
  }
  // The count keeps names apart within the process even if a random number repeats. The extension
  // is kept, so a copy of x.so still ends in .so.
  return "emulated-host-" + std::to_string(random) + "-" + std::to_string(++copies) + original.extension().string();
}

}  // namespace

TemporaryCopy::TemporaryCopy(const std::filesystem::path &original) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder for a copy of the plugin: " + error.message());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path candidate = folder / FreshName(original);
    // Without overwrite_existing, the copy fails on a name that is already taken.
    if (std::filesystem::copy_file(original, candidate, std::filesystem::copy_options::none, error)) {
      path_ = candidate;
      return;
    }
    // A candidate that exists was probably taken, so another name may work. If none exists, the
    // failure lies elsewhere, such as a missing original, and retrying would not help.
    if (!std::filesystem::exists(candidate)) break;
  }
  throw std::runtime_error("cannot copy the plugin " + original.string() +
                           " to the temporary folder: " + error.message());
}

TemporaryCopy::~TemporaryCopy() {
  // With an error code, remove reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace emulated_host
