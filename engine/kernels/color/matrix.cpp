#include "kernels/color/matrix.h"

#include <cstring>

#include "foundation/image/pixel_type.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"
#include "kernels/support/matrices.h"

#if KERNEL_LEVEL >= 3
#include <immintrin.h>
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// What turns a product with signed samples into the product with levels, and the result back into the signed form.
std::array<uint32_t, 3> SignedFormOffsets(const FixedMatrix<3>& matrix, MatrixOffsetMode mode) {
  std::array<uint32_t, 3> offsets;
  for (size_t k = 0; k < 3; ++k) {
    const auto& row = matrix.fRows[k];
    const int32_t inputWeight = mode == MatrixOffsetMode::kFromLumaChroma ? row[0] : row[0] + row[1] + row[2];
    const int32_t outputWeight = mode == MatrixOffsetMode::kToLumaChroma && k > 0 ? 0 : 1 << matrix.fShift;
    offsets[k] = static_cast<uint32_t>(inputWeight - outputWeight) * kSignedOffset;
  }
  return offsets;
}

constexpr int kChromaGainBits = 12;

// Luma and chroma: the luma's weights of red and green, and the weights of the chroma back in red, green and blue.
constexpr int kLumaBits = 10;
constexpr int32_t kLumaOfRed = 295;
constexpr int32_t kLumaOfGreen = 729;
constexpr int32_t kRedOfFirst = 5832;
constexpr int32_t kGreenOfFirst = -2360;
constexpr int32_t kBlueOfSecond = 4;

}  // namespace

#if KERNEL_LEVEL >= 3
namespace {

// Integer lanes at either level, for the matrix's and the chroma's routines: they differ in the width of a vector
// alone, and the instructions work within each quarter or half of one alike. AVX-512 reads and writes the last columns
// of a row under a mask.
#if KERNEL_LEVEL == 3
using Ints = __m256i;

template <typename T>
Ints SplatInts(T value) {
  return sizeof(T) == 2 ? _mm256_set1_epi16(static_cast<int16_t>(value))
                        : _mm256_set1_epi32(static_cast<int32_t>(value));
}
Ints LoadInts(const int16_t* samples, Index /*count*/) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
}
void StoreInts(int16_t* samples, Index /*count*/, Ints values) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples), values);
}
Ints Xor(Ints a, Ints b) { return _mm256_xor_si256(a, b); }
Ints UnpackLow(Ints a, Ints b) { return _mm256_unpacklo_epi16(a, b); }
Ints UnpackHigh(Ints a, Ints b) { return _mm256_unpackhi_epi16(a, b); }
Ints MultiplyAdd(Ints a, Ints b) { return _mm256_madd_epi16(a, b); }
Ints Pack(Ints a, Ints b) { return _mm256_packs_epi32(a, b); }
Ints Add(Ints a, Ints b) { return _mm256_add_epi32(a, b); }
Ints ShiftDown(Ints a, int bits) { return _mm256_srai_epi32(a, bits); }
Ints ShiftDownBy(Ints a, __m128i bits) { return _mm256_sra_epi32(a, bits); }
#else
using Ints = __m512i;

template <typename T>
Ints SplatInts(T value) {
  return sizeof(T) == 2 ? _mm512_set1_epi16(static_cast<int16_t>(value))
                        : _mm512_set1_epi32(static_cast<int32_t>(value));
}
/// The first `count` lanes, or all.
__mmask32 FirstLanes(Index count) {
  return count >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((uint32_t{1} << count) - 1);
}
Ints LoadInts(const int16_t* samples, Index count) { return _mm512_maskz_loadu_epi16(FirstLanes(count), samples); }
void StoreInts(int16_t* samples, Index count, Ints values) {
  _mm512_mask_storeu_epi16(samples, FirstLanes(count), values);
}
Ints Xor(Ints a, Ints b) { return _mm512_xor_si512(a, b); }
Ints UnpackLow(Ints a, Ints b) { return _mm512_unpacklo_epi16(a, b); }
Ints UnpackHigh(Ints a, Ints b) { return _mm512_unpackhi_epi16(a, b); }
Ints MultiplyAdd(Ints a, Ints b) { return _mm512_madd_epi16(a, b); }
Ints Pack(Ints a, Ints b) { return _mm512_packs_epi32(a, b); }
Ints Add(Ints a, Ints b) { return _mm512_add_epi32(a, b); }
Ints ShiftDown(Ints a, int bits) { return _mm512_srai_epi32(a, static_cast<unsigned>(bits)); }
Ints ShiftDownBy(Ints a, __m128i bits) { return _mm512_sra_epi32(a, bits); }
#endif

