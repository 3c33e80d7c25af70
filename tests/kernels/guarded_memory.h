// Memory whose last usable byte is followed by a page that cannot be touched,
// so a kernel that reads or writes one byte too far crashes the test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yenc::test {

class GuardedMemory {
 public:
  explicit GuardedMemory(std::size_t size);
  ~GuardedMemory();
  GuardedMemory(const GuardedMemory &) = delete;
  GuardedMemory &operator=(const GuardedMemory &) = delete;

  // The last `size` bytes before the guard page (size at most the capacity).
  std::uint8_t *End(std::size_t size) const { return guard_ - size; }

 private:
  std::uint8_t *base_ = nullptr;
  std::uint8_t *guard_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace yenc::test
