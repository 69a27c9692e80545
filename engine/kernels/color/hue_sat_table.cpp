/*
 * Changes the hue, saturation and value of float RGB pixels in place by interpolating in a table.
 * The work goes in runs of pixels: the constructor splits them into hue, saturation and value and
 * finds their table cells, one of the two interpolation methods fills the change per pixel, and
 * `Apply` writes the pixels back. That order is required, since each step reads arrays that the
 * one before has filled. The 2D kernel takes the same path with the table cut to one layer.
 */
#include "kernels/color/hue_sat_table.h"

#include "kernels/support/curve.h"
#include "kernels/support/float4.h"
#include "kernels/support/hue.h"
#include "kernels/support/level.h"
#include "kernels/support/loops.h"

namespace KERNEL_NAMESPACE {
namespace {

/// A run of pixels on its way through the table. Only the interpolation goes pixel by pixel.
class HueSatRun {
 public:
  HueSatRun(PlaneSet<float, 3> pixels, Index count, const HueSatTable& table)
      : fPixels(pixels), fCount(count), fTable(table) {
    const auto hueCells = static_cast<float>(table.fHueDivisions);
    // Hue 0 to 6 becomes 0 to the number of divisions: with 90, hue 1.5 lands at 22.5, between
    // rows 22 and 23. A single division puts all hues on row 0.
    const float hueScale = table.fHueDivisions < 2 ? 0 : hueCells * (1.0f / 6);
    const auto saturationCells = static_cast<float>(table.fSaturationDivisions - 1);
    ForEachColumn(count, [=, this](Index x) {
      const HueRange color = ToHueRange(pixels.Load(0, x));
      const float ratio = color.Chroma() / color.fHigh;
      // Black gives 0 / 0 above; testing the chroma replaces that NaN with 0.
      const float saturation = color.Chroma() > 0 ? ratio : 0;
      const TableCell row = LocateCell(color.fHue * hueScale, hueCells);
      const TableCell col = LocateCell(saturation * saturationCells, saturationCells);
      fHue[x] = color.fHue;
      fSaturation[x] = saturation;
      fValue[x] = color.fHigh;
      // The cell's lower corner in the first layer: with 30 saturation divisions, row 22 and
      // column 4 give 22 * 30 + 4 = 664.
      fEntry[x] = row.fIndex * static_cast<int32_t>(table.fSaturationDivisions) + col.fIndex;
      fHueFraction[x] = row.fFraction;
      fSaturationFraction[x] = col.fFraction;
    });
  }

  void InterpolateFirstLayer() {
    for (Index x = 0; x < fCount; ++x) fChange[x] = InterpolateLayer(fTable.fEntries + fEntry[x], x);
  }

  /// `position(value)` is the place on the value axis, from 0 to 1.
  template <typename Position>
  void InterpolateLayers(Position position) {
    const auto cells = static_cast<float>(fTable.fValueDivisions - 1);
    // Counts the repeated hue row: 90 by 30 divisions make 91 * 30 = 2730 entries.
    const auto layerSize = static_cast<int32_t>((fTable.fHueDivisions + 1) * fTable.fSaturationDivisions);
    Run<float> fractions;
    ForEachColumn(fCount, [=, this, &fractions](Index x) {
      const TableCell layer = LocateCell(position(fValue[x]) * cells, cells);
      // Moves the index in place, so this may run only once per run.
      fEntry[x] += layer.fIndex * layerSize;
      fractions[x] = layer.fFraction;
    });
    for (Index x = 0; x < fCount; ++x) {
      const HueSatEntry* entry = fTable.fEntries + fEntry[x];
      fChange[x] = Blend(InterpolateLayer(entry, x), InterpolateLayer(entry + layerSize, x), fractions[x]);
    }
  }

