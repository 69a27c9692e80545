/*
 * Converts planes of samples between 8-bit, 16-bit and float forms, with or without dither, and
 * remaps 16-bit samples between the half and the full range. A kernel supplies the arithmetic for
 * one sample; `Convert` and `Dither` apply it through `ForEachStretch`, which deals with rows that
 * share memory, while `ConvertInPlace` serves the kernels that keep the sample type. Conversions
 * of signed samples go by way of the unsigned level.
 */
#include "kernels/buffer/conversion.h"

#include <cstring>

#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/scalar.h"

namespace KERNEL_NAMESPACE {
namespace {

// The ranges are half-open, so rows that merely touch do not overlap, nor do empty ones. Addresses
// are compared as integers because `<` between pointers into unrelated arrays is unspecified.
template <typename A, typename B>
bool RowsOverlap(const A* a, const B* b, Index count) {
  const auto address = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  return address(a) < address(b + count) && address(b) < address(a + count);
}

/// Calls `convert(from, to, count, y, x)` for stretches of rows, `from` and `to` never overlapping.
template <typename Src, typename Dst, typename Convert>
void ForEachStretch(StackView<const Src> src, StackView<Dst> dst, AreaSize size, uint32_t planes, Convert convert) {
  for (Index y = 0; y < size.fRows; ++y) {
    for (uint32_t plane = 0; plane < planes; ++plane) {
      const Src* from = src[plane].Row(y);
      Dst* to = dst[plane].Row(y);
      // Only a row and its own destination are compared, so no destination row may cover another
      // source row that is still to be read.
      if (!RowsOverlap(from, to, size.fCols)) {
        convert(from, to, size.fCols, y, 0);
        continue;
      }
      // Works in place only if the runs go from left to right. Widening 100 bytes to 16 bits, with
      // the source in bytes 100 to 199 of the row, n finished columns have filled 2n bytes while
      // the next unread one lies at 100 + n, which the writes never pass.
      ForEachRun(size.fCols, [&](Index x, Index count) {
        Run<Src> copy;
        std::memcpy(copy.data(), from + x, count * sizeof(Src));
        convert(copy.data(), to + x, count, y, x);
      });
    }
  }
}

template <typename Src, typename Dst, typename Function>
void Convert(StackView<const Src> src, StackView<Dst> dst, AreaSize size, uint32_t planes, Function function) {
  ForEachStretch(src, dst, size, planes, [=](const Src* from, Dst* to, Index count, Index, Index) {
    ForEachColumn(count, [=](Index x) { to[x] = static_cast<Dst>(function(from[x])); });
  });
}

/// Splits rows where the pattern repeats, so that its entries are read in sequence.
template <typename Src, typename Dst, typename Function>
void Dither(StackView<const Src> src, StackView<Dst> dst, AreaSize size, uint32_t planes, DitherPattern dither,
            Function function) {
  const Index mask = dither.fMask;
  ForEachStretch(src, dst, size, planes, [=](const Src* from, Dst* to, Index count, Index y, Index left) {
    for (Index done = 0; done < count;) {
      // Masking wraps the column into the table, negative positions too. With a side of 128, a
      // left of 100 and a row of 300 columns, the first piece starts at phase 100 and has 28
      // columns; pieces of 128, 128 and 16 follow from phase 0.
      const Index phase = (dither.fLeft + left + done) & mask;
      const Index length = Min(count - done, mask + 1 - phase);
      const uint16_t* noise = &dither.fTable((dither.fTop + y) & mask, phase);
      ForEachColumn(length, [=](Index x) { to[done + x] = static_cast<Dst>(function(from[done + x], noise[x])); });
      done += length;
    }
  });
}

template <typename T, typename Function>
void ConvertInPlace(StackView<T> samples, AreaSize size, uint32_t planes, Function function) {
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const PlaneView<T> view = samples[plane];
    ForEachPixel(size, [=](Index y, Index x) { view(y, x) = static_cast<T>(function(view(y, x))); });
  }
}

constexpr float kMaxByte = 255;
// Scales noise to 0 up to just under 1, so that a whole code stays as it is when the sum is
// truncated.
constexpr float kDitherUnit = 1.0f / 65536;
// 255 x 257 is 65535, so the ends of both ranges meet; 0x12 becomes 0x1212.
constexpr int32_t kByteToLevel = 257;

/// Pins a rounded code between 0 and `highest`, NaN to 0, and drops its fraction. Made outside a loop, so that its
/// bounds are `Unseen` and each is one vector minimum or maximum in the loop.
class Truncation {
 public:
  explicit Truncation(float highest) : fHighest(Unseen(highest)) {}

