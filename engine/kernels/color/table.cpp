#include "kernels/color/table.h"

#include <cstring>
#include <type_traits>

#include "kernels/support/curve.h"
#include "kernels/support/fetch.h"
#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

#if KERNEL_LEVEL >= 3
// GCC 12 takes the AVX-512 intrinsics' undefined starting values for uninitialised ones once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

// It goes through the table, so only the portable build defines it.
#if KERNEL_LEVEL == 0
void MapRowsTable16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, LevelTable table) {
  for (uint32_t y = 0; y < size.fRows; ++y) gTableKernels.MapTableSigned16(src.Row(y), dst.Row(y), size.fCols, table);
}
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// Calls `lookUp(run, count)` for each run of the image, with its samples taken into the table's space meanwhile. Where
/// there are matrices to take them there, a sample that is not a number enters that space as 1; without them the
/// samples reach the look-up as they are.
template <typename LookUp>
void InTableSpace(PlaneSet<float, 3> image, AreaSize size, const TableSpace& space, LookUp lookUp) {
  if (!space.fToTable || !space.fFromTable) {
    ForEachRun(size, [&](Index y, Index x, Index count) { lookUp(image.At(y, x), count); });
    return;
  }
  const FloatMatrix<3> toTable = ToFloatMatrix(*space.fToTable);
  const FloatMatrix<3> fromTable = ToFloatMatrix(*space.fFromTable);
  RunPlanes<float, 3> scratch;
  const PlaneSet<float, 3> excess = scratch.Planes();
  WithConstant(space.fPreserveGamut, [&](auto preserve) {
    ForEachRun(size, [&](Index y, Index left, Index count) {
      const PlaneSet<float, 3> run = image.At(y, left);
      ForEachColumn(count, [=](Index x) {
        const Rgb converted = Multiply(toTable, run.Load(0, x));
        run.Store(0, x, EachChannel(converted, Clamp01NanHigh));
        if (preserve) excess.Store(0, x, EachChannel(converted, [](float v) { return v - Clamp01NanHigh(v); }));
      });
      lookUp(run, count);
      ForEachColumn(count, [=](Index x) {
        Rgb result = run.Load(0, x);
        if (preserve) Unrolled<3>([&](Index k) { result[k] += excess[k](0, x); });
        run.Store(0, x, EachChannel(Multiply(fromTable, result), Clamp01<float>));
      });
    });
  });
}

constexpr int32_t kNodeEntries = 4;

Float4 LoadNode(const uint16_t* node) {
  using Levels [[gnu::vector_size(8)]] = uint16_t;
  using Integers [[gnu::vector_size(16)]] = int32_t;
  Levels levels;
  std::memcpy(&levels, node, sizeof levels);
  return __builtin_convertvector(__builtin_convertvector(levels, Integers), Float4);
}

/// For each pixel of a run, the path through its cell along the axes in order of falling fraction.
struct Tetrahedra {
  Run<int32_t> fFirst, fSecond, fThird;
  Run<float> fLargest, fMiddle, fSmallest;
};

void FindTetrahedra(PlaneSet<const float, 3> run, Index count, int32_t divisions, Tetrahedra& found) {
  const auto cells = static_cast<float>(divisions - 1);
  const int32_t step2 = kNodeEntries;
  const int32_t step1 = step2 * divisions;
  const int32_t step0 = step1 * divisions;
  ForEachColumn(count, [=, &found](Index x) {
    const auto [i0, f0] = ContinueCell(run[0](0, x) * cells, cells);
    const auto [i1, f1] = ContinueCell(run[1](0, x) * cells, cells);
    const auto [i2, f2] = ContinueCell(run[2](0, x) * cells, cells);
    const float largest = Max(f0, f1, f2);
    const float smallest = Min(f0, f1, f2);
    const int32_t first = i0 * step0 + i1 * step1 + i2 * step2;
    found.fFirst[x] = first;
    found.fSecond[x] = first + (f2 == largest ? step2 : f1 == largest ? step1 : step0);
    found.fThird[x] = first + (f0 == smallest ? step1 + step2 : f1 == smallest ? step0 + step2 : step0 + step1);
    found.fLargest[x] = largest;
    found.fMiddle[x] = Max(Min(f0, f1), Min(Max(f0, f1), f2));
    found.fSmallest[x] = smallest;
  });
}

