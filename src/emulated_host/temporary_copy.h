// A copy of a file under a fresh, unique name in the temporary folder,
// removed when the object goes. The loader loads each plugin from one, so
// that every load gets its own process-wide state inside the plugin: a
// library loaded twice from the same path is the same library, statics and all.
#pragma once

#include <filesystem>

namespace emulated_host {

class TemporaryCopy {
 public:
  // std::runtime_error when the file cannot be copied.
  explicit TemporaryCopy(const std::filesystem::path &original);
  TemporaryCopy(const TemporaryCopy &) = delete;
  TemporaryCopy &operator=(const TemporaryCopy &) = delete;
  ~TemporaryCopy();

  const std::filesystem::path &Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace emulated_host
