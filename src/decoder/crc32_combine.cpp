#include "decoder/crc32_combine.h"

namespace yenc {

namespace {

// Polynomials in the CRC's reflected order: bit 31 is x^0.
constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;
constexpr std::uint32_t kOne = 0x80000000u;
constexpr std::uint32_t kXToThe8 = kOne >> 8;

// a times b modulo the polynomial: b is multiplied by x once per bit of a.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if ((a & bit) != 0) product ^= b;
    b = (b & 1u) != 0 ? (b >> 1) ^ kReflectedPolynomial : b >> 1;
  }
  return product;
}

// x^(8n) modulo the polynomial, by squaring.
std::uint32_t XToThe8N(std::uint64_t n) {
  std::uint32_t result = kOne;
  std::uint32_t power = kXToThe8;
  for (; n != 0; n >>= 1) {
    if ((n & 1u) != 0) result = MultiplyModulo(result, power);
    power = MultiplyModulo(power, power);
  }
  return result;
}

}  // namespace

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::int64_t secondLength) {
  if (secondLength <= 0) return first;
  return MultiplyModulo(XToThe8N(static_cast<std::uint64_t>(secondLength)), first) ^ second;
}

}  // namespace yenc