void InterpolateTetrahedra(PlaneSet<float, 3> run, Index count, const RGBTable3DParams& params) {
  const auto divisions = static_cast<int32_t>(params.fDivisions);
  const int32_t farCorner = kNodeEntries * (divisions * divisions + divisions + 1);
  Tetrahedra at;
  FindTetrahedra(run, count, divisions, at);

  Run<Float4> results;
  const uint16_t* nodes = params.fNodes;
  for (Index x = 0; x < count; ++x) {
    results[x] = LoadNode(nodes + at.fFirst[x]) * (1 - at.fLargest[x]) +
                 LoadNode(nodes + at.fSecond[x]) * (at.fLargest[x] - at.fMiddle[x]) +
                 LoadNode(nodes + at.fThird[x]) * (at.fMiddle[x] - at.fSmallest[x]) +
                 LoadNode(nodes + at.fFirst[x] + farCorner) * at.fSmallest[x];
  }
  WithConstant(params.fAmount == 1, [&](auto whole) {
    ForEachColumn(count, [&results, run, whole, amount = params.fAmount](Index x) {
      Unrolled<3>([&](Index k) {
        const float result = results[x][k] * (1.0f / kMaxLevel);
        run[k](0, x) = whole ? result : Clamp01(Lerp(run[k](0, x), result, amount));
      });
    });
  });
}

}  // namespace

#if KERNEL_LEVEL == 3
void MapTable16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable table) {
  FetchRun(table, src, dst, count);
}

void MapTableSigned16(const int16_t* src, int16_t* dst, uint32_t count, LevelTable table) {
  FetchRun(table + kSignedOffset, src, dst, count);
}

void MapTablePairs16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable even, LevelTable odd) {
  FetchRun(even, odd, src, dst, count);
}
#else
// The fetches of a block have a loop of their own, which leaves the loads, stores and flips of its samples to vectors.
// A block is read whole before it is written, so the source may be the destination.
constexpr Index kMapBlock = 8;

void MapTable16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable table) {
  Index x = 0;
  for (; x + kMapBlock <= count; x += kMapBlock) {
    uint16_t block[kMapBlock];
    std::memcpy(block, src + x, sizeof block);
    for (Index k = 0; k < kMapBlock; ++k) block[k] = table[block[k]];
    std::memcpy(dst + x, block, sizeof block);
  }
  for (; x < count; ++x) dst[x] = table[src[x]];
}

void MapTableSigned16(const int16_t* src, int16_t* dst, uint32_t count, LevelTable table) {
  const uint16_t* middle = table + kSignedOffset;
  Index x = 0;
  for (; x + kMapBlock <= count; x += kMapBlock) {
    int16_t samples[kMapBlock];
    int32_t levels[kMapBlock];
    std::memcpy(samples, src + x, sizeof samples);
    for (Index k = 0; k < kMapBlock; ++k) levels[k] = middle[samples[k]];
    for (Index k = 0; k < kMapBlock; ++k) samples[k] = FromLevel(levels[k]);
    std::memcpy(dst + x, samples, sizeof samples);
  }
  for (; x < count; ++x) dst[x] = FromLevel(middle[src[x]]);
}

void MapTablePairs16(const uint16_t* src, uint16_t* dst, uint32_t count, LevelTable even, LevelTable odd) {
  // A pair at a time takes the loop half as many turns.
  uint32_t x = 0;
  for (; x + 1 < count; x += 2) {
    dst[x] = even[src[x]];
    dst[x + 1] = odd[src[x + 1]];
  }
  if (x < count) dst[x] = even[src[x]];
}
#endif