constexpr Index kSampleLanes = sizeof(Ints) / sizeof(int16_t);

/// Two 16-bit weights in every 32-bit lane, for a multiply-add of samples paired the same way.
Ints PairedInts(int32_t first, int32_t second) {
  return SplatInts(
      static_cast<int32_t>(static_cast<uint16_t>(first) | static_cast<uint32_t>(static_cast<uint16_t>(second)) << 16));
}

}  // namespace
#endif

#if KERNEL_LEVEL >= 3
namespace {

bool FitsPairedProducts(const FixedMatrix<3>& matrix) {
  for (const auto& row : matrix.fRows) {
    for (const int32_t weight : row) {
      if (weight != static_cast<int16_t>(weight)) return false;
    }
  }
  return true;
}

/// The weights of each row as the lanes take them: the first two paired for one multiply-add, the third alone, and
/// the offset with the rounding. Set once a call, since the compiler cannot keep them out of the loop on its own.
struct MatrixLaneWeights {
  Ints fPairs[3];
  Ints fSingles[3];
  Ints fStarts[3];
  __m128i fShift;
};

MatrixLaneWeights LaneWeights(const FixedMatrix<3>& matrix, const std::array<uint32_t, 3>& offsets) {
  MatrixLaneWeights lanes;
  for (size_t k = 0; k < 3; ++k) {
    const auto& weights = matrix.fRows[k];
    lanes.fPairs[k] = PairedInts(weights[0], weights[1]);
    lanes.fSingles[k] = SplatInts(static_cast<int32_t>(static_cast<uint16_t>(weights[2])));
    lanes.fStarts[k] = SplatInts(static_cast<int32_t>(offsets[k] + ((1u << matrix.fShift) >> 1)));
  }
  lanes.fShift = _mm_cvtsi32_si128(matrix.fShift);
  return lanes;
}

/// A vector of columns of a row, the products of the first two planes paired in one multiply-add. The sums wrap as the
/// portable routine's do, so they are the same whatever the samples. Only the first `count` columns are read and
/// written at AVX-512; the others hold whole vectors.
[[gnu::always_inline]] inline void MatrixLanes(PlaneSet<int16_t, 3> row, Index x, Index count,
                                               const MatrixLaneWeights& lanes) {
  const auto load = [&](size_t k) { return LoadInts(row.fData[k] + x, count); };
  const Ints first = load(0), second = load(1), third = load(2), zero = SplatInts(int16_t{0});
  // Unpacking works within each quarter or half of a vector, and packing undoes it.
  // Plain arrays: std::array would drop the vector type's alignment attribute.
  const Ints pairs[] = {UnpackLow(first, second), UnpackHigh(first, second)};
  const Ints singles[] = {UnpackLow(third, zero), UnpackHigh(third, zero)};
  Ints results[3];
  for (size_t k = 0; k < 3; ++k) {
    const auto sum = [&](size_t half) {
      const Ints products =
          Add(MultiplyAdd(pairs[half], lanes.fPairs[k]), MultiplyAdd(singles[half], lanes.fSingles[k]));
      return ShiftDownBy(Add(products, lanes.fStarts[k]), lanes.fShift);
    };
    results[k] = Pack(sum(0), sum(1));
  }
  for (size_t k = 0; k < 3; ++k) StoreInts(row.fData[k] + x, count, results[k]);
}

}  // namespace
#endif

