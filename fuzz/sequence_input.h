// The input of a class-sequence fuzzer read as a small program: bytes and
// words in order (0 once it is used up), and source files made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yenc::fuzz {

class Input {
 public:
  Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return value;
  }
  std::int32_t Integer() { return static_cast<std::int32_t>(Word()); }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A source of up to `largest` bytes from a seed of the input: random bytes,
// with those whose encoding is escaped (and a space, which is not) often among them.
inline std::string SourceBytes(Input &input, std::size_t largest) {
  constexpr unsigned char kSpecialBytes[] = {0xD6, 0xDF, 0xE0, 0xE3, 0x13, 0x04, 0xF6, 0x00, 0xFF};
  const std::size_t size = (std::size_t{input.Byte()} << 8 | input.Byte()) % (largest + 1);
  std::uint32_t state = input.Word() | 1u;
  std::string bytes(size, '\0');
  for (char &c : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>((state & 0x300) == 0 ? kSpecialBytes[(state >> 12) % sizeof kSpecialBytes] : state >> 24);
  }
  return bytes;
}

}  // namespace yenc::fuzz