void MapAreaInPlace16(PlaneView<int16_t> plane, AreaSize size, LevelTable table) {
  MapRowsTable16(plane, plane, size, table);
}

namespace {

/// The middle channel's new sample, as far from the new low one as the old sample was from the old low one, in the
/// share of the span that the new samples cover, rounded half up. Signed and unsigned samples differ by the same
/// offset throughout, which the differences cancel.
template <typename T>
[[gnu::always_inline]] inline T ToneMiddle(std::array<T, 3> pixel, T low, T high, T newLow, T newHigh) {
  const int32_t span = Max(high - low, 1);
  const int32_t rise = pixel[0] + pixel[1] + pixel[2] - high - 2 * low;
  // Doubles hold the 32-bit product exactly, and unlike integers they can be divided several at a time.
  const auto step = static_cast<int32_t>((static_cast<double>(std::abs(newHigh - newLow)) * rise + (span >> 1)) / span);
  return static_cast<T>(newHigh >= newLow ? newLow + step : newLow - step);
}

template <typename T>
[[gnu::always_inline]] inline std::array<T, 3> TonePixel(std::array<T, 3> pixel, T low, T high, T newLow, T newHigh) {
  const T newMiddle = ToneMiddle(pixel, low, high, newLow, newHigh);
  return EachChannel(pixel, [=](T v) { return v == high ? newHigh : v == low ? newLow : newMiddle; });
}

#if KERNEL_LEVEL >= 3
// Lanes of 16-bit samples at either level, for the tone: they differ in the width of a vector alone, and the
// instructions work within each half or quarter of one alike. AVX-512 reads and writes the last columns of a run under
// a mask, and chooses under masks where AVX2 blends.
#if KERNEL_LEVEL == 3
using Lanes = __m256i;
using FloatLanes = __m256;
constexpr Index kToneLanes = 16;
#define TONE_LANES(name) _mm256_##name

Lanes LoadLanes(const void* from, Index /*count*/) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); }
void StoreLanes(void* to, Index /*count*/, Lanes lanes) { _mm256_storeu_si256(static_cast<__m256i*>(to), lanes); }
Lanes Zeros() { return _mm256_setzero_si256(); }
Lanes Xor(Lanes a, Lanes b) { return _mm256_xor_si256(a, b); }
/// `same` where `a` equals `b` in 16 bits, and `otherwise` elsewhere.
Lanes WhereEqual(Lanes a, Lanes b, Lanes same, Lanes otherwise) {
  return _mm256_blendv_epi8(otherwise, same, _mm256_cmpeq_epi16(a, b));
}
/// Quotients one more where their remainders reach the spans, and one less where they are below zero.
Lanes Corrected(Lanes quotients, Lanes remainders, Lanes spans) {
  const Lanes raised =
      _mm256_sub_epi32(quotients, _mm256_cmpgt_epi32(remainders, _mm256_sub_epi32(spans, _mm256_set1_epi32(1))));
  return _mm256_add_epi32(raised, _mm256_cmpgt_epi32(Zeros(), remainders));
}
/// The entries of `table` at the levels `at`.
Lanes FetchLanes(LevelTable table, const uint16_t* at) { return FetchEntries16(table, table, at); }
#else
using Lanes = __m512i;
using FloatLanes = __m512;
constexpr Index kToneLanes = 32;
#define TONE_LANES(name) _mm512_##name