void Matrix3x3Fixed16(PlaneSet<int16_t, 3> image, AreaSize size, const FixedMatrix<3>& matrix, MatrixOffsetMode mode) {
  const auto offsets = SignedFormOffsets(matrix, mode);
  Index vectorCols = 0;
#if KERNEL_LEVEL == 3
  if (FitsPairedProducts(matrix)) {
    // Tiles are often a multiple of eight columns wide but not of sixteen: the last columns of a row go through the
    // lanes in a copy, which costs less than the portable routine on them.
    const Index whole = size.fCols - size.fCols % kSampleLanes;
    const size_t rest = size.fCols - whole;
    const MatrixLaneWeights lanes = LaneWeights(matrix, offsets);
    alignas(32) int16_t last[3][kSampleLanes];
    const PlaneSet<int16_t, 3> lastRow{{last[0], last[1], last[2]}, 0};
    if (rest > 0) std::memset(last, 0, sizeof last);
    for (Index y = 0; y < size.fRows; ++y) {
      const PlaneSet<int16_t, 3> row = image.At(y, 0);
      for (Index x = 0; x < whole; x += kSampleLanes) MatrixLanes(row, x, kSampleLanes, lanes);
      if (rest == 0) continue;
      for (size_t k = 0; k < 3; ++k) std::memcpy(last[k], row.fData[k] + whole, rest * sizeof(int16_t));
      MatrixLanes(lastRow, 0, kSampleLanes, lanes);
      for (size_t k = 0; k < 3; ++k) std::memcpy(row.fData[k] + whole, last[k], rest * sizeof(int16_t));
    }
    vectorCols = size.fCols;
  }
#elif KERNEL_LEVEL == 4
  // The last columns of a row are read and written under a mask.
  if (FitsPairedProducts(matrix)) {
    const MatrixLaneWeights lanes = LaneWeights(matrix, offsets);
    for (Index y = 0; y < size.fRows; ++y) {
      const PlaneSet<int16_t, 3> row = image.At(y, 0);
      for (Index x = 0; x < size.fCols; x += kSampleLanes) MatrixLanes(row, x, size.fCols - x, lanes);
    }
    vectorCols = size.fCols;
  }
#endif
  const PlaneSet<int16_t, 3> rest = image.At(0, vectorCols);
  ForEachPixel({size.fRows, static_cast<uint32_t>(size.fCols - vectorCols)}, [=](Index y, Index x) {
    rest.Store(y, x, EachChannel(Multiply(matrix, rest.Load(y, x), offsets), SaturateSigned));
  });
}

void TableMatrix8To16(PlaneSet<const uint8_t, 3> src, PlaneSet<uint16_t, 3> dst, AreaSize size,
                      std::span<const uint16_t, 256> table, const FixedMatrix<3>& matrix) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const auto from = src.At(y, left);
    const auto to = dst.At(y, left);
    for (Index x = 0; x < count; ++x) to.Store(0, x, EachChannel(from.Load(0, x), [=](uint8_t v) { return table[v]; }));
    ForEachColumn(count, [=](Index x) { to.Store(0, x, EachChannel(Multiply(matrix, to.Load(0, x)), SaturateLevel)); });
  });
}

void Matrix3x3Float32(PlaneSet<float, 3> image, AreaSize size, const dng_matrix& matrix, double pivot, bool clamp) {
  const FloatMatrix<3> rows = ToFloatMatrix(matrix);
  const AffineEncoding encoding(pivot);
  WithConstant(pivot != 0, [&](auto pivoted) {
    WithConstant(clamp, [&](auto clamped) {
      ForEachPixel(size, [=](Index y, Index x) {
        const Rgb inputs = EachChannel(image.Load(y, x), [=](float v) { return pivoted ? encoding.Decode(v) : v; });
        image.Store(y, x, EachChannel(Multiply(rows, inputs), [=](float v) {
                      const float stored = pivoted ? encoding.Encode(v) : v;
                      return clamped ? Clamp01NanHigh(stored) : stored;
                    }));
      });
    });
  });
}

void RGBToGray16(PlaneSet<int16_t, 3> image, AreaSize size, std::array<uint32_t, 3> weights) {
  const auto narrow = EachChannel(weights, [](uint32_t weight) { return static_cast<uint16_t>(weight); });
  ForEachPixel(size, [=](Index y, Index x) {
    uint32_t sum = kWeightOne / 2;
    Unrolled<3>([&](Index k) { sum += uint32_t{narrow[k]} * ToLevel(image[k](y, x)); });
    image[0](y, x) = FromLevel(sum >> kWeightBits);
  });
}

namespace {

[[gnu::always_inline]] inline std::array<int16_t, 3> ToYCC(std::array<int16_t, 3> pixel, int32_t redGain,
                                                           int32_t blueGain) {
  const auto [r, g, b] = pixel;
  const int32_t luma = RoundShift(kLumaOfRed * r + kLumaOfGreen * g, kLumaBits);
  return {static_cast<int16_t>(luma), SaturateSigned(RoundShift(redGain * (r - luma), kChromaGainBits)),
          SaturateSigned(RoundShift(blueGain * (b - luma), kChromaGainBits))};
}

[[gnu::always_inline]] inline std::array<int16_t, 3> FromYCC(std::array<int16_t, 3> pixel) {
  const auto [luma, first, second] = pixel;
  return {SaturateSigned(luma + RoundShift(kRedOfFirst * first, kChromaGainBits)),
          SaturateSigned(luma + RoundShift(kGreenOfFirst * first, kChromaGainBits)),
          SaturateSigned(luma + kBlueOfSecond * second)};
}

}  // namespace

void RGBToYCC16(PlaneSet<int16_t, 3> image, AreaSize size, int32_t redGain, int32_t blueGain) {
  ForEachPixel(size, [=](Index y, Index x) { image.Store(y, x, ToYCC(image.Load(y, x), redGain, blueGain)); });
}

