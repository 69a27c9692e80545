// The optimised forms that need no grid.

#include <cstdlib>
#include <numeric>

#include "color/optimized/forms.h"
#include "color/routines/routine_table.h"
#include "color/transforms/sampling.h"

namespace {

// `Pixel` must have the size of one pixel in the destination layout, because the source writes its
// results straight into the table.
template <class Pixel>
class HuxOptimizedGray final : public HuxTransform {
 public:
  explicit HuxOptimizedGray(HuxTransform& source) : HuxTransform(source.Globals(), OptimizedTraits(source)) {
    std::array<uint8_t, 256> greys;
    std::iota(greys.begin(), greys.end(), 0);
    // The greys run from 0 to 255 in order, so the result for a grey lands at the index equal to
    // its byte. The source is needed only here and is not kept.
    source.ConvertPixels(greys.data(), HuxLayout::kGray8, fResults.data(), fDstLayouts[0], greys.size());
  }

 private:
  void Convert(const void* src, void* dst, size_t count) const override {
    const auto* greys = static_cast<const uint8_t*>(src);
    std::transform(greys, greys + count, static_cast<Pixel*>(dst), [this](uint8_t grey) { return fResults[grey]; });
  }

  alignas(8) std::array<Pixel, 256> fResults{};
};

/// `kRoutine` is the slot of the routine table that reads the record.
template <class Record, auto kRoutine>
class HuxOptimizedMatrix final : public HuxTransform {
 public:
  // Takes ownership of the record that was extracted from the source, so the source need not
  // outlive this form.
  HuxOptimizedMatrix(const HuxTransform& source, std::unique_ptr<Record> record)
      : HuxTransform(source.Globals(), OptimizedTraits(source)), fRecord(std::move(record)) {}

 private:
  void Convert(const void* src, void* dst, size_t count) const override {
    (HuxRoutines().*kRoutine)(src, dst, count, *fRecord);
  }

  std::unique_ptr<Record> fRecord;
};

using HuxOptimizedMatrixRGBtoRGB = HuxOptimizedMatrix<HuxRGBToRGBRecord, &HuxRoutineTable::RowMatrixRGBtoRGB>;
using HuxOptimizedMatrixRGBtoXYZ = HuxOptimizedMatrix<HuxRGBToXYZRecord, &HuxRoutineTable::RowMatrixRGBtoXYZ>;
using HuxOptimizedXYZtoMatrixRGB = HuxOptimizedMatrix<HuxXYZToRGBRecord, &HuxRoutineTable::RowXYZtoMatrixRGB>;

class HuxStandardLabToXYZ final : public HuxTransform {
 public:
  explicit HuxStandardLabToXYZ(const HuxTransform& source) : HuxTransform(source.Globals(), OptimizedTraits(source)) {}

 private:
  void Convert(const void* src, void* dst, size_t count) const override {
    HuxRoutines().RowStandardLabToXYZ(src, dst, count);
  }
};

// Compares the transform with the standard tables on a grid of 16 values per axis, 0, 17, 34 and
// so on to 255, which makes 4096 probes. A single component off by more than 10 of 32768 rules the
// standard form out.
bool HuxIsStandardLabToXYZ(HuxTransform& transform) {
  constexpr int32_t kTolerance = 10;
  constexpr uint32_t kStep = 17;
  std::vector<uint16_t> lightness, chroma;
  for (uint32_t byte = 0; byte <= UINT8_MAX; byte += kStep) {
    // The a* and b* axes have a 16-bit scale of their own, so the same byte is widened differently
    // for them than for L*.
    lightness.push_back(Widen8To15(byte));
    chroma.push_back(WidenChroma(byte));
  }
  const HuxColors16 probes = GridColors(std::array{lightness, chroma, chroma});
  return std::ranges::equal(
      probes, SampleTransform(transform, probes), [](const HuxColor16& lab, const HuxColor16& xyz) {
        // The tables take bytes, so each probe is narrowed back to the byte it came from. Sample 0
        // of the pixel is no colour, hence the `+ 1` when the result is compared.
        const HuxPixel16 standard =
            HuxLabTables::Get().ToXYZ({0, Narrow15To8(lab[0]), NarrowChroma(lab[1]), NarrowChroma(lab[2])});
        return std::equal(standard.begin() + 1, standard.end(), xyz.begin(),
                          [](int32_t a, int32_t b) { return std::abs(a - b) <= kTolerance; });
      });
}

}  // namespace

// XYZ results are held as 16-bit pixels and a grey result as a single byte; the other spaces share
// the 8-bit pixel.
HuxTransformRef MakeGrayForm(HuxTransform& source) {
  switch (source.DstSpace()) {
    case HuxSpace::kGray: return std::make_shared<HuxOptimizedGray<uint8_t>>(source);
    case HuxSpace::kXYZ: return std::make_shared<HuxOptimizedGray<HuxPixel16>>(source);
    default: return std::make_shared<HuxOptimizedGray<HuxPixel8>>(source);
  }
}

// Each extraction yields null if the transform is not of that shape, so the first record found
// settles the class. A null result tells `MakeOptimized` to go on to the table forms.
HuxTransformRef MakeMatrixForm(const HuxTransform& source) {
  if (auto record = source.ExtractRGBToRGB())
    return std::make_shared<HuxOptimizedMatrixRGBtoRGB>(source, std::move(record));
  if (auto record = source.ExtractRGBToXYZ())
    return std::make_shared<HuxOptimizedMatrixRGBtoXYZ>(source, std::move(record));
  if (auto record = source.ExtractXYZToRGB())
    return std::make_shared<HuxOptimizedXYZtoMatrixRGB>(source, std::move(record));
  return nullptr;
}

HuxTransformRef MakeStandardLabToXYZ(HuxTransform& source) {
  return HuxIsStandardLabToXYZ(source) ? std::make_shared<HuxStandardLabToXYZ>(source) : nullptr;
}
