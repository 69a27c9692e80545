/*
 * Restores filtered PNG scanlines and turns their stored pixels into whole samples. Unfiltering
 * works in place on bytes, picking the filter from the line's first byte and a loop specialised
 * for the pixel size. Expansion then runs on the restored line without that byte: palette indices
 * and grey of less than a byte go through a table built in the constructor, while other samples
 * are converted from big-endian. A transparent colour becomes an added opacity plane.
 */
#include "ingest/png/scanlines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/core/byte_order.h"
#include "foundation/core/errors.h"
#include "ingest/png/chunks.h"

namespace {

// The values are those of the filter byte in the file, so the order must stay.
enum Filter : uint8_t { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth };

/// Of the three neighbours, the one nearest to left + above - corner. Written so that it needs no branches.
int Paeth(int left, int above, int corner) {
  // With the estimate left + above - corner, the distance to left reduces to above - corner, and
  // likewise for the others. For left 10, above 20 and corner 12 the distances are 8, 2 and 6, so
  // above wins. Ties go to left, then above.
  const int toLeft = std::abs(above - corner);
  const int toAbove = std::abs(left - corner);
  const int toCorner = std::abs(left + above - 2 * corner);
  const int other = toAbove <= toCorner ? above : corner;
  return toLeft <= std::min(toAbove, toCorner) ? left : other;
}

/// Keeps the neighbours on the left in registers, since each byte waits for them.
template <size_t kStep>
void AddPrediction(std::span<uint8_t> bytes, const uint8_t* above, auto predict) {
  // Zeros stand in for the pixel before the first one.
  std::array<int, kStep> left{};
  std::array<int, kStep> corner{};
  // The inner loop does not test for the end, so the length must be a multiple of kStep.
  for (size_t i = 0; i < bytes.size(); i += kStep) {
#pragma GCC unroll 8
    for (size_t k = 0; k < kStep; ++k) {
      const int up = above[i + k];
      // Sums wrap modulo 256: 200 + 100 gives 44.
      left[k] = (bytes[i + k] + predict(left[k], up, corner[k])) & UINT8_MAX;
      corner[k] = up;
      bytes[i + k] = static_cast<uint8_t>(left[k]);
    }
  }
}

template <size_t kStep>
void Unfilter(uint8_t filter, std::span<uint8_t> bytes, const uint8_t* above) {
  switch (filter) {
    case kFilterNone: return;
    case kFilterSub: return AddPrediction<kStep>(bytes, above, [](int left, int, int) { return left; });
    // This filter ignores the pixel on the left, so a step of one byte serves every pixel size.
    case kFilterUp: return AddPrediction<1>(bytes, above, [](int, int up, int) { return up; });
    case kFilterAverage:
      // The sum is an int and keeps its ninth bit: 200 and 100 average to 150.
      return AddPrediction<kStep>(bytes, above, [](int left, int up, int) { return (left + up) >> 1; });
    case kFilterPaeth:
      return AddPrediction<kStep>(bytes, above, [](int left, int up, int corner) { return Paeth(left, up, corner); });
    default: ThrowBadFormat("Unknown PNG filter");
  }
}

}  // namespace

void UnfilterScanline(std::span<uint8_t> line, const uint8_t* above, uint32_t bytesPerPixel) {
  const std::span bytes = line.subspan(1);
  switch (bytesPerPixel) {
    case 2: return Unfilter<2>(line[0], bytes, above + 1);
    case 3: return Unfilter<3>(line[0], bytes, above + 1);
    case 4: return Unfilter<4>(line[0], bytes, above + 1);
    case 6: return Unfilter<6>(line[0], bytes, above + 1);
    case 8: return Unfilter<8>(line[0], bytes, above + 1);
    // Takes pixels of one byte and also those smaller than a byte, whose left neighbour is the
    // previous whole byte.
    default: return Unfilter<1>(line[0], bytes, above + 1);
  }
}

