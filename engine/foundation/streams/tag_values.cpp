// The members of dng_stream that read the values of TIFF fields.

#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "foundation/streams/tag_type.h"

namespace {

template <class Int>
dng_rational<Int> GetRational(dng_stream& stream) {
  // The numerator comes first in the stream, so it must be read before the denominator.
  const Int numerator = stream.GetValue<Int>();
  return {numerator, stream.GetValue<Int>()};
}

/// Keeps up to four decimals, fewer for large values.
template <class Int>
dng_rational<Int> DecimalFraction(double value) {
  // 2.5 ends as 25000/10000. 123456.7 stops after one step, once it has reached a million, and
  // gives 1234567/10. Zero stays 0/1.
  Int denominator = 1;
  while (denominator < 10'000 && value != 0 && std::abs(value) < 1'000'000) {
    denominator *= 10;
    value *= 10;
  }
  return {RoundTo<Int>(value), denominator};
}

// Widening first matters for the lowest int32_t, whose absolute value, 2147483648, does not fit
// the signed type.
uint32_t Magnitude(int32_t value) { return static_cast<uint32_t>(std::abs(int64_t{value})); }

}  // namespace

double dng_stream::TagValue_real64(uint32_t tagType) {
  switch (tagType) {
    case kTypeByte: return Get_uint8();
    case kTypeShort: return Get_uint16();
    case kTypeLong:
    case kTypeIFD: return Get_uint32();
    case kTypeSByte: return Get_int8();
    case kTypeSShort: return Get_int16();
    case kTypeSLong: return Get_int32();
    case kTypeRational: return GetRational<uint32_t>(*this).As_real64();
    case kTypeSRational: return GetRational<int32_t>(*this).As_real64();
    case kTypeFloat: return Get_real32();
    case kTypeDouble: return Get_real64();
    // Text, undefined and unknown types give 0 without reading, so the stream stays where it was.
    default: return 0;
  }
}

// A double holds every 32-bit integer exactly, so the integer types need no path of their own.
uint32_t dng_stream::TagValue_uint32(uint32_t tagType) { return RoundTo<uint32_t>(TagValue_real64(tagType)); }

int32_t dng_stream::TagValue_int32(uint32_t tagType) { return RoundTo<int32_t>(TagValue_real64(tagType)); }

dng_urational dng_stream::TagValue_urational(uint32_t tagType) {
  switch (tagType) {
    case kTypeRational: return GetRational<uint32_t>(*this);
    case kTypeSRational: {
      const auto [n, d] = GetRational<int32_t>(*this);
      // Equal signs cancel, so -3/-4 becomes 3/4. A negative fraction has no unsigned form and
      // becomes 0/1.
      return (n < 0) == (d < 0) ? dng_urational(Magnitude(n), Magnitude(d)) : dng_urational(0, 1);
    }
    case kTypeFloat:
    // Negative values are raised to zero. With 0.0 as the first argument, std::max turns NaN into
    // zero as well.
    case kTypeDouble: return DecimalFraction<uint32_t>(std::max(0.0, TagValue_real64(tagType)));
    default: return {TagValue_uint32(tagType), 1};
  }
}

dng_srational dng_stream::TagValue_srational(uint32_t tagType) {
  if (tagType == kTypeSRational) return GetRational<int32_t>(*this);
  // Unsigned fractions come this way too and are rounded: 1/3 becomes 3333/10000.
  return DecimalFraction<int32_t>(TagValue_real64(tagType));
}
