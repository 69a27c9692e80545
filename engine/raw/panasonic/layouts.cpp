// What each Panasonic and Leica model keeps of its sensor, by camera code: the sizes it writes, the trim of each size,
// the shifts of its border and the phase of its mosaic.

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/kit/code_set.h"
#include "raw/panasonic/reader.h"
#include "raw/vendor_reader.h"

namespace {

using namespace camera;

/// A sensor width and the heights that a model writes with it.
struct SensorSize {
  uint32_t fWidth;
  uint32_t fLowest;
  uint32_t fHighest;
};

struct AcceptedSizes {
  CodeSet fCodes;
  std::array<SensorSize, 2> fSizes;
};

/// The early models, which write only these sizes; the others write any.
// clang-format off: a row a line.
constexpr std::array kAcceptedSizes = {
    AcceptedSizes{{kLeicaDIGILUX2, kPanasonicDMCLC1}, {{{2568, 1928, 1928}}}},
    AcceptedSizes{{kLeicaDLUX2, kPanasonicDMCLX1}, {{{3880, 2170, 2170}}}},
    AcceptedSizes{{kPanasonicDMCFZ30}, {{{3304, 1846, 2458}}}},
    AcceptedSizes{{kPanasonicDMCFZ50}, {{{3770, 2067, 2799}, {3690, 2067, 2751}}}},
    AcceptedSizes{{kPanasonicDMCLX2}, {{{4330, 2439, 2439}, {4290, 2391, 2391}}}},
    AcceptedSizes{{kPanasonicDMCL1}, {{{3213, 1779, 2383}, {3177, 1779, 2367}}}},
    AcceptedSizes{{kPanasonicDMCFZ8}, {{{3170, 1728, 2367}, {3130, 1728, 2319}}}},
    AcceptedSizes{{kPanasonicDMCFZ18}, {{{3370, 1500, 2511}, {3330, 1500, 2479}}}},
};
// clang-format on

/// Whether a model writes a sensor of this size.
bool AcceptsSize(uint32_t code, uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return false;
  const AcceptedSizes* row = FindRow(kAcceptedSizes, code);
  if (!row) return true;
  return std::ranges::any_of(
      row->fSizes, [&](const SensorSize& size) { return size.fWidth == w && h >= size.fLowest && h <= size.fHighest; });
}

constexpr int32_t K = -1;  ///< An edge that stays.
constexpr uint32_t kAnyWidth = 0;

/// What a model does with the sensor sizes that a rule names: every rule that names the size applies, in order.
struct SizeRule {
  uint32_t fWidth = kAnyWidth;
  bool fOrWider = false;
  std::array<uint32_t, 3> fHeights{};  ///< None names every height.
  /// The trim's top, left, bottom and right, of which K keeps the edge. An edge beyond the sensor stops at it.
  std::array<int32_t, 4> fTrim{K, K, K, K};
  std::array<int32_t, 4> fBorderShift{};  ///< Added to the border's top, left, bottom and right.
  int32_t fPhase = K;                     ///< K keeps the row's.

