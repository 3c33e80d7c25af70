// SetFilePointer on a handle that reads ahead: the bytes read after a move are
// those at the new position, wherever the move lands against the blocks read
// ahead, and a refused move leaves them where the reader stood.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"
#include "support/noise_bytes.h"

namespace k32::linux_layer::testing {
namespace {

// Longer than the whole ring of blocks read ahead, and no byte pattern repeats within it.
constexpr std::size_t kFileSize = 9 * 128 * 1024 + 777;

using yenc::test::NoiseBytes;

std::string Read(HANDLE file, std::size_t count) {
  std::string buffer(count, '\0');
  DWORD read = 0;
  EXPECT_EQ(ReadFile(file, buffer.data(), static_cast<DWORD>(count), &read, nullptr), 1);
  buffer.resize(read);
  return buffer;
}

// The 64-bit position that SetFilePointer gives with a high half.
std::int64_t Move(HANDLE file, std::int64_t distance, DWORD method) {
  LONG high = static_cast<LONG>(distance >> 32);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(static_cast<std::uint32_t>(distance)), &high, method);
  if (low == kInvalidSetFilePointer && GetLastError() != kNoError) return -1;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
}

struct MoveCase {
  const char *label;
  std::size_t readFirst;  // bytes read before the move: none, within the first block, or into the ring
  std::int64_t distance;
  DWORD method;
  std::int64_t position;  // where the move lands
};

class FilePointerMoves : public LayerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FilePointerMoves, ReadOnFromTheNewPosition) {
  const MoveCase &c = GetParam();
  const std::string bytes = NoiseBytes(kFileSize);
  WriteContent(PathOf("file.bin"), bytes);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  for (std::size_t done = 0; done < c.readFirst; done += 8192) {
    const std::size_t count = std::min<std::size_t>(8192, c.readFirst - done);
    ASSERT_TRUE(Read(file.get(), count) == bytes.substr(done, count));
  }
  EXPECT_EQ(Move(file.get(), c.distance, c.method), c.position);
  const auto at = static_cast<std::size_t>(c.position);
  const std::string due = at < kFileSize ? bytes.substr(at, 300'000) : "";
  EXPECT_TRUE(Read(file.get(), 300'000) == due) << "the bytes after the move";
  EXPECT_EQ(Move(file.get(), 0, kFileCurrent), static_cast<std::int64_t>(at + due.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FilePointerMoves,
    ::testing::Values(MoveCase{"begin_untouched", 0, 5000, kFileBegin, 5000},
                      MoveCase{"back_within_the_first_block", 16384, 100, kFileBegin, 100},
                      MoveCase{"forward_within_the_served_block", 16384, 1000, kFileCurrent, 17384},
                      MoveCase{"back_while_reading_ahead", 700'000, -600'000, kFileCurrent, 100'000},
                      MoveCase{"forward_past_the_ring", 300'000, 800'000, kFileBegin, 800'000},
                      MoveCase{"from_the_end", 300'000, -10, kFileEnd, kFileSize - 10},
                      MoveCase{"to_the_end", 300'000, 0, kFileEnd, kFileSize},
                      MoveCase{"past_the_end", 300'000, 5, kFileEnd, kFileSize + 5}),
    CaseLabel());

struct RefusedMoveCase {
  const char *label;
  std::int64_t distance;
  bool withHigh;
  DWORD method;
  DWORD error;
};

class RefusedMoves : public LayerTest, public ::testing::WithParamInterface<RefusedMoveCase> {};

// The position stays where the reader stood, the bytes read ahead included.
TEST_P(RefusedMoves, LeaveThePositionWhereItWas) {
  const RefusedMoveCase &c = GetParam();
  const std::string bytes = NoiseBytes(kFileSize);
  WriteContent(PathOf("file.bin"), bytes);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  ASSERT_TRUE(Read(file.get(), 400'000) == bytes.substr(0, 400'000));
  LONG high = static_cast<LONG>(c.distance >> 32);
  EXPECT_EQ(SetFilePointer(file.get(), static_cast<LONG>(static_cast<std::uint32_t>(c.distance)),
                           c.withHigh ? &high : nullptr, c.method),
            kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), c.error);
  EXPECT_TRUE(Read(file.get(), 8192) == bytes.substr(400'000, 8192)) << "the bytes where the reader stood";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedMoves,
    ::testing::Values(RefusedMoveCase{"before_the_start", -400'001, true, kFileCurrent, kErrorNegativeSeek},
                      RefusedMoveCase{"negative_from_the_start", -1, false, kFileBegin, kErrorNegativeSeek},
                      RefusedMoveCase{"unknown_method", 0, true, 3, kErrorInvalidParameter}),
    CaseLabel());

// `count` bytes in requests of 8,192, as the encoder makes them.
std::string ReadAsTheEncoder(HANDLE file, std::size_t count) {
  std::string bytes;
  for (std::string piece = "-"; bytes.size() < count && !piece.empty();) {
    piece = Read(file, std::min<std::size_t>(8192, count - bytes.size()));
    bytes += piece;
  }
  return bytes;
}

// A read after a move starts a new run, as a read after the open does: the
// first blocks of it (a part of a Usenet set, read by the object seeking to
// it) cost no reading thread, and one starts only once the run is long.
TEST_F(LayerTest, AMoveStartsReadingAheadAnew) {
  constexpr std::size_t kBlock = 128 * 1024;
  const std::string bytes = NoiseBytes(20 * kBlock);
  WriteContent(PathOf("file.bin"), bytes);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  ASSERT_TRUE(ReadAsTheEncoder(file.get(), 9 * kBlock) == bytes.substr(0, 9 * kBlock));
  // Counted while a long run reads ahead: a sanitizer's own thread may start with the first.
  const std::size_t readingAhead = ThreadCount();
  ASSERT_EQ(Move(file.get(), 1000, kFileBegin), 1000);
  ASSERT_TRUE(ReadAsTheEncoder(file.get(), 3 * kBlock) == bytes.substr(1000, 3 * kBlock));
  EXPECT_EQ(ThreadCount(), readingAhead - 1) << "the first blocks after a move";
  ASSERT_TRUE(ReadAsTheEncoder(file.get(), 6 * kBlock) == bytes.substr(1000 + 3 * kBlock, 6 * kBlock));
  EXPECT_EQ(ThreadCount(), readingAhead) << "once the run after the move is long";
}

// Beyond 4 GiB, in a sparse file, the high half carries the position both
// ways; a low half of all ones is a position, told by NO_ERROR. Without a
// high half a position must fit in 32 bits.
TEST_F(LayerTest, PositionsBeyond4GiBTakeTheHighHalf) {
  constexpr std::int64_t kMarkAt = 0x1'0000'1000;
  constexpr std::int64_t kSize = 0x1'8000'0000;
  WriteContent(PathOf("sparse.bin"), "");
  {
    const int descriptor = ::open(PathOf("sparse.bin").c_str(), O_WRONLY);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::ftruncate(descriptor, kSize), 0);
    ASSERT_EQ(::pwrite(descriptor, "mark", 4, kMarkAt), 4);
    ::close(descriptor);
  }
  const ScopedHandle file(Open("sparse.bin", kGenericRead, kFileShareRead, kOpenExisting));
  ASSERT_TRUE(Read(file.get(), 200'000) == std::string(200'000, '\0'));
  EXPECT_EQ(Move(file.get(), kMarkAt, kFileBegin), kMarkAt);
  EXPECT_EQ(Read(file.get(), 4), "mark");
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, kFileCurrent), kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(Read(file.get(), 1), std::string(1, '\0'));
  EXPECT_EQ(Move(file.get(), 0xFFFF'FFFF - (kMarkAt + 5), kFileCurrent), 0xFFFF'FFFF);
  EXPECT_EQ(GetLastError(), kNoError);
  EXPECT_EQ(Move(file.get(), -kSize, kFileEnd), 0);
  ::unlink(PathOf("sparse.bin").c_str());
}

}  // namespace
}  // namespace k32::linux_layer::testing