/// The first `count` lanes, or all.
__mmask32 FirstLanes(Index count) {
  return count >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((uint32_t{1} << count) - 1);
}
Lanes LoadLanes(const void* from, Index count) { return _mm512_maskz_loadu_epi16(FirstLanes(count), from); }
void StoreLanes(void* to, Index count, Lanes lanes) { _mm512_mask_storeu_epi16(to, FirstLanes(count), lanes); }
Lanes Zeros() { return _mm512_setzero_si512(); }
Lanes Xor(Lanes a, Lanes b) { return _mm512_xor_si512(a, b); }
Lanes WhereEqual(Lanes a, Lanes b, Lanes same, Lanes otherwise) {
  return _mm512_mask_blend_epi16(_mm512_cmpeq_epi16_mask(a, b), otherwise, same);
}
Lanes Corrected(Lanes quotients, Lanes remainders, Lanes spans) {
  const Lanes one = _mm512_set1_epi32(1);
  const Lanes raised = _mm512_mask_add_epi32(quotients, _mm512_cmpge_epi32_mask(remainders, spans), quotients, one);
  return _mm512_mask_sub_epi32(raised, _mm512_cmplt_epi32_mask(remainders, Zeros()), raised, one);
}
/// Sixteen entries inserted from memory into each half; gathered, they took longer.
Lanes FetchLanes(LevelTable table, const uint16_t* at) {
  return _mm512_inserti64x4(_mm512_zextsi256_si512(FetchEntries16(table, table, at)),
                            FetchEntries16(table, table, at + 16), 1);
}
#endif

// The instructions whose names differ only in the width of their vectors.
Lanes Splat16(int16_t value) { return TONE_LANES(set1_epi16)(value); }
Lanes Add16(Lanes a, Lanes b) { return TONE_LANES(add_epi16)(a, b); }
Lanes Sub16(Lanes a, Lanes b) { return TONE_LANES(sub_epi16)(a, b); }
template <bool kSigned>
Lanes Lesser16(Lanes a, Lanes b) {
  return kSigned ? TONE_LANES(min_epi16)(a, b) : TONE_LANES(min_epu16)(a, b);
}
template <bool kSigned>
Lanes Greater16(Lanes a, Lanes b) {
  return kSigned ? TONE_LANES(max_epi16)(a, b) : TONE_LANES(max_epu16)(a, b);
}
Lanes MultiplyLow16(Lanes a, Lanes b) { return TONE_LANES(mullo_epi16)(a, b); }
Lanes MultiplyHighUnsigned16(Lanes a, Lanes b) { return TONE_LANES(mulhi_epu16)(a, b); }
Lanes HalveUnsigned16(Lanes a) { return TONE_LANES(srli_epi16)(a, 1); }
Lanes UnpackLow(Lanes a, Lanes b) { return TONE_LANES(unpacklo_epi16)(a, b); }
Lanes UnpackHigh(Lanes a, Lanes b) { return TONE_LANES(unpackhi_epi16)(a, b); }
Lanes PackUnsigned(Lanes a, Lanes b) { return TONE_LANES(packus_epi32)(a, b); }
Lanes Add32(Lanes a, Lanes b) { return TONE_LANES(add_epi32)(a, b); }
Lanes Sub32(Lanes a, Lanes b) { return TONE_LANES(sub_epi32)(a, b); }
Lanes Multiply32(Lanes a, Lanes b) { return TONE_LANES(mullo_epi32)(a, b); }
Lanes HalveUnsigned32(Lanes a) { return TONE_LANES(srli_epi32)(a, 1); }
FloatLanes ToFloats(Lanes a) { return TONE_LANES(cvtepi32_ps)(a); }
Lanes Truncate(FloatLanes a) { return TONE_LANES(cvttps_epi32)(a); }
FloatLanes Multiply(FloatLanes a, float b) { return TONE_LANES(mul_ps)(a, TONE_LANES(set1_ps)(b)); }
FloatLanes Divide(FloatLanes a, FloatLanes b) { return TONE_LANES(div_ps)(a, b); }
#undef TONE_LANES

