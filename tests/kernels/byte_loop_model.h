// A plain model of the byte loop, one byte at a time, each byte's rule and
// tests as the contract in kernels/byte_loop.h says them: the oracle that the
// portable loop is checked against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/byte_loop.h"

namespace yenc::test {

void ByteLoopModel(ByteLoopOutput &out, const std::uint8_t *block, std::size_t length);

}  // namespace yenc::test