  /// `scaleValue(value, factor)` gives the new value.
  template <typename ScaleValue>
  void Apply(float amount, ScaleValue scaleValue) {
    // Amount 0 gives 1 and amount 1 the table's scale. Larger amounts can overshoot: scale 0.4 at
    // amount 2 gives -0.2, held at 0.
    const auto factor = [=](float scale) { return Max((scale - 1) * amount + 1, 0.0f); };
    ForEachColumn(fCount, [=, this, pixels = fPixels](Index x) {
      const float saturation = Clamp01(factor(fChange[x][1]) * fSaturation[x]);
      const float value = scaleValue(fValue[x], factor(fChange[x][2]));
      float hue = fChange[x][0] * amount + fHue[x];
      // Wraps by one turn at most. This comes first because a tiny negative hue plus 6 can round
      // to 6, which the next line takes to 0.
      hue += hue < 0 ? 6.0f : 0.0f;
      hue -= hue >= 6 ? 6.0f : 0.0f;
      const bool valid = (hue >= 0) & (hue < 6);
      const Rgb color = FromHueRange({value * (1 - saturation), value, valid ? hue : 0});
      // A hue still out of range, or NaN, leaves the pixel as it was, unless it is now grey and
      // hue has no effect.
      pixels.Store(0, x, Choose(valid | (saturation == 0), color, pixels.Load(0, x)));
    });
  }

 private:
  static Float4 Blend(Float4 a, Float4 b, float fraction) { return a + (b - a) * fraction; }

  // `entry` is the lower corner; the next row and the next column are read too.
  Float4 InterpolateLayer(const HueSatEntry* entry, Index x) const {
    const HueSatEntry* nextHue = entry + fTable.fSaturationDivisions;
    return Blend(Blend(LoadFloat4(entry), LoadFloat4(nextHue), fHueFraction[x]),
                 Blend(LoadFloat4(entry + 1), LoadFloat4(nextHue + 1), fHueFraction[x]), fSaturationFraction[x]);
  }

  PlaneSet<float, 3> fPixels;
  Index fCount;
  HueSatTable fTable;
  Run<float> fHue, fSaturation, fValue, fHueFraction, fSaturationFraction;
  Run<int32_t> fEntry;
  Run<Float4> fChange;
};

template <typename Position, typename ScaleValue>
void MapThroughTable(PlaneSet<float, 3> image, AreaSize size, const HueSatTable& table, float amount, Position position,
                     ScaleValue scaleValue) {
  ForEachRun(size, [&](Index y, Index left, Index count) {
    HueSatRun run(image.At(y, left), count, table);
    if (table.fValueDivisions < 2) {
      run.InterpolateFirstLayer();
    } else {
      run.InterpolateLayers(position);
    }
    run.Apply(amount, scaleValue);
  });
}

}  // namespace

void HueSatMap3D32(PlaneSet<float, 3> image, AreaSize size, const HueSatTable& table, const HueSatValueAxis& axis,
                   float amount) {
  const float scale = axis.fScale;
  const Curve encode(axis.fEncode);
  const Curve decode(axis.fDecode);
  // With only one curve, neither is used.
  if (encode && decode) {
    MapThroughTable(
        image, size, table, amount, [=](float value) { return encode(value * scale); },
        [=](float value, float factor) { return decode(factor * encode(value)); });
  } else {
    MapThroughTable(
        image, size, table, amount, [=](float value) { return value * scale; },
        [](float value, float factor) { return Min(factor * value, 1.0f); });
  }
}

void HueSatMap2D32(PlaneSet<float, 3> image, AreaSize size, const HueSatTable& table, float amount) {
  HueSatTable firstLayer = table;
  firstLayer.fValueDivisions = 1;
  HueSatMap3D32(image, size, firstLayer, {}, amount);
}

}  // namespace KERNEL_NAMESPACE

KERNEL_FORMS(HueSatTableKernels) {
  KERNEL_FORM(HueSatMap2D32, kAVX, kAVX2);
  KERNEL_FORM(HueSatMap3D32, kAVX, kAVX2);
}
