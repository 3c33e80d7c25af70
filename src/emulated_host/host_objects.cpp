/*
 * Gives the host objects their behaviour: path text and existence for FolderItem, and a locked
 * store or hand-over of chunks for StreamWriter.
 */
#include "emulated_host/host_objects.h"

#include <system_error>

namespace emulated_host {

namespace {

std::string Utf8(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char *>(text.data()), text.size()};
}

}  // namespace

std::string FolderItem::PathBytes() const { return Utf8(path_); }

std::string FolderItem::Name() const { return Utf8(path_.filename()); }

bool FolderItem::Exists() const {
  // With an error code, a path that cannot be examined counts as not existing instead of throwing.
  std::error_code error;
  return std::filesystem::exists(path_, error);
}

void StreamWriter::Write(std::string_view chunk) {
  const std::lock_guard lock(mutex_);
  // The forward routine runs under the lock, so chunks from several threads arrive one at a time;
  // it must not call back into this writer.
  if (forward_) {
    forward_(chunk);
    return;
  }
  chunkSizes_.push_back(chunk.size());
  data_.append(chunk);
}

std::string StreamWriter::Data() const {
  const std::lock_guard lock(mutex_);
  return data_;
}

std::vector<std::size_t> StreamWriter::ChunkSizes() const {
  const std::lock_guard lock(mutex_);
  return chunkSizes_;
}

}  // namespace emulated_host