  constexpr bool NamesWidth(uint32_t w) const {
    return fWidth != kAnyWidth && (w == fWidth || (fOrWider && w > fWidth));
  }
  constexpr bool Names(uint32_t w, uint32_t h) const {
    const bool width = fWidth == kAnyWidth || NamesWidth(w);
    return width && (fHeights[0] == 0 || std::ranges::find(fHeights, h) != fHeights.end());
  }
};

constexpr SizeRule Right(uint32_t width, int32_t right) { return {.fWidth = width, .fTrim = {K, K, K, right}}; }
/// For this width and any wider one.
constexpr SizeRule RightFrom(uint32_t width, int32_t right) {
  return {.fWidth = width, .fOrWider = true, .fTrim = {K, K, K, right}};
}
constexpr SizeRule kShiftedBorder{.fBorderShift = {-3, -1, -3, -1}};

struct Phase {
  uint32_t fValue;
  bool fFromPattern = false;  ///< The CFA pattern's phase, `fValue` where the file gives none it knows.
};
constexpr Phase PatternOr(uint32_t fallback) { return {fallback, true}; }

enum LayoutFlags : uint32_t {
  kUserCrop = 1,           ///< The maker's crop becomes the default user crop.
  kPacked12 = 1 << 1,      ///< 12-bit samples two to three bytes.
  kFixedCrop = 1 << 2,     ///< A crop by the model's numbers, not by the border.
  kAnyBorder = 1 << 3,     ///< An empty border does not refuse the file.
  kListedWidths = 1 << 4,  ///< A width that no rule names refuses the file.
};

struct LayoutRow {
  CodeSet fCodes;
  Phase fPhase;
  std::array<SizeRule, 7> fRules{};
  uint32_t fFlags = 0;
  int32_t fCropTopShift = 0;
};

// clang-format off: a row a line, where it fits.
constexpr std::array kLayouts = {
    LayoutRow{{kLeicaCLUX, kPanasonicDMCZS100, kPanasonicDCZS200}, {3}, {Right(5488, 5480)}, kUserCrop},
    LayoutRow{{kLeicaDIGILUX2, kPanasonicDMCLC1}, {1}, {}, kFixedCrop},
    LayoutRow{{kLeicaDLUX2, kPanasonicDMCLX1}, {1}, {SizeRule{.fTrim = {K, 6, K, 3863}}}},
    LayoutRow{{kPanasonicDMCFZ30}, {1}, {SizeRule{.fTrim = {K, K, K, 3288}}}},
    LayoutRow{{kPanasonicDMCFZ50}, {3}, {SizeRule{.fWidth = 3770, .fTrim = {K, 27, K, 3699}},
                                         SizeRule{.fWidth = 3770, .fHeights = {2799}, .fTrim = {21, K, 2779, K}, .fPhase = 1},
                                         SizeRule{.fWidth = 3690, .fTrim = {K, 9, 2748, 3680}}}},
    LayoutRow{{kPanasonicDMCLX2}, {3}, {SizeRule{.fWidth = 4330, .fTrim = {15, 17, 2415, 4265}, .fPhase = 1},
                                        SizeRule{.fWidth = 4290, .fTrim = {K, 3, 2388, 4251}}}},
    LayoutRow{{kPanasonicDMCL1}, {3}, {Right(3213, 3183), Right(3177, 3166)}},
    LayoutRow{{kPanasonicDMCFZ8}, {1}, {SizeRule{.fWidth = 3170, .fTrim = {K, 18, K, 3114}},
                                        SizeRule{.fWidth = 3130, .fTrim = {K, 4, K, 3100}},
                                        SizeRule{.fWidth = 3130, .fHeights = {2367}, .fTrim = {13, K, 2339, K}}}, kPacked12},
    LayoutRow{{kPanasonicDMCFZ18}, {3}, {SizeRule{.fWidth = 3370, .fTrim = {K, 15, K, 3303}},
                                         SizeRule{.fWidth = 3330, .fTrim = {K, 11, K, 3299}},
                                         SizeRule{.fHeights = {2511}, .fTrim = {10, K, K, K}}}, kPacked12},
    LayoutRow{{kPanasonicDMCL10}, {3}, {SizeRule{.fTrim = {K, K, K, 3679}}}},
    LayoutRow{{kPanasonicDMCFX150}, {2}, {Right(4508, 4429), SizeRule{.fWidth = 4508, .fHeights = {3330}, .fTrim = {K, K, 3324, K}}}, kListedWidths},
    LayoutRow{{kPanasonicDMCFZ28}, {2}, {Right(3836, 3808), Right(3724, 3668), Right(2828, 2772), Right(4060, 4004)}, kListedWidths},
    LayoutRow{{kPanasonicDMCLX3}, {2}, {Right(3836, 3808), Right(3724, 3668), Right(2828, 2772), Right(4060, 4004), kShiftedBorder}, kListedWidths},
    LayoutRow{{kPanasonicDMCLX5}, {0}, {SizeRule{.fWidth = 2968, .fHeights = {1914}, .fTrim = {K, K, K, 2856}},
                                        SizeRule{.fWidth = 2968, .fHeights = {2070, 2754}, .fTrim = {K, K, K, 2752}},
                                        SizeRule{.fWidth = 3192, .fHeights = {1698}, .fTrim = {K, K, K, 2992}},
                                        SizeRule{.fWidth = 3864, .fHeights = {2754}, .fTrim = {K, K, 2751, 3664}},
                                        SizeRule{.fWidth = 3864, .fHeights = {2538}, .fTrim = {K, K, K, 3792}},
                                        SizeRule{.fWidth = 4088, .fHeights = {2250}, .fTrim = {K, K, K, 3984}},
                                        kShiftedBorder}, kAnyBorder},
    LayoutRow{{kPanasonicDMCLX7}, {0}, {SizeRule{.fWidth = 3696, .fHeights = {2752}, .fTrim = {K, K, K, 3664}},
                                        SizeRule{.fWidth = 3920, .fHeights = {2536}, .fTrim = {K, K, K, 3792}},
                                        SizeRule{.fWidth = 2800, .fHeights = {2752}, .fTrim = {K, K, K, 2758}},
                                        SizeRule{.fWidth = 4144, .fHeights = {2248}, .fTrim = {K, K, K, 3984}}}, kAnyBorder},
    LayoutRow{{kPanasonicDMCLX9}, PatternOr(0), {Right(5488, 5480)}, kUserCrop},
    // The camera's numbers reach 15 to 18 columns beyond the sensor; the trim keeps what there is.
    LayoutRow{{kPanasonicDMCLX100}, {2}, {SizeRule{.fWidth = 4112, .fHeights = {3088}, .fTrim = {K, K, K, 4127}},
                                          SizeRule{.fWidth = 4272, .fHeights = {2856}, .fTrim = {K, K, K, 4287}},
                                          SizeRule{.fWidth = 4480, .fHeights = {2520}, .fTrim = {K, K, K, 4495}},
                                          SizeRule{.fWidth = 3088, .fHeights = {3088}, .fTrim = {K, K, K, 3106}}}, kAnyBorder | kUserCrop},
    LayoutRow{{kPanasonicDMCLF1, kPanasonicDMCZS50}, PatternOr(3), {Right(3024, 3008), Right(4144, 4016)}},
    LayoutRow{{kPanasonicDMCG1, kPanasonicDMCG2, kPanasonicDMCG10, kPanasonicDMCGH1}, {3},
              {Right(4172, 4144), Right(4396, 4368), Right(3052, 3010), Right(4060, 4008), SizeRule{.fHeights = {3016}, .fTrim = {K, K, 3004, K}}}, kListedWidths},
    LayoutRow{{kPanasonicDMCG3, kPanasonicDMCGX1}, {0}, {Right(4760, 4608), Right(3640, 3440)}},
    LayoutRow{{kPanasonicDMCG5, kPanasonicDMCG6}, {2}, {Right(4816, 4624)}},
    LayoutRow{{kPanasonicDMCG7, kPanasonicDMCGF6, kPanasonicDMCGF7, kPanasonicDMCGF8, kPanasonicDMCGX7, kPanasonicDMCGM1, kPanasonicDMCGM5}, PatternOr(3), {Right(4816, 4608), Right(3472, 3440)}},
    LayoutRow{{kPanasonicDMCG8}, PatternOr(3), {Right(4816, 4608)}, kUserCrop},
    LayoutRow{{kPanasonicDCG9}, PatternOr(3), {Right(5264, 5208)}, kUserCrop},
    LayoutRow{{kPanasonicDMCGH2}, {2}, {Right(4760, 4624), Right(4984, 4768), Right(5208, 4992), Right(3640, 3472)}},
    LayoutRow{{kPanasonicDMCGH3, kPanasonicDMCGH4}, PatternOr(3), {Right(4816, 4624)}},
    LayoutRow{{kPanasonicDCGH5, kPanasonicDMCGX8, kPanasonicDCGX9}, PatternOr(3), {Right(5264, 5208)}, kUserCrop},
    LayoutRow{{kPanasonicDCGH5S}, PatternOr(3), {Right(3888, 3852)}, kUserCrop},
    LayoutRow{{kPanasonicDMCFZ35}, {2}, {Right(4060, 4032), kShiftedBorder}},
    LayoutRow{{kPanasonicDMCGF1}, {3}, {Right(3052, 3010), Right(4060, 4018)}, kListedWidths},
    LayoutRow{{kPanasonicDMCGF2}, {3}, {Right(4088, 4018)}},
    LayoutRow{{kPanasonicDMCGF3}, {3}, {Right(4088, 4018), Right(3192, 3008)}, 0, 4},
    LayoutRow{{kPanasonicDMCGF5, kPanasonicDMCFZ200}, {3}, {Right(3024, 3008), Right(4144, 4016)}},
    LayoutRow{{kPanasonicDCGF9, kPanasonicDCGF10}, PatternOr(3), {Right(4816, 4704)}, kUserCrop},
    LayoutRow{{kPanasonicDMCFZ40}, {3}, {SizeRule{.fWidth = 4396, .fHeights = {3258}, .fTrim = {K, K, 3253, 4334}, .fBorderShift = {-2, 0, -2, 0}},
                                         SizeRule{.fWidth = 4396, .fHeights = {2898}, .fTrim = {K, K, K, 4334}, .fBorderShift = {-2, 0, -2, 0}},
                                         SizeRule{.fWidth = 4396, .fHeights = {2454}, .fTrim = {K, K, K, 4334}, .fBorderShift = {-2, 0, -6, 0}},
                                         SizeRule{.fWidth = 3276, .fHeights = {3252}, .fTrim = {K, K, K, 3248}, .fBorderShift = {-3, 0, -5, 0}}}},
    LayoutRow{{kPanasonicDMCFZ70}, PatternOr(3), {Right(4816, 4634)}},
    LayoutRow{{kPanasonicDCFZ80}, PatternOr(3), {RightFrom(5040, 4928)}, kUserCrop},
    LayoutRow{{kPanasonicDMCFZ100}, {3}, {SizeRule{.fWidth = 4536, .fHeights = {2448, 2896, 3256}, .fTrim = {K, K, K, 4336}},
                                          SizeRule{.fWidth = 3416, .fHeights = {3248}, .fTrim = {K, K, K, 3248}}}},
    LayoutRow{{kPanasonicDMCFZ150}, {3}, {SizeRule{.fWidth = 4144, .fHeights = {2264, 2688, 3016}, .fTrim = {K, K, K, 4016}},
                                          SizeRule{.fWidth = 3024, .fHeights = {3008}, .fTrim = {K, K, K, 3008}}}},
    LayoutRow{{kPanasonicDMCFZ300}, {3}, {Right(4144, 4016)}, kUserCrop},
    LayoutRow{{kPanasonicDMCFZ1000}, {3}, {Right(5488, 5480), Right(5040, 4872), Right(3696, 3656)}},
    LayoutRow{{kPanasonicDMCCM1, kPanasonicDMCCM10}, {1}, {Right(5488, 5480), Right(5040, 4872), Right(3696, 3656)}},
    LayoutRow{{kPanasonicDMCFZ2500}, {3}, {Right(5488, 5480)}, kUserCrop},
    LayoutRow{{kPanasonicDMCGX85}, PatternOr(3), {Right(4816, 4620)}, kUserCrop},
    LayoutRow{{kPanasonicDMCZS40}, PatternOr(3), {RightFrom(5040, 4912)}},
    LayoutRow{{kPanasonicDMCZS60}, PatternOr(3), {RightFrom(5040, 4912)}, kUserCrop},
    LayoutRow{{kPanasonicDCZS70}, PatternOr(3), {RightFrom(5264, 5200)}, kUserCrop},
};
// clang-format on

uint32_t PhaseFromPattern(uint32_t pattern, uint32_t fallback) {
  switch (pattern) {
    case 1: return 1;
    case 2: return 0;
    case 3: return 3;
    case 4: return 2;
    default: return fallback;
  }
}

/// The border moved by the given amounts, with its arithmetic checked.
zv_edges Shifted(const zv_edges& border, const std::array<int32_t, 4>& shift) {
  const auto add = [](int32_t edge, int32_t change) {
    const int64_t sum = int64_t{edge} + change;
    Require(std::in_range<int32_t>(sum), "Overflow in dng_rect constructor");
    return static_cast<int32_t>(sum);
  };
  return {add(border.fTop, shift[0]), add(border.fLeft, shift[1]), add(border.fBottom, shift[2]),
          add(border.fRight, shift[3])};
}

/// The trim that a rule leaves; its right and bottom edges never lie beyond the sensor's.
dng_rect Trimmed(const dng_rect& trim, const std::array<int32_t, 4>& rule, const dng_point& sensor) {
  const auto edge = [](int32_t edge, int32_t ruled, int32_t limit) {
    return ruled == K ? edge : std::min(ruled, limit);
  };
  return dng_rect(edge(trim.t, rule[0], INT32_MAX), edge(trim.l, rule[1], INT32_MAX), edge(trim.b, rule[2], sensor.v),
                  edge(trim.r, rule[3], sensor.h));
}

}  // namespace

