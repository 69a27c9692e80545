/*
 * Turns RGB tables and hue/saturation maps into pipe stages that work in place on three float
 * planes. The stage constructors do the slow work once: they sample curves, build matrices and lay
 * out table entries, and the processing methods only hand these to the kernels. The append
 * functions choose the tables from the negative's profile and the adjustments, and can fold two
 * successive look maps into one. That folding samples both maps on a fixed grid through the small
 * HSV helpers.
 */
#include "stages/color/color_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/color/color_space.h"
#include "foundation/color/gamma.h"
#include "foundation/math/curves.h"
#include "foundation/math/function_1d.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/color_rows.h"
#include "kernels/color/hue_sat_table.h"
#include "kernels/color/table.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"
#include "render/pipe/pipe.h"
#include "settings/adjust/adjust_params.h"

namespace {

constexpr float kDegreesPerSextant = 60;

/// Null for the working space's own.
const dng_color_space* PrimariesOf(const dng_rgb_table_data& table) {
  switch (table.fPrimaries) {
    case RGBTablePrimaries::kSRGB: return &dng_space_sRGB::Get();
    case RGBTablePrimaries::kCorvane: return &dng_space_CorvaneRGB::Get();
    case RGBTablePrimaries::kP3: return &dng_space_DisplayP3::Get();
    case RGBTablePrimaries::kRec2020: return &dng_space_Rec2020::Get();
    default: return nullptr;
  }
}

// A gamma that is not listed counts as linear and yields the identity, which the table stage
// detects in order to leave out its encoding curves.
const dng_1d_function& GammaOf(const dng_rgb_table_data& table) {
  switch (table.fGamma) {
    case RGBTableGamma::kSRGB: return dng_function_GammaEncode_sRGB::Get();
    case RGBTableGamma::k1_8: return dng_function_GammaEncode_1_8::Get();
    case RGBTableGamma::k2_2: return dng_function_GammaEncode_2_2::Get();
    case RGBTableGamma::kRec2020: return dng_function_GammaEncode_Rec2020::Get();
    default: return dng_1d_identity::Get();
  }
}

/// One channel of a one-dimensional table, as a function of linear values.
class zv_rgb_to_rgb_1d_function final : public dng_1d_function {
 public:
  zv_rgb_to_rgb_1d_function(const dng_rgb_table& table, size_t channel) : fTable(table), fChannel(channel) {}

  double Evaluate(double linear) const override {
    const dng_rgb_table_data& data = fTable.Data();
    // The samples are spaced evenly in the table's gamma, so the lookup happens on the encoded
    // value. With 5 divisions, an encoded 0.6 lies at position 2.4, that is 0.4 of the way from
    // node 2 to node 3. The index limit of divisions - 2 keeps node index + 1 inside the table.
    const double x = Clamp01(GammaOf(data).Evaluate(linear));
    const double position = x * (data.fDivisions - 1);
    const int32_t index = TableIndex(position, static_cast<int32_t>(data.fDivisions) - 2);
    const double y = Lerp<double>(data.fSamples[index][fChannel], data.fSamples[index + 1][fChannel], position - index);
    // The amount mixes input and output while both are still encoded. An amount that overshoots
    // 0..1 is clamped before the gamma is inverted.
    return GammaOf(data).EvaluateInverse(Clamp01(Lerp(x, y / UINT16_MAX, fTable.Amount())));
  }

 private:
  // Held by reference, so the table must outlive the function. The stage below uses it just as a
  // temporary while a curve is being built.
  const dng_rgb_table& fTable;
  size_t fChannel;
};

// Applies a one- or three-dimensional RGB table. A one-dimensional one becomes three curves that
// already contain gamma and amount; a three-dimensional one passes its nodes, amount and gamma
// curves to the kernel separately.
class zv_stage_rgb_table final : public zv_stage_simple_32 {
 public:
  explicit zv_stage_rgb_table(const dng_rgb_table& table)
      : zv_stage_simple_32(3, RangeMode::kUnitToUnit), fTable(table) {
    const dng_rgb_table_data& data = table.Data();
    fSpace.fPreserveGamut = data.fGamut == RGBTableGamut::kExtend;
    if (const dng_color_space* space = PrimariesOf(data)) {
      // The right-hand factor acts first: working space to PCS, then PCS to the table's primaries.
      // The next matrix is the way back.
      fToTable = space->MatrixFromPCS() * dng_space_ProPhoto::Get().MatrixToPCS();
      fFromTable = dng_space_ProPhoto::Get().MatrixFromPCS() * space->MatrixToPCS();
      // These point into this very object, so a copied or moved stage would still refer to the
      // matrices of the old one.
      fSpace.fToTable = &fToTable;
      fSpace.fFromTable = &fFromTable;
    }
    if (data.fDimensions == 1) {
      for (size_t channel = 0; channel < 3; ++channel) fCurves.emplace_back(zv_rgb_to_rgb_1d_function(table, channel));
    } else if (const dng_1d_function& gamma = GammaOf(data); !gamma.IsIdentity()) {
      fEncode.emplace(gamma);
      fDecode.emplace(dng_1d_inverse(gamma));
    }
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (!fCurves.empty()) {
      gTableKernels.ToneTables32(buffer.Samples(area), SizeOf(area), {&fCurves[0], &fCurves[1], &fCurves[2]}, fSpace);
      return;
    }
    gTableKernels.RGBTable3D32(buffer.Samples(area), SizeOf(area),
                               {.fDivisions = fTable.Data().fDivisions,
                                .fNodes = fTable.Data().fSamples.front().data(),
                                .fAmount = static_cast<float>(fTable.Amount()),
                                .fSpace = fSpace,
                                .fEncode = fEncode ? &*fEncode : nullptr,
                                .fDecode = fDecode ? &*fDecode : nullptr});
  }

