/*
 * Converts between 32-bit floats and narrower formats by shifting and rebiasing the bit pattern.
 * Both directions set the sign aside and put it back last, so the work in between is on
 * magnitudes, whose order as integers is their order as numbers. The functions at the end fix the
 * rounding: half away from zero for 16 bits, toward zero for 24.
 */
#pragma once

// The 16-bit and 24-bit floating-point samples of TIFF and DNG files. Widening never gives a value that would poison
// later arithmetic: infinity becomes the largest finite value of the format, and NaN becomes 0.

#include <bit>
#include <cstdint>

/// A sign bit, an exponent and a mantissa, laid out by the rules of IEEE 754.
template <int kExponentBits, int kMantissaBits>
class ShortFloat {
 public:
  enum class Rounding { kTowardZero, kHalfAwayFromZero };

  static constexpr uint32_t FromFloat(float value, Rounding rounding) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = bits >> 31 << kSignShift;
    const uint32_t magnitude = bits & 0x7FFFFFFF;
    if (magnitude > kFloatInfinity) {
      // A NaN whose kept payload bits are all 0 would turn into infinity, so one bit is set.
      const uint32_t payload = (magnitude & kFloatMantissa) >> kDroppedBits;
      return sign | kInfinity | (payload != 0 ? payload : 1);
    }

    const int exponent = static_cast<int>(magnitude >> 23) - kBiasDifference;
    // Less than half the smallest step becomes a signed zero. The test also limits the right shift
    // below to kMantissaBits + 1.
    if (exponent < -kMantissaBits) return sign;
    const uint32_t aligned =
        exponent > 0 ? magnitude - (kBiasDifference << 23) : ((magnitude & kFloatMantissa) | 1 << 23) >> (1 - exponent);
    const uint32_t half = rounding == Rounding::kTowardZero ? 0 : 1 << (kDroppedBits - 1);
    // A carry out of the mantissa moves into the exponent, which gives the right next value: 65520
    // as Float16 rounds up to 0x7C00, infinity.
    const uint32_t rounded = (aligned + half) >> kDroppedBits;
    return sign | (rounded < kInfinity ? rounded : kInfinity);
  }

  static constexpr float ToFloat(uint32_t bits) {
    const uint32_t stored = bits & ((1 << kSignShift) - 1);
    const uint32_t magnitude = stored < kInfinity ? stored : kInfinity - 1;
    // An exponent field of 0 means no implicit leading 1, so the mantissa counts steps of
    // kSmallestStep, 2^-24 for Float16.
    const float value = magnitude >> kMantissaBits == 0
                            ? static_cast<float>(static_cast<int32_t>(magnitude)) * kSmallestStep
                            : std::bit_cast<float>((magnitude << kDroppedBits) + (kBiasDifference << 23));
    return stored > kInfinity ? 0 : bits >> kSignShift & 1 ? -value : value;
  }

 private:
  static constexpr uint32_t kFloatMantissa = 0x007FFFFF;
  static constexpr uint32_t kFloatInfinity = 0x7F800000;
  static constexpr int kSignShift = kExponentBits + kMantissaBits;
  static constexpr int kDroppedBits = 23 - kMantissaBits;
  static constexpr int kBiasDifference = 128 - (1 << (kExponentBits - 1));
  static constexpr uint32_t kInfinity = ((1 << kExponentBits) - 1) << kMantissaBits;
  static constexpr float kSmallestStep = std::bit_cast<float>((kBiasDifference + 1 - kMantissaBits) << 23);
};

using Float16 = ShortFloat<5, 10>;
using Float24 = ShortFloat<7, 16>;

constexpr uint16_t Float32ToFloat16(float value) {
  return Float16::FromFloat(value, Float16::Rounding::kHalfAwayFromZero);
}
constexpr uint32_t Float32ToFloat24(float value) { return Float24::FromFloat(value, Float24::Rounding::kTowardZero); }

constexpr float Float16ToFloat32(uint16_t bits) { return Float16::ToFloat(bits); }
constexpr float Float24ToFloat32(uint32_t bits) { return Float24::ToFloat(bits); }