void YCCToRGB16(PlaneSet<int16_t, 3> image, AreaSize size) {
  ForEachPixel(size, [=](Index y, Index x) { image.Store(y, x, FromYCC(image.Load(y, x))); });
}

#if KERNEL_LEVEL >= 3
namespace {

/// The rows that a call of `ScaleChromaLanes` reads and writes, and what turns a sample into the signed form on the
/// way in and back into its own form on the way out.
struct ChromaRows {
  std::array<const int16_t*, 3> fFrom;
  std::array<int16_t*, 3> fTo;
  Ints fInFlip;
  Ints fOutFlip;
};

/// A vector of columns of `FromYCC(ToYCC(...))`, each product and its rounding in one multiply-add of paired 16-bit
/// samples, and each saturation in the packing back to 16 bits. The gains must fit 16 bits, signed: then no sum leaves
/// 32 bits, and the results are the portable routine's. Without `kFlips`, the samples are signed on both sides. Only
/// the first `count` columns are read and written at AVX-512; the others hold whole vectors.
template <bool kFlips>
[[gnu::always_inline]] inline void ScaleChromaLanes(const ChromaRows& rows, Index x, Index count, Ints redGains,
                                                    Ints blueGains) {
  const auto load = [&](size_t k) {
    const Ints samples = LoadInts(rows.fFrom[k] + x, count);
    return kFlips ? Xor(samples, rows.fInFlip) : samples;
  };
  const Ints red = load(0), green = load(1), blue = load(2);
  // Unpacking works within each quarter or half of a vector, and packing undoes it.
  const auto sums = [](Ints first, Ints second, Ints weights, auto finish) {
    return Pack(finish(MultiplyAdd(UnpackLow(first, second), weights)),
                finish(MultiplyAdd(UnpackHigh(first, second), weights)));
  };
  const auto rounded = [](int bits) {
    return [=](Ints sum) { return ShiftDown(Add(sum, SplatInts(int32_t{1} << (bits - 1))), bits); };
  };
  const auto plain = [](Ints sum) { return sum; };
  const Ints luma = sums(red, green, PairedInts(kLumaOfRed, kLumaOfGreen), rounded(kLumaBits));
  const Ints first = sums(red, luma, redGains, rounded(kChromaGainBits));
  const Ints second = sums(blue, luma, blueGains, rounded(kChromaGainBits));
  // The chroma's rounding rides in the multiply-add, paired with a one; the luma is added in 32 bits.
  const Ints ones = SplatInts(int16_t{1});
  const Ints lumaLow = ShiftDown(UnpackLow(ones, luma), 16);
  const Ints lumaHigh = ShiftDown(UnpackHigh(ones, luma), 16);
  const auto withLuma = [&](Ints weights) {
    return Pack(Add(ShiftDown(MultiplyAdd(UnpackLow(first, ones), weights), kChromaGainBits), lumaLow),
                Add(ShiftDown(MultiplyAdd(UnpackHigh(first, ones), weights), kChromaGainBits), lumaHigh));
  };
  const Ints results[] = {withLuma(PairedInts(kRedOfFirst, 1 << (kChromaGainBits - 1))),
                          withLuma(PairedInts(kGreenOfFirst, 1 << (kChromaGainBits - 1))),
                          sums(luma, second, PairedInts(1, kBlueOfSecond), plain)};
  for (size_t k = 0; k < 3; ++k)
    StoreInts(rows.fTo[k] + x, count, kFlips ? Xor(results[k], rows.fOutFlip) : results[k]);
}

/// Runs the lanes over the columns of each row that make whole vectors, or over all at AVX-512, where the gains allow,
/// and says how many.
template <bool kFlips>
Index ScaleChromaInLanes(AreaSize size, int32_t redGain, int32_t blueGain, auto rowsAt) {
  const auto fits = [](int32_t gain) { return gain >= 0 && gain <= INT16_MAX; };
  if (!fits(redGain) || !fits(blueGain)) return 0;
  // Each chroma is its gain times the sample less the luma, paired with it.
  const Ints redGains = PairedInts(redGain, -redGain), blueGains = PairedInts(blueGain, -blueGain);
  const Index vectorCols = KERNEL_LEVEL == 3 ? size.fCols - size.fCols % kSampleLanes : size.fCols;
  for (Index y = 0; y < size.fRows; ++y) {
    const ChromaRows rows = rowsAt(y);
    for (Index x = 0; x < vectorCols; x += kSampleLanes)
      ScaleChromaLanes<kFlips>(rows, x, vectorCols - x, redGains, blueGains);
  }
  return vectorCols;
}

}  // namespace
#endif