 private:
  dng_rgb_table fTable;
  dng_matrix fToTable;
  dng_matrix fFromTable;
  TableSpace fSpace;
  std::vector<dng_1d_table> fCurves;
  std::optional<dng_1d_table> fEncode;
  std::optional<dng_1d_table> fDecode;
};

// Applies a hue/saturation map from a private copy of its entries, with hue shifts in sextants
// instead of degrees.
class zv_stage_color_table final : public zv_stage_simple_32 {
 public:
  zv_stage_color_table(const dng_hue_sat_map& map, uint32_t encoding, double scale, double amount)
      : zv_stage_simple_32(3, RangeMode::kUnitToUnit), fAmount(static_cast<float>(amount)) {
    const uint32_t hues = map.HueDivisions(), saturations = map.SatDivisions(), values = map.ValDivisions();
    // Each value plane gets one hue row more than the map has. It repeats hue 0, so that
    // interpolation beyond the last hue finds its neighbour without wrapping around.
    fEntries = DefaultAllocator().Allocate(size_t{values} * (hues + 1) * saturations * sizeof(HueSatEntry));
    HueSatEntry* entry = fEntries->Buffer<HueSatEntry>();
    // Must come before the loops, which advance the entry pointer past the end of the table.
    fTable = {entry, hues, saturations, values};
    for (size_t value = 0; value < values; ++value) {
      for (size_t hue = 0; hue <= hues; ++hue) {
        // Deltas run by value, then hue, then saturation. With 36 hues and 8 saturations, value 1
        // and hue 36 start at (36 + 0) * 8 = 288, the same row as hue 0.
        for (const auto& delta : map.Deltas().subspan((value * hues + hue % hues) * saturations, saturations)) {
          *entry++ = {delta.fHueShift / kDegreesPerSextant, delta.fSatScale, delta.fValScale};
        }
      }
    }
    // A map with a single value division is not interpolated along value and needs no encoding.
    // The axis below borrows the tables that fEncoding owns.
    if (values > 1) fEncoding = BuildHueSatMapEncodingTable(encoding, false);
    fAxis = {static_cast<float>(scale), fEncoding.fEncode.get(), fEncoding.fDecode.get()};
  }

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    if (fTable.fValueDivisions == 1) {
      gHueSatTableKernels.HueSatMap2D32(buffer.Samples(area), SizeOf(area), fTable, fAmount);
    } else {
      gHueSatTableKernels.HueSatMap3D32(buffer.Samples(area), SizeOf(area), fTable, fAxis, fAmount);
    }
  }

 private:
  std::unique_ptr<dng_memory_block> fEntries;
  HueSatTable fTable;
  HueSatMapEncodingTables fEncoding;
  HueSatValueAxis fAxis;
  float fAmount;
};

/// The hue is in sextants.
struct HSV {
  float fHue, fSaturation, fValue;
};

// Each offset turns the hue so that one formula serves all three channels. At hue 0, k is 5 for
// red, which clamps to 0 and leaves the full value; green has 3 and blue 1, and both fall to value
// * (1 - saturation).
std::array<float, 3> ToRGB(HSV color) {
  const auto channel = [&](float offset) {
    const float k = std::fmod(color.fHue + offset, 6.0f);
    return color.fValue * (1 - color.fSaturation * Clamp01(std::min(k, 4 - k)));
  };
  return {channel(5), channel(3), channel(1)};
}

