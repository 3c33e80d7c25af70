// The lock of a table that many threads read at once: shared by readers,
// exclusive for changes. On Windows it is one plain mutex, since the
// std::shared_mutex of mingw-w64's thread library can hang under contention
// (eight threads building and releasing strings, under Wine).
#pragma once

#include <mutex>
#include <shared_mutex>

namespace emulated_host {

#ifdef _WIN32
class TableMutex {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  void lock_shared() { mutex_.lock(); }
  void unlock_shared() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};
#else
using TableMutex = std::shared_mutex;
#endif

}  // namespace emulated_host