  // The clamp must come before the cast, since converting NaN or a float beyond the range of
  // `int32_t` is undefined.
  int32_t operator()(float code) const { return static_cast<int32_t>(Clamp(code, fZero, fHighest)); }

 private:
  float fZero = Unseen(0.0f);
  float fHighest;
};

// The largest sum, 65535 x 255 + 65535, fits 32 bits and yields 255, so the result needs no clamp.
// Level 32768 lies at 127.5: noise below 32768 gives 127, the rest 128. Level 0 stays 0 whatever
// the noise.
uint32_t DitherToByte(uint16_t level, uint16_t noise) { return (level * 255u + noise) >> 16; }

}  // namespace

void ToggleSigned16(StackView<uint16_t> samples, AreaSize size, uint32_t planes) {
  ConvertInPlace(samples, size, planes, [](uint16_t v) { return v ^ 0x8000; });
}

void PinToUnitRange32(StackView<float> samples, AreaSize size, uint32_t planes) {
  ConvertInPlace(samples, size, planes,
                 [zero = Unseen(0.0f), one = Unseen(1.0f)](float v) { return Clamp(v, zero, one); });
}

void Convert8ToS16(StackView<const uint8_t> src, StackView<int16_t> dst, AreaSize size, uint32_t planes) {
  Convert(src, dst, size, planes, [](uint8_t v) { return FromLevel(v * kByteToLevel); });
}

void Convert8To16(StackView<const uint8_t> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes) {
  Convert(src, dst, size, planes, [](uint8_t v) { return v * kByteToLevel; });
}

void ConvertS16To8(StackView<const int16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes) {
  Convert(src, dst, size, planes, [](int16_t s) { return ToLevel(s) >> 8; });
}

// Undoes `Convert8To16` exactly, as 257 times a byte has that byte on top.
void Convert16To8(StackView<const uint16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes) {
  Convert(src, dst, size, planes, [](uint16_t v) { return v >> 8; });
}

void DitherS16To8(StackView<const int16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes,
                  const DitherPattern& dither) {
  Dither(src, dst, size, planes, dither, [](int16_t s, uint16_t noise) { return DitherToByte(ToLevel(s), noise); });
}

void Dither16To8(StackView<const uint16_t> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes,
                 const DitherPattern& dither) {
  Dither(src, dst, size, planes, dither, [](uint16_t v, uint16_t noise) { return DitherToByte(v, noise); });
}

// `maximum` must not be 0. Nothing is clamped here, so a code above `maximum` comes out above 1.0.
void Convert8To32(StackView<const uint8_t> src, StackView<float> dst, AreaSize size, uint32_t planes,
                  uint32_t maximum) {
  Convert(src, dst, size, planes, [scale = 1.0f / maximum](uint8_t v) { return v * scale; });
}

void ConvertS16To32(StackView<const int16_t> src, StackView<float> dst, AreaSize size, uint32_t planes,
                    uint32_t maximum) {
  Convert(src, dst, size, planes, [scale = 1.0f / maximum](int16_t s) { return ToLevel(s) * scale; });
}

void Convert16To32(StackView<const uint16_t> src, StackView<float> dst, AreaSize size, uint32_t planes,
                   uint32_t maximum) {
  Convert(src, dst, size, planes, [scale = 1.0f / maximum](uint16_t v) { return v * scale; });
}