std::optional<zv_panasonic_layout> PanasonicLayout(uint32_t code, const zv_panasonic_values& panasonic) {
  const uint32_t w = panasonic.fSensorWidth;
  const uint32_t h = panasonic.fSensorHeight;
  if (!AcceptsSize(code, w, h)) return std::nullopt;
  const dng_point sensor(static_cast<int32_t>(CheckedRawSize(h, w).v), static_cast<int32_t>(w));
  const LayoutRow* row = FindRow(kLayouts, code);
  if (!row) return std::nullopt;
  const auto& rules = row->fRules;
  if ((row->fFlags & kListedWidths) != 0 &&
      std::ranges::none_of(rules, [&](const SizeRule& rule) { return rule.NamesWidth(w); })) {
    return std::nullopt;
  }
  zv_panasonic_layout layout;
  dng_rect& t = layout.fTrim;
  t = dng_rect(0, 0, sensor.v, sensor.h);
  layout.fBorder = panasonic.fSensorBorder;
  uint32_t phase = row->fPhase.fValue;
  for (const SizeRule& rule : rules) {
    if (!rule.Names(w, h)) continue;
    t = Trimmed(t, rule.fTrim, sensor);
    layout.fBorder = Shifted(layout.fBorder, rule.fBorderShift);
    if (rule.fPhase != K) phase = static_cast<uint32_t>(rule.fPhase);
  }
  layout.fPhase = row->fPhase.fFromPattern ? PhaseFromPattern(panasonic.fCFAPattern, phase) : phase;
  layout.fUserCrop = (row->fFlags & kUserCrop) != 0;
  layout.fPacked12 = (row->fFlags & kPacked12) != 0;
  layout.fFixedCrop = (row->fFlags & kFixedCrop) != 0;
  layout.fBorderRequired = (row->fFlags & kAnyBorder) == 0;
  layout.fCropTopShift = row->fCropTopShift;
  RequireFormat(!t.IsEmpty(), "Empty raw area");
  return layout;
}