zv_png_expander::zv_png_expander(const zv_png_info& info)
    : fBitDepth(info.fBitDepth),
      fColors(info.IsGray() ? 1 : 3),
      fHasAlpha(info.HasAlphaChannel()),
      fIsIndexed(info.fColorType == PNGColorType::kPalette || info.fBitDepth < 8) {
  if (info.fColorType == PNGColorType::kPalette) {
    fHasAlpha = !info.fTransparency.empty();
  } else if (!fHasAlpha && info.fTransparency.size() == fColors * sizeof(uint16_t)) {
    // The clear colour is stored as 16 bits per channel at every depth. Setting fHasAlpha makes
    // Planes() count the added opacity.
    fHasAlpha = fHasClearColor = true;
    for (uint32_t k = 0; k < fColors; ++k) fClearColor[k] = LoadBigEndian<uint16_t>(&info.fTransparency[2 * k]);
  }
  // Comes last, because the grey table depends on the clear colour.
  if (fIsIndexed) MakeTable(info);
}

void zv_png_expander::MakeTable(const zv_png_info& info) {
  const uint32_t largest = (1u << fBitDepth) - 1;
  for (uint32_t value = 0; value <= largest; ++value) {
    auto& pixel = fTable[value];
    if (info.IsGray()) {
      // Stretches the value to the full byte: at 2 bits, 0 to 3 become 0, 85, 170 and 255.
      pixel[0] = static_cast<uint8_t>(value * UINT8_MAX / largest);
      pixel[1] = fHasClearColor && value == fClearColor[0] ? 0 : UINT8_MAX;
    } else {
      // An index beyond the palette gives black.
      if (3 * value < info.fPalette.size()) std::copy_n(&info.fPalette[3 * value], 3, pixel.begin());
      // The list of opacities may be shorter than the palette; the remaining entries are opaque.
      pixel[3] = value < info.fTransparency.size() ? info.fTransparency[value] : UINT8_MAX;
    }
  }
}

void zv_png_expander::ExpandIndices(const uint8_t* stored, uint32_t width, uint8_t* samples) const {
  const uint32_t planes = Planes();
  const uint32_t mask = (1u << fBitDepth) - 1;
  for (uint32_t bit = 0; bit < width * fBitDepth; bit += fBitDepth) {
    // The leftmost pixel is in the highest bits. At depth 2, the pixel at bit 2 is shifted right
    // by 8 - 2 - 2 = 4 and masked with 3.
    const auto& pixel = fTable[stored[bit / 8] >> (8 - fBitDepth - bit % 8) & mask];
    for (uint32_t k = 0; k < planes; ++k) *samples++ = pixel[k];
  }
}

template <class Sample>
void zv_png_expander::ExpandSamples(const uint8_t* stored, uint32_t width, Sample* samples) const {
  // Any opacity is then already stored beside the colours, so the row is one plain run of samples.
  if (!fHasClearColor) {
    const size_t count = size_t{width} * Planes();
    for (size_t i = 0; i < count; ++i) samples[i] = LoadBigEndian<Sample>(stored + i * sizeof(Sample));
    return;
  }
  for (uint32_t col = 0; col < width; ++col, samples += fColors + 1) {
    for (uint32_t k = 0; k < fColors; ++k, stored += sizeof(Sample)) samples[k] = LoadBigEndian<Sample>(stored);
    const bool isClear = std::equal(samples, samples + fColors, fClearColor.begin());
    // The cast cuts the maximum to the sample's width, giving 255 for bytes.
    samples[fColors] = static_cast<Sample>(isClear ? 0 : UINT16_MAX);
  }
}

void zv_png_expander::Expand(const uint8_t* stored, uint32_t width, uint8_t* samples) const {
  if (fIsIndexed) return ExpandIndices(stored, width, samples);
  if (fBitDepth == 8) return ExpandSamples(stored, width, samples);
  ExpandSamples(stored, width, reinterpret_cast<uint16_t*>(samples));
}