// Adding 0.5 before truncation rounds to nearest: 0.5 with a maximum of 255 is 127.5 and becomes
// 128. The limit is 255, not `maximum`: with a maximum of 100, 1.2 is stored as 120.
void Convert32To8(StackView<const float> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes,
                  uint32_t maximum) {
  Convert(src, dst, size, planes,
          [=, truncate = Truncation(kMaxByte)](float v) { return truncate(v * maximum + 0.5f); });
}

void Dither32To8(StackView<const float> src, StackView<uint8_t> dst, AreaSize size, uint32_t planes, uint32_t maximum,
                 const DitherPattern& dither) {
  Dither(src, dst, size, planes, dither, [=, truncate = Truncation(kMaxByte)](float v, uint16_t noise) {
    // The noise takes the place of the 0.5 used for rounding, so 127.5 becomes 127 or 128
    // depending on the table entry.
    return truncate(noise * kDitherUnit + v * maximum);
  });
}

void Convert32ToS16(StackView<const float> src, StackView<int16_t> dst, AreaSize size, uint32_t planes,
                    uint32_t maximum) {
  Convert(src, dst, size, planes,
          [=, truncate = Truncation(kMaxLevel)](float v) { return FromLevel(truncate(v * maximum + 0.5f)); });
}

void Convert32To16(StackView<const float> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes,
                   uint32_t maximum) {
  Convert(src, dst, size, planes,
          [=, truncate = Truncation(kMaxLevel)](float v) { return truncate(v * maximum + 0.5f); });
}

void Dither32To16(StackView<const float> src, StackView<uint16_t> dst, AreaSize size, uint32_t planes,
                  const DitherPattern& dither) {
  Dither(src, dst, size, planes, dither, [truncate = Truncation(kMaxLevel)](float v, uint16_t noise) {
    return truncate(noise * kDitherUnit + v * kMaxLevel);
  });
}

void ExpandHalfRange16(StackView<uint16_t> samples, AreaSize size, uint32_t planes, bool isSigned) {
  const int32_t offset = isSigned ? kSignedOffset : 0;
  // The shifts bend the doubling to end on the highest level: 32768 gives 65536 + 1 - 2 = 65535,
  // and 16384 gives 32767. A negative result for signed samples wraps to its 16-bit pattern in the
  // cast.
  ConvertInPlace(samples, size, planes, [=](uint16_t v) { return 2 * v + (v >> 15) - (v >> 14) - offset; });
}

void ReduceToHalfRange16(StackView<uint16_t> samples, AreaSize size, uint32_t planes, bool isSigned) {
  const int32_t offset = isSigned ? kSignedOffset : 0;
  ConvertInPlace(samples, size, planes, [=](uint16_t v) {
    // The exclusive or turns a signed sample into its level first, so the comparison below works
    // on levels in both forms. Level 65535 halves to 32767, and the added 1 brings it to 32768.
    const int32_t level = v ^ offset;
    return (level >> 1) + (level > kSignedOffset);
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(ConversionKernels) {
  KERNEL_FORM(ToggleSigned16, kAVX);
  KERNEL_FORM(PinToUnitRange32, kAVX, kAVX2);
  KERNEL_FORM(Convert8ToS16, kAVX2);
  KERNEL_FORM(Convert8To16, kAVX2);
  KERNEL_FORM(ConvertS16To8, kAVX2);
  KERNEL_FORM(DitherS16To8, kAVX2);
  KERNEL_FORM(Dither16To8, kAVX, kAVX2);
  KERNEL_FORM(Convert8To32, kAVX2);
  KERNEL_FORM(ConvertS16To32, kAVX2);
  KERNEL_FORM(Convert16To32, kAVX2);
  KERNEL_FORM(Convert32To8, kAVX, kAVX2);
  KERNEL_FORM(Convert32ToS16, kAVX, kAVX2);
  KERNEL_FORM(Convert32To16, kAVX, kAVX2);
  KERNEL_FORM(Dither32To8, kAVX2);
  KERNEL_FORM(Dither32To16, kAVX, kAVX2);
  KERNEL_FORM(ExpandHalfRange16, kAVX2);
  KERNEL_FORM(ReduceToHalfRange16, kAVX2);
}