HSV ToHSV(const std::array<float, 3>& rgb) {
  const auto [r, g, b] = rgb;
  const auto [low, high] = std::minmax({r, g, b});
  const float span = high - low;
  // A grey has no hue, and its span of 0 would be a divisor below.
  if (span <= 0) return {0, 0, high};
  // The brightest channel selects the base of 0, 2 or 4 sextants. For (0.8, 0.2, 0.4) the hue is
  // -0.2 / 0.6, about -0.33, which wraps to 5.67.
  const float hue = r == high ? (g - b) / span : g == high ? 2 + (b - r) / span : 4 + (r - g) / span;
  return {hue < 0 ? hue + 6 : hue, span / high, high};
}

/// A few widespread looks are smooth enough to be merged with the profile's table, which saves a lookup.
bool MergesWithProfile(const dng_look_table& look) {
  constexpr uint32_t kLooks[] = {0x91F685F2, 0x25E0BB1C, 0x90AE576C, 0x379A8B7E, 0xE5938EF4};
  return look.Encoding() == LookTableEncoding::kLinear &&
         std::count(std::begin(kLooks), std::end(kLooks), look.Fingerprint().Collapse32()) > 0;
}

}  // namespace

void AppendStage_RGBTable(zv_pipe& pipe, const dng_rgb_table& table) {
  if (table.IsValid()) pipe.Append<zv_stage_rgb_table>(table);
}

void AppendStage_HueSatMap(zv_pipe& pipe, const dng_hue_sat_map& map, uint32_t encoding, double scale, double amount) {
  if (map.IsValid()) pipe.Append<zv_stage_color_table>(map, encoding, scale, amount);
}

void AppendStage_ProfileHueSatMap(zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                                  double scale) {
  const dng_camera_profile* profile = negative.ProfileByID(adjust.fCameraProfile);
  if (!profile) return;
  if (const auto map = profile->HueSatMapForWhite(adjust.fResolvedWhite)) {
    AppendStage_HueSatMap(pipe, *map, profile->HueSatMapEncoding(), scale, 1);
  }
}

void AppendStage_LookTables(zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust, double scale) {
  const dng_look_table& look = adjust.fLookTable;
  const dng_camera_profile* profile = negative.ProfileByID(adjust.fCameraProfile);
  if (profile && profile->LookTable().IsValid()) {
    const uint32_t encoding = profile->LookTableEncoding();
    // The merged map has linear value axes and carries the look at full strength, so other
    // encodings or amounts need two stages.
    if (look.IsValid() && look.Amount() == 1 && encoding == kTableEncodingLinear && MergesWithProfile(look)) {
      return AppendStage_HueSatMap(pipe, CombineLookMaps(profile->LookTable(), look.Map()), encoding, scale, 1);
    }
    AppendStage_HueSatMap(pipe, profile->LookTable(), encoding, scale, 1);
  }
  // Also reached without a profile. The look is placed on its value axis unscaled, whereas the
  // profile's table uses the caller's scale.
  if (look.IsValid()) AppendStage_HueSatMap(pipe, look.Map(), static_cast<uint32_t>(look.Encoding()), 1, look.Amount());
}

dng_hue_sat_map CombineLookMaps(const dng_hue_sat_map& first, const dng_hue_sat_map& second) {
  constexpr uint32_t kHues = 36, kSaturations = 8, kValues = 16;
  const auto effectOn = [&](HSV color) -> dng_hue_sat_map::HSBModify {
    auto [r, g, b] = ToRGB(color);
    // The second map reads what the first has written, so swapping the arguments can change the
    // result.
    for (const dng_hue_sat_map* map : {&first, &second}) {
      reference::ApplyHueSatTable({&r, &g, &b}, {&r, &g, &b}, 1, *map, nullptr, nullptr);
    }
    const HSV result = ToHSV({r, g, b});
    // Hue is stored as a shift, the other two as ratios to the original colour, which therefore
    // must have neither saturation 0 nor value 0.
    return {HueDifference(result.fHue, color.fHue) * kDegreesPerSextant, result.fSaturation / color.fSaturation,
            result.fValue / color.fValue};
  };

  // Black and the greys have no ratios of their own, and take those of their neighbours.
  dng_hue_sat_map combined;
  combined.SetDivisions(kHues, kSaturations, kValues);
  for (uint32_t value = 0; value < kValues; ++value) {
    for (uint32_t hue = 0; hue < kHues; ++hue) {
      for (uint32_t saturation = 1; saturation < kSaturations; ++saturation) {
        // Hue divides by the full count because it wraps, while saturation and value reach 1 at
        // their last index. Indices 6, 7 and 15 give one sextant, saturation 1 and value 1; value
        // index 0 borrows the 1/15 of index 1.
        const HSV color = {static_cast<float>(hue) * 6 / kHues, static_cast<float>(saturation) / (kSaturations - 1),
                           static_cast<float>(std::max(value, 1U)) / (kValues - 1)};
        combined.SetDelta(hue, saturation, value, effectOn(color));
      }
    }
  }
  return combined;
}
