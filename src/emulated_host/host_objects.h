// The host objects a test or tool hands to the plugin: FolderItems, stream
// writers, and plain objects that offer no interface at all.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_host/object_table.h"

namespace emulated_host {

// What REALpathFromFolderItem gives for a FolderItem: its path; no string at
// all; or a path string for which REALConvertString gives no UTF-16 form.
enum class PathAnswer { kPath, kNoPath, kNoUtf16 };

class FolderItem : public HostObject {
 public:
  FolderItem(std::filesystem::path path, PathAnswer answer) : path_(std::move(path)), answer_(answer) {}

  const std::filesystem::path &Path() const { return path_; }
  PathAnswer Answer() const { return answer_; }

  // The native path's bytes, UTF-8 on every system.
  std::string PathBytes() const;
  // The file name, the property "Name".
  std::string Name() const;
  // Whether a file or folder exists at the path.
  bool Exists() const;

 private:
  std::filesystem::path path_;
  PathAnswer answer_;
};

// An IBinaryStreamWriter. By default it keeps every byte written to it and the
// size of every Write call; with a forward routine it hands each chunk on
// instead and keeps nothing (the command-line program writes them to its
// output), so its memory does not grow with the text, however long.
class StreamWriter : public HostObject {
 public:
  using Forward = std::function<void(std::string_view chunk)>;

  StreamWriter() = default;
  explicit StreamWriter(Forward forward) : forward_(std::move(forward)) {}

  void Write(std::string_view chunk);

  std::string Data() const;
  std::vector<std::size_t> ChunkSizes() const;

 private:
  Forward forward_;
  mutable std::mutex mutex_;
  std::string data_;
  std::vector<std::size_t> chunkSizes_;
};

class PlainObject : public HostObject {};

}  // namespace emulated_host