void ScaleChroma16(PlaneSet<int16_t, 3> image, AreaSize size, int32_t redGain, int32_t blueGain) {
  Index vectorCols = 0;
#if KERNEL_LEVEL >= 3
  vectorCols = ScaleChromaInLanes<false>(size, redGain, blueGain, [&](Index y) {
    const PlaneSet<int16_t, 3> row = image.At(y, 0);
    return ChromaRows{{row.fData[0], row.fData[1], row.fData[2]}, row.fData, {}, {}};
  });
#endif
  const PlaneSet<int16_t, 3> rest = image.At(0, vectorCols);
  ForEachPixel({size.fRows, static_cast<uint32_t>(size.fCols - vectorCols)},
               [=](Index y, Index x) { rest.Store(y, x, FromYCC(ToYCC(rest.Load(y, x), redGain, blueGain))); });
}

void ScaleChromaLevels16(const Levels16& levels, AreaSize size, int32_t redGain, int32_t blueGain) {
  // A sample of either form becomes signed, and a signed one goes back, by one flip of its top bit.
  const auto inFlip = static_cast<uint16_t>(levels.fSrcFlip ^ kSignBit16);
  const auto outFlip = static_cast<uint16_t>(levels.fDstFlip ^ kSignBit16);
  Index vectorCols = 0;
#if KERNEL_LEVEL >= 3
  vectorCols = ScaleChromaInLanes<true>(size, redGain, blueGain, [&](Index y) {
    ChromaRows rows{{}, {}, SplatInts(inFlip), SplatInts(outFlip)};
    // The samples, often lent from the cache, come from memory: each row asks for the one below as it begins.
    for (size_t k = 0; k < 3; ++k) {
      rows.fFrom[k] = reinterpret_cast<const int16_t*>(&levels.fSrc[k](y, 0));
      rows.fTo[k] = reinterpret_cast<int16_t*>(&levels.fDst[k](y, 0));
      PrefetchRowBelow(levels.fSrc[k], y, 0, size.fCols);
    }
    return rows;
  });
#endif
  const PlaneSet<const uint16_t, 3> from = levels.fSrc.At(0, vectorCols);
  const PlaneSet<uint16_t, 3> to = levels.fDst.At(0, vectorCols);
  ForEachPixel({size.fRows, static_cast<uint32_t>(size.fCols - vectorCols)}, [=](Index y, Index x) {
    const auto pixel = EachChannel(from.Load(y, x), [=](uint16_t v) { return static_cast<int16_t>(v ^ inFlip); });
    to.Store(y, x, EachChannel(FromYCC(ToYCC(pixel, redGain, blueGain)), [=](int16_t v) {
               return static_cast<uint16_t>(static_cast<uint16_t>(v) ^ outFlip);
             }));
  });
}

void Threshold16(PlaneView<int16_t> plane, AreaSize size, int16_t threshold, int16_t low, int16_t high) {
  ForEachPixel(size, [=](Index y, Index x) { plane(y, x) = plane(y, x) > threshold ? high : low; });
}

void ClipWarning16(PlaneSet<int16_t, 3> image, AreaSize size, const ClipWarningParams& params) {
  const int32_t low = params.fMarkShadows ? params.fLow : INT16_MIN - 1;
  const int32_t high = params.fMarkHighlights || !params.fMarkShadows ? params.fHigh : INT16_MAX;
  WithConstant(params.fFirstPlaneOnly, [&](auto firstPlaneOnly) {
    ForEachPixel(size, [=](Index y, Index x) {
      const auto pixel = image.Load(y, x);
      const int16_t largest = firstPlaneOnly ? pixel[0] : Max(pixel[0], pixel[1], pixel[2]);
      const auto marked = Choose(largest > high, params.fHighlightColor, pixel);
      image.Store(y, x, Choose(largest <= low, params.fShadowColor, marked));
    });
  });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(MatrixKernels) {
  KERNEL_FORM(Matrix3x3Fixed16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(TableMatrix8To16, kAVX, kAVX2);
  KERNEL_FORM(Matrix3x3Float32, kAVX, kAVX2);
  KERNEL_FORM(RGBToYCC16, kAVX, kAVX2);
  KERNEL_FORM(YCCToRGB16, kAVX, kAVX2);
  KERNEL_FORM(ScaleChroma16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(ScaleChromaLevels16, kAVX, kAVX2, kAVX512);
  KERNEL_FORM(RGBToGray16, kAVX, kAVX2);
  KERNEL_FORM(Threshold16, kAVX2);
  KERNEL_FORM(ClipWarning16, kAVX, kAVX2);
}