/// The quotients `numerators / spans`, rounded down, of 32-bit numerators below 2^32 and spans from 1 to 65535 whose
/// quotients fit 16 bits. The float quotient is that of the numerator less its last bit: it lies below the true one by
/// at most 1 / span, and otherwise by less than 0.01, since the float of a number below 2^31 and a quotient below 2^16
/// are each within 2^-24 of their value. With a span of 1 it is exact, or less by one; with a larger one it is within
/// 0.51. So the remainder, exact in integers, corrects it by at most one either way.
Lanes DivideLanes(Lanes numerators, FloatLanes approximate, Lanes spans) {
  const Lanes quotients = Truncate(approximate);
  const Lanes remainders = Sub32(numerators, Multiply32(quotients, spans));
  return Corrected(quotients, remainders, spans);
}

/// A vector of columns of `ToneMiddle` and the choice of each channel's sample, in the samples' own form: differences
/// and sums wrap alike in either, and signed samples are ordered as signed. The lowest and highest levels of the
/// columns are looked up in `lows` and `highs`, written by a pass of their own: looked up as soon as they were
/// computed, they waited for their stores. The samples are read from `from`, each flipped by `inFlip` into the form of
/// `to` where `kFlipsIn`. Only the first `count` columns are read and written at AVX-512; the others hold whole
/// vectors.
template <bool kFlipsIn, typename T>
[[gnu::always_inline]] inline void ToneLanes(PlaneSet<const T, 3> from, PlaneSet<T, 3> to, Index x, Index count,
                                             Lanes inFlip, LevelTable table, const uint16_t* lows,
                                             const uint16_t* highs) {
  constexpr bool kSigned = std::is_signed_v<T>;
  const Lanes flip = Splat16(static_cast<int16_t>(kSigned ? 0x8000 : 0));
  const auto load = [&](size_t k) {
    const Lanes samples = LoadLanes(from.fData[k] + x, count);
    return kFlipsIn ? Xor(samples, inFlip) : samples;
  };
  // A plain array: std::array would drop the vector type's alignment attribute.
  const Lanes pixel[] = {load(0), load(1), load(2)};
  const Lanes low = Lesser16<kSigned>(Lesser16<kSigned>(pixel[0], pixel[1]), pixel[2]);
  const Lanes high = Greater16<kSigned>(Greater16<kSigned>(pixel[0], pixel[1]), pixel[2]);
  const Lanes newLow = Xor(FetchLanes(table, lows + x), flip);
  const Lanes newHigh = Xor(FetchLanes(table, highs + x), flip);

  const Lanes span = Greater16<false>(Sub16(high, low), Splat16(1));
  const Lanes middle = Sub16(Sub16(Add16(Add16(pixel[0], pixel[1]), pixel[2]), high), low);
  const Lanes rise = Sub16(middle, low);
  const Lanes upper = Greater16<kSigned>(newLow, newHigh);
  const Lanes distance = Sub16(upper, Lesser16<kSigned>(newLow, newHigh));
  const Lanes productLow = MultiplyLow16(distance, rise), productHigh = MultiplyHighUnsigned16(distance, rise);
  const Lanes half = HalveUnsigned16(span);

  // Unpacking works within each half or quarter of a vector, and packing undoes it.
  const Lanes zero = Zeros();
  // The numerators are unsigned, which the conversion to floats is not: each is halved first, and so is its span.
  const auto quotients = [&](auto unpack) {
    const Lanes wideSpan = unpack(span, zero);
    const Lanes numerator = Add32(unpack(productLow, productHigh), unpack(half, zero));
    const FloatLanes approximate = Divide(ToFloats(HalveUnsigned32(numerator)), Multiply(ToFloats(wideSpan), 0.5f));
    return DivideLanes(numerator, approximate, wideSpan);
  };
  const Lanes step = PackUnsigned(quotients([](Lanes a, Lanes b) { return UnpackLow(a, b); }),
                                  quotients([](Lanes a, Lanes b) { return UnpackHigh(a, b); }));
  const Lanes newMiddle = WhereEqual(upper, newHigh, Add16(newLow, step), Sub16(newLow, step));
  for (size_t k = 0; k < 3; ++k) {
    const Lanes chosen = WhereEqual(pixel[k], high, newHigh, WhereEqual(pixel[k], low, newLow, newMiddle));
    StoreLanes(to.fData[k] + x, count, chosen);
  }
}
#endif

}  // namespace

