/*
 * Applies matrix and copy steps in place to a row buffer that keeps each channel in an array of
 * its own. A three-channel matrix picks its formula once for the row and then maps pixel by pixel.
 * The Q by P form works channel by channel and collects its results apart, because a later output
 * may still need an input that an earlier one would overwrite. `count` must not exceed the pixels
 * those buffers hold.
 */
#include <algorithm>
#include <bit>
#include <cstdint>

#include "color/routines/step_routines.h"
#include "foundation/core/scalar.h"

namespace {

using Pixel = std::array<float, 3>;

template <class Map>
void MapThreeChannels(HuxRowBuffer& row, uint32_t count, Map map) {
  for (size_t i = 0; i < count; ++i) {
    const Pixel result = map(row.fSamples[0][i], row.fSamples[1][i], row.fSamples[2][i]);
    for (size_t channel = 0; channel < 3; ++channel) row.fSamples[channel][i] = result[channel];
  }
}

Pixel Clamped(float x, float y, float z) { return {Clamp01(x), Clamp01(y), Clamp01(z)}; }

// With u = L(component) / 160: a = 500 / 116 (Lx - Ly) and b = 200 / 116 (Ly - Lz), each over 256.
constexpr float kLGain = 160.0 / 100;
constexpr float kAGain = 500.0 * 160 / (116 * 256);
constexpr float kBGain = 200.0 * 160 / (116 * 256);

// Equal inputs are neutral: 0.5 in all three stands for L = 80 and gives 0.8, 0.5, 0.5. Lightness
// is only capped from above.
Pixel ToLab(float x, float y, float z) {
  return {std::min(1.0f, y * kLGain), Clamp01((x - y) * kAGain + 0.5f), Clamp01((y - z) * kBGain + 0.5f)};
}

// The inverse shares, (116 · 256) / (500 · 160) and (116 · 256) / (200 · 160) over 0.625: 1.4848 rounded to the
// nearest float, and 0.59392 one step above it, as the quotient of the gains gives it.
constexpr float kAShare = 0.59392005f, kBShare = 1.4848f;
// Pins the exact floats, so that a retyped literal which rounds differently stops the build
// instead of shifting results.
static_assert(std::bit_cast<uint32_t>(kAShare) == 0x3F180B25 && std::bit_cast<uint32_t>(kBShare) == 0x3FBE0DED);

// Undoes `ToLab`: for 0.8, 0.5, 0.5 the a and b terms vanish, and 0.8 * 0.625 returns 0.5 in all
// three.
Pixel FromLab(float l, float a, float b) {
  constexpr float kScale = 1 / kLGain;
  return {Clamp01(((a - 0.5f) * kAShare + l) * kScale), l * kScale, Clamp01((l - (b - 0.5f) * kBShare) * kScale)};
}

}  // namespace

void HuxRunMatrix(HuxRowBuffer& row, uint32_t count, const HuxMatrixBlock& matrix) {
  const auto run = [&](auto map) { MapThreeChannels(row, count, map); };
  const auto m = matrix.fRows;
  // The fourth element of a matrix row is its offset.
  const auto mix = [m](size_t i, float x, float y, float z) {
    return x * m[i][0] + y * m[i][1] + z * m[i][2] + m[i][3];
  };

  switch (matrix.fForm) {
    using enum HuxMatrixBlock::Form;
    case kGeneral:
      return run([=](float x, float y, float z) { return Clamped(mix(0, x, y, z), mix(1, x, y, z), mix(2, x, y, z)); });
    case kUnclamped:
      return run([=](float x, float y, float z) { return Pixel{mix(0, x, y, z), mix(1, x, y, z), mix(2, x, y, z)}; });
    // Offsets are ignored here and for a first column, so a matrix that has them needs another
    // form.
    case kDiagonal:
      return run([=](float x, float y, float z) { return Clamped(x * m[0][0], y * m[1][1], z * m[2][2]); });
    case kFirstColumn:
      return run([=](float x, float, float) { return Clamped(x * m[0][0], x * m[1][0], x * m[2][0]); });
    case kFirstRow: return run([=](float x, float y, float z) { return Clamped(mix(0, x, y, z), 0, 0); });
    case kToLab: return run([](float x, float y, float z) { return ToLab(x, y, z); });
    case kFromLab: return run([](float l, float a, float b) { return FromLab(l, a, b); });
  }
}

// The weights lie output by output, with the offsets after them: for 3 inputs and 4 outputs,
// coefficient 5 takes input 2 to output 1, and the offsets start at 12. Results are not clamped.
void HuxRunQxPMatrix(HuxRowBuffer& row, uint32_t count, const HuxQxPBlock& matrix) {
  float results[HuxQxPBlock::kMaxChannels][HuxRowBuffer::kPixels];
  for (uint32_t output = 0; output < matrix.fOutputs; ++output) {
    float* sums = results[output];
    std::fill_n(sums, count, 0.0f);
    for (uint32_t input = 0; input < matrix.fInputs; ++input) {
      const float weight = matrix.fCoefficients[output * matrix.fInputs + input];
      for (size_t i = 0; i < count; ++i) sums[i] += weight * row[input][i];
    }
  }
  for (uint32_t output = 0; output < matrix.fOutputs; ++output) {
    const float offset = matrix.fCoefficients[matrix.fOutputs * matrix.fInputs + output];
    for (size_t i = 0; i < count; ++i) row[output][i] = results[output][i] + offset;
  }
}

// With one channel or none, nothing is copied.
void HuxRunCopy(HuxRowBuffer& row, uint32_t count, const HuxCopyBlock& copy) {
  for (uint32_t channel = 1; channel < copy.fChannels; ++channel) std::copy_n(row[0], count, row[channel]);
}
