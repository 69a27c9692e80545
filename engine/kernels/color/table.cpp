#include "kernels/color/table.h"

#include <cstring>

#include "kernels/support/curve.h"
#include "kernels/support/float4.h"
#include "kernels/support/level.h"
#include "kernels/support/matrices.h"

// It goes through the table, so only the portable build defines it.
#if KERNEL_LEVEL == 0
void MapRowsTable16(PlaneView<const int16_t> src, PlaneView<int16_t> dst, AreaSize size, LevelTable table) {
  for (uint32_t y = 0; y < size.fRows; ++y) gTableKernels.MapTableSigned16(src.Row(y), dst.Row(y), size.fCols, table);
}
#endif

namespace KERNEL_NAMESPACE {
namespace {

/// Calls `lookUp(run, count)` for each run of the image, with its samples taken into the table's space meanwhile.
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
        run.Store(0, x, EachChannel(converted, Clamp01<float>));
        if (preserve) excess.Store(0, x, EachChannel(converted, [](float v) { return v - Clamp01(v); }));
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
    const auto [i0, f0] = LocateCell(run[0](0, x) * cells, cells);
    const auto [i1, f1] = LocateCell(run[1](0, x) * cells, cells);
    const auto [i2, f2] = LocateCell(run[2](0, x) * cells, cells);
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

void MapAreaInPlace16(PlaneView<int16_t> plane, AreaSize size, LevelTable table) {
  MapRowsTable16(plane, plane, size, table);
}

void RGBTone16(PlaneSet<int16_t, 3> image, AreaSize size, LevelTable table) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    const PlaneSet<int16_t, 3> run = image.At(y, left);
    Run<int16_t> lows, highs, newLows, newHighs;
    ForEachColumn(count, [&](Index x) {
      const auto [r, g, b] = run.Load(0, x);
      lows[x] = Min(r, g, b);
      highs[x] = Max(r, g, b);
    });
    MapTableSigned16(lows.data(), newLows.data(), count, table);
    MapTableSigned16(highs.data(), newHighs.data(), count, table);
    ForEachColumn(count, [&](Index x) {
      const auto pixel = run.Load(0, x);
      const int16_t low = lows[x], high = highs[x], newLow = newLows[x], newHigh = newHighs[x];
      const int32_t span = Max(high - low, 1);
      const int32_t rise = pixel[0] + pixel[1] + pixel[2] - high - 2 * low;
      // Doubles hold the 32-bit product exactly, and unlike integers they can be divided several at a time.
      const auto step =
          static_cast<int32_t>((static_cast<double>(std::abs(newHigh - newLow)) * rise + (span >> 1)) / span);
      const auto newMiddle = static_cast<int16_t>(newHigh >= newLow ? newLow + step : newLow - step);
      run.Store(0, x, EachChannel(pixel, [=](int16_t v) {
                  return v == high ? newHigh : v == low ? newLow : newMiddle;
                }));
    });
  });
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
  KERNEL_FORM(RGBTone16, kAVX2);
  KERNEL_FORM(RGBTable3D32, kAVX2);
  KERNEL_FORM(ToneTables32, kAVX, kAVX2);
}