namespace {

/// The tone of `from`'s samples into `to`, which may be the same memory. The samples are flipped by `inFlip` into the
/// form of `to` as they are read, where `kFlipsIn`.
template <bool kFlipsIn, typename T>
void ToneRuns(PlaneSet<const T, 3> from, PlaneSet<T, 3> to, AreaSize size, LevelTable table, uint16_t inFlip) {
  const auto read = [=](PlaneSet<const T, 3> samples, Index x) {
    const auto [r, g, b] = samples.Load(0, x);
    if constexpr (!kFlipsIn) return std::array{r, g, b};
    const auto flipped = [=](T v) { return static_cast<T>(v ^ inFlip); };
    return std::array{flipped(r), flipped(g), flipped(b)};
  };
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<const T, 3> source = from.At(y, left);
    const PlaneSet<T, 3> run = to.At(y, left);
#if KERNEL_LEVEL >= 3
    // In levels, whose unsigned order is that of the samples.
    alignas(64) std::array<uint16_t, kRunLength> lows, highs;
    const auto extremes = [&](std::array<T, 3> pixel, Index at) {
      const auto [r, g, b] = pixel;
      constexpr uint16_t kFlip = std::is_signed_v<T> ? 0x8000 : 0;
      lows[at] = static_cast<uint16_t>(Min(r, g, b) ^ kFlip);
      highs[at] = static_cast<uint16_t>(Max(r, g, b) ^ kFlip);
    };
#endif
#if KERNEL_LEVEL == 3
    // The last columns go through the lanes in a copy, which costs less than pixel by pixel.
    const Index whole = count - count % kToneLanes;
    const Index rest = count - whole;
    const __m256i flipLanes = _mm256_set1_epi16(static_cast<int16_t>(inFlip));
    ForEachColumn(whole, [&](Index x) { extremes(read(source, x), x); });
    for (Index x = 0; x < whole; x += kToneLanes) {
      ToneLanes<kFlipsIn>(source, run, x, kToneLanes, flipLanes, table, lows.data(), highs.data());
    }
    if (rest == 0) return;
    // Flipped on the way in, so that the copy is in the form of `to`.
    alignas(32) T last[3][kToneLanes] = {};
    const PlaneSet<T, 3> lastRun{{last[0], last[1], last[2]}, 0};
    for (Index x = 0; x < rest; ++x) lastRun.Store(0, x, read(source.At(0, whole), x));
    ForEachColumn(kToneLanes, [&](Index x) { extremes(lastRun.Load(0, x), x); });
    ToneLanes<false>(PlaneSet<const T, 3>(lastRun), lastRun, 0, kToneLanes, flipLanes, table, lows.data(),
                     highs.data());
    for (size_t k = 0; k < 3; ++k) std::memcpy(run.fData[k] + whole, last[k], size_t(rest) * sizeof(T));
#elif KERNEL_LEVEL == 4
    // The last columns are read and written under a mask.
    const __m512i flipLanes = _mm512_set1_epi16(static_cast<int16_t>(inFlip));
    ForEachColumn(count, [&](Index x) { extremes(read(source, x), x); });
    // The last vector's lanes past the run look up the lowest level.
    const Index lanes = (count + kToneLanes - 1) / kToneLanes * kToneLanes;
    std::fill(lows.begin() + count, lows.begin() + lanes, uint16_t{0});
    std::fill(highs.begin() + count, highs.begin() + lanes, uint16_t{0});
    for (Index x = 0; x < count; x += kToneLanes) {
      ToneLanes<kFlipsIn>(source, run, x, count - x, flipLanes, table, lows.data(), highs.data());
    }
#else
    Run<T> lows, highs, newLows, newHighs;
    ForEachColumn(count, [&](Index x) {
      const auto [r, g, b] = read(source, x);
      lows[x] = Min(r, g, b);
      highs[x] = Max(r, g, b);
    });
    if constexpr (std::is_signed_v<T>) {
      MapTableSigned16(lows.data(), newLows.data(), count, table);
      MapTableSigned16(highs.data(), newHighs.data(), count, table);
    } else {
      MapTable16(lows.data(), newLows.data(), count, table);
      MapTable16(highs.data(), newHighs.data(), count, table);
    }
    ForEachColumn(count, [&](Index x) {
      run.Store(0, x, TonePixel(read(source, x), lows[x], highs[x], newLows[x], newHighs[x]));
    });
#endif
  });
}

template <typename T>
void ToneInPlace(PlaneSet<T, 3> image, AreaSize size, LevelTable table) {
  ToneRuns<false>(PlaneSet<const T, 3>(image), image, size, table, 0);
}

/// The tone of levels read in one form and written in another, in the form of the destination.
template <typename T>
void ToneLevels(const Levels16& levels, AreaSize size, LevelTable table) {
  PlaneSet<const T, 3> from{.fRowStep = levels.fSrc.fRowStep};
  PlaneSet<T, 3> to{.fRowStep = levels.fDst.fRowStep};
  for (size_t k = 0; k < 3; ++k) {
    from.fData[k] = reinterpret_cast<const T*>(levels.fSrc.fData[k]);
    to.fData[k] = reinterpret_cast<T*>(levels.fDst.fData[k]);
  }
  const auto inFlip = static_cast<uint16_t>(levels.fSrcFlip ^ levels.fDstFlip);
  WithConstant(inFlip != 0, [&](auto flips) { ToneRuns<decltype(flips)::value>(from, to, size, table, inFlip); });
}

}  // namespace

void RGBTone16(PlaneSet<int16_t, 3> image, AreaSize size, LevelTable table) { ToneInPlace(image, size, table); }

void RGBToneUnsigned16(PlaneSet<uint16_t, 3> image, AreaSize size, LevelTable table) {
  ToneInPlace(image, size, table);
}

void RGBToneLevels16(const Levels16& levels, AreaSize size, LevelTable table) {
  if (levels.fDstFlip != 0) return ToneLevels<int16_t>(levels, size, table);
  ToneLevels<uint16_t>(levels, size, table);
}

void RGBTable3D32(PlaneSet<float, 3> image, AreaSize size, const RGBTable3DParams& params) {
  const Curve encode(params.fEncode);
  const Curve decode(params.fDecode);
  InTableSpace(image, size, params.fSpace, [&](PlaneSet<float, 3> run, Index count) {
    if (encode && decode) ApplyCurves(run, count, {encode, encode, encode});
    InterpolateTetrahedra(run, count, params);
    if (encode && decode) ApplyCurves(run, count, {decode, decode, decode});
  });
}

void ToneTables32(PlaneSet<float, 3> image, AreaSize size, std::array<const dng_1d_table*, 3> tables,
                  const TableSpace& space) {
  const auto curves = EachChannel(tables, [](const dng_1d_table* table) { return Curve(*table); });
  InTableSpace(image, size, space, [&](PlaneSet<float, 3> run, Index count) { ApplyCurves(run, count, curves); });
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(TableKernels) {
  KERNEL_FORM(MapTable16, kAVX2);
  KERNEL_FORM(MapTableSigned16, kAVX2);
  KERNEL_FORM(MapTablePairs16, kAVX2);
  KERNEL_FORM(RGBTone16, kAVX2, kAVX512);
  KERNEL_FORM(RGBToneUnsigned16, kAVX2, kAVX512);
  KERNEL_FORM(RGBToneLevels16, kAVX2, kAVX512);
  KERNEL_FORM(RGBTable3D32, kAVX2);
  KERNEL_FORM(ToneTables32, kAVX, kAVX2);
}
