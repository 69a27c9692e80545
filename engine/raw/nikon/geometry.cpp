#include "raw/nikon/geometry.h"

#include <initializer_list>
#include <span>

#include "raw/camera_data/camera_codes.h"

namespace {

using Kind = NikonCropKind;

constexpr NikonCrop At(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  return {Kind::kOrigin, left, top, width, height};
}
constexpr NikonCrop Centred(uint32_t width, uint32_t height) { return {Kind::kCentred, 0, 0, width, height}; }
constexpr NikonCrop kInset{Kind::kCentredInset};
constexpr NikonCrop kResample{Kind::kResample};
constexpr NikonCrop kUnchanged{Kind::kUnchanged};
constexpr NikonCrop kCentreCurrent{Kind::kCentreCurrent};
constexpr NikonCrop kReject{Kind::kReject};

/// The first choice whose height the raw data reach applies.
struct Choice {
  uint32_t fMinHeight = 0;
  NikonCrop fCrop;
};

/// The raw data of at least this width.
struct Band {
  uint32_t fMinWidth = 0;
  Choice fChoices[3];
  uint32_t fExpectedWidth = 0;
  uint32_t fExpectedHeight = 0;
  uint32_t fLeftTrim = 0;
};

struct Model {
  std::initializer_list<uint32_t> fCodes;
  std::initializer_list<Band> fBands;  ///< By falling width; the last has width 0.
  uint32_t fPhase = 1;
};

constexpr Band Any(NikonCrop crop, uint32_t width = 0, uint32_t height = 0, uint32_t trim = 0) {
  return {0, {{0, crop}}, width, height, trim};
}
constexpr Band Wide(uint32_t minWidth, Choice a, Choice b = {0, kReject}, Choice c = {0, kReject}) {
  return {minWidth, {a, b, c}};
}
constexpr Band Resampled(uint32_t minWidth, uint32_t minHeight) { return Wide(minWidth, {minHeight, kResample}); }
constexpr Band kNone = Wide(0, {0, kReject});

const Model kModels[] = {
    {{camera::kNikonCoolpixE5000, camera::kNikonCoolpixE5700}, {Any(At(8, 2, 2560, 1920), 2576, 1924)}},
    {{camera::kNikonCoolpixE5400}, {Any(At(8, 2, 2592, 1944), 2608, 1950)}, 2},
    {{camera::kNikonCoolpixE8400, camera::kNikonCoolpixE8700, camera::kNikonCoolpixE8800},
     {Any(At(5, 1, 3264, 2448), 3280, 2454)},
     2},
    {{camera::kNikonCoolpixP330, camera::kNikonCoolpixP340, camera::kNikonCoolpixP7700, camera::kNikonCoolpixP7800},
     {Any(At(16, 12, 4000, 3000))}},
    {{camera::kNikonCoolpixB700}, {Any(Centred(5184, 3888))}},
    {{camera::kNikonCoolpixP6000}, {Any(At(9, 2, 4224, 3168))}},
    {{camera::kNikonCoolpixP7000}, {Any(At(7, 2, 3648, 2736))}},
    {{camera::kNikonCoolpixP7100}, {Any(At(7, 4, 3648, 2736))}},
    {{camera::kNikonD1, camera::kNikonD1H}, {Any(At(6, 6, 2000, 1312), 2012, 1324)}, 2},
    {{camera::kNikonD2H}, {Any(At(9, 8, 2464, 1632), 2488, 1648, 6)}, 3},
    {{camera::kNikonD2Hs}, {Any(At(10, 9, 2464, 1632), 2488, 1648, 6)}, 3},
    {{camera::kNikonD2X, camera::kNikonD2Xs},
     {{4312, {{0, At(16, 10, 4288, 2848)}}, 4312, 2868}, {0, {{0, At(10, 9, 3216, 2136)}}, 3232, 2152}}},
    {{camera::kNikonD3, camera::kNikonD3S, camera::kNikonD700},
     {{4288, {{0, At(13, 6, 4256, 2832)}}, 4286, 0, 2},
      Wide(3584, {0, At(15, 6, 3552, 2832)}),
      Wide(2816, {0, At(15, 10, 2784, 1848)}),
      kNone}},
    {{camera::kNikonD3X},
     {Wide(6080, {0, At(15, 6, 6048, 4032)}), Wide(5056, {0, At(31, 6, 5056, 4032)}),
      Wide(3968, {0, At(31, 6, 3968, 2640)}), kNone}},
    {{camera::kNikonD4, camera::kNikonDf},
     {{4992, {{3292, At(6, 6, 4928, 3280)}, {2780, At(6, 6, 4928, 2768)}, {0, kReject}}, 4942, 0, 2},
      Wide(4160, {3292, At(32, 6, 4096, 3280)}, {2732, At(32, 6, 4096, 2720)}),
      Wide(3264, {0, At(32, 6, 3200, 2128)}),
      kNone}},
    {{camera::kNikonD4S},
     {Wide(4936, {3280, Centred(4928, 3280)}, {2768, At(4, 8, 4928, 2768)}, {0, kInset}),
      Wide(4140, {3280, At(36, 4, 4096, 3280)}, {2720, At(36, 8, 4096, 2720)}, {0, kInset}),
      Wide(3244, {2128, At(36, 8, 3200, 2128)}, {1792, At(36, 8, 3200, 1792)}, {0, kInset}),
      Wide(2464, {1640, Centred(2464, 1640)}, {1384, Centred(2464, 1384)}, {0, kInset}),
      Wide(2048, {1640, Centred(2048, 1640)}, {1360, Centred(2048, 1360)}, {0, kInset}),
      Wide(1600, {1064, Centred(1600, 1064)}, {896, Centred(1600, 896)}, {0, kInset}), kNone}},
    {{camera::kNikonD5},
     {Wide(5584, {3728, Centred(5568, 3712)}, {3144, Centred(5568, 3128)}), Resampled(4784, 2696),
      Wide(4656, {3728, Centred(4640, 3712)}, {3104, Centred(4640, 3088)}), Resampled(4184, 2352),
      Resampled(3992, 2656), Wide(3664, {2448, Centred(3648, 2432)}, {2064, Centred(3648, 2048)}),
      Resampled(3480, 2320), Resampled(3136, 1768), Resampled(2744, 1544), kNone}},
    {{camera::kNikonD40, camera::kNikonD50, camera::kNikonD70, camera::kNikonD70S},
     {Any(At(15, 7, 3008, 2000), 3040, 2014)},
     2},
    {{camera::kNikonD40X, camera::kNikonD60, camera::kNikonD3000}, {Any(At(14, 9, 3872, 2592), 3900, 2613)}, 3},
    {{camera::kNikonD80}, {Any(At(14, 9, 3872, 2592), 3900, 2611)}, 3},
    {{camera::kNikonD90, camera::kNikonD5000}, {Any(At(11, 10, 4288, 2848), 4310)}, 3},
    {{camera::kNikonD100}, {Any(At(11, 12, 3008, 2000), 3034, 2024, 2)}, 0},
    {{camera::kNikonD200}, {Any(At(15, 12, 3872, 2592), 3901, 0, 1)}},
    {{camera::kNikonD300, camera::kNikonD300S}, {Any(At(15, 10, 4288, 2848), 4320)}},
    {{camera::kNikonD500, camera::kNikonD7500},
     {Wide(5600, {3728, Centred(5568, 3712)}, {3144, Centred(5568, 3128)}), Resampled(4800, 2696),
      Wide(4304, {2864, Centred(4272, 2848)}, {2416, Centred(4272, 2400)}), Resampled(4200, 2360),
      Resampled(3688, 2072), Resampled(3232, 1816), Wide(0, {0, kCentreCurrent})}},
    {{camera::kNikonD600, camera::kNikonD610},
     {{6080, {{4016, At(8, 6, 6016, 4016)}, {3388, At(8, 6, 6016, 3376)}, {0, kReject}}, 6034},
      Wide(3968, {2636, At(8, 6, 3936, 2624)}, {2236, At(8, 6, 3936, 2224)}),
      Wide(0, {0, kUnchanged})}},
    {{camera::kNikonD750},
     {Wide(6032, {4032, At(8, 8, 6016, 4016)}, {3388, At(8, 8, 6016, 3376)}), Wide(5048, {3302, At(32, 8, 5008, 3336)}),
      Wide(3968, {2640, At(24, 8, 3936, 2624)}, {2236, At(24, 8, 3936, 2224)}), Wide(0, {0, kUnchanged})}},
    {{camera::kNikonD800, camera::kNikonD800E},
     {{7424, {{0, At(8, 6, 7360, 4912)}}, 7378},
      Wide(6784, {3788, At(32, 6, 6720, 3776)}),
      Wide(6208, {4924, At(32, 6, 6144, 4912)}, {4092, At(32, 6, 6144, 4080)}),
      Wide(4864, {3212, At(32, 6, 4800, 3200)}, {2716, Centred(4800, 2704)}),
      kNone}},
    {{camera::kNikonD810, camera::kNikonD810A},
     {{7380, {{0, At(12, 8, 7360, 4912)}}, 7372, 4920},
      Wide(6740, {3792, At(12, 8, 6720, 3776)}),
      Wide(6164, {4928, At(12, 8, 6144, 4912)}, {4096, At(12, 8, 6144, 4080)}),
      Wide(4820, {3216, At(12, 8, 4800, 3200)}, {2720, At(12, 8, 4800, 2704)}),
      Wide(3680, {2456, Centred(3680, 2456)}, {0, kUnchanged}),
      Wide(3360, {1888, Centred(3360, 1888)}),
      Wide(3072, {2456, Centred(3072, 2456)}, {2040, Centred(3072, 2040)}),
      Wide(2400, {1600, Centred(2400, 1600)}, {1352, Centred(2400, 1352)}),
      kNone}},
    {{camera::kNikonD850},
     {Wide(8288, {5504, Centred(8256, 5504)}, {4640, Centred(8256, 4640)}), Resampled(7104, 3480),
      Wide(6912, {5504, Centred(6880, 5504)}, {4584, Centred(6880, 4584)}), Resampled(6216, 2320),
      Resampled(5928, 3432),
      // 5520 wide is a square crop, between two widths of the 3:2 one.
      Wide(5521, {3600, Centred(5408, 3600)}), Wide(5520, {5504, Centred(5504, 5504)}),
      Wide(5440, {3600, Centred(5408, 3600)}), Resampled(5184, 2288), Resampled(4728, 4128), Resampled(4664, 2696),
      Resampled(4136, 2752), Resampled(4080, 1800), Wide(0, {0, kCentreCurrent})}},
    {{camera::kNikonD3100}, {Any(At(18, 6, 4608, 3072), 4650, 0, 6)}, 3},
    {{camera::kNikonD3200}, {Any(At(8, 6, 6016, 4000), 6034)}},
    {{camera::kNikonD5100, camera::kNikonD7000, camera::kNikonCoolpixA}, {Any(At(8, 8, 4928, 3264), 4948)}},
    {{camera::kNikonD3300, camera::kNikonD3400, camera::kNikonD5200}, {Any(Centred(6000, 4000))}},
    {{camera::kNikon1AW1, camera::kNikon1J3, camera::kNikon1V2}, {Any(Centred(4608, 3072))}},
    {{camera::kNikon1J1, camera::kNikon1J2, camera::kNikon1S1, camera::kNikon1V1},
     {Any(At(12, 6, 3872, 2592), 0, 2604)}},
    {{camera::kNikon1J4, camera::kNikon1V3}, {Any(Centred(5232, 3488))}},
    {{camera::kNikon1J5, camera::kNikonDL1850}, {Any(Centred(5568, 3712))}},
    {{camera::kNikon1S2}, {Any(Centred(4592, 3072))}},
    {{camera::kNikonD5300, camera::kNikonD5500, camera::kNikonD5600, camera::kNikonD7100, camera::kNikonD7200},
     {Wide(6000, {4000, Centred(6000, 4000)}, {3368, Centred(6000, 3368)}),
      Wide(4800, {3200, Centred(4800, 3200)}, {2696, Centred(4800, 2696)}), kNone}},
};

constexpr uint32_t kD3S = 271;
constexpr uint32_t kD3SCroppedHeight = 2380;

const Model* FindModel(uint32_t code) {
  for (const Model& model : kModels) {
    for (const uint32_t each : model.fCodes) {
      if (each == code) return &model;
    }
  }
  return nullptr;
}

}  // namespace

bool HasNikonGeometry(uint32_t code) { return FindModel(code) != nullptr; }

std::optional<NikonGeometry> FindNikonGeometry(uint32_t code, uint32_t width, uint32_t height) {
  const Model* model = FindModel(code);
  if (!model) return std::nullopt;
  for (const Band& band : model->fBands) {
    if (width < band.fMinWidth) continue;
    for (const Choice& choice : band.fChoices) {
      if (height < choice.fMinHeight) continue;
      if (choice.fCrop.fKind == Kind::kReject) return std::nullopt;
      NikonGeometry geometry{band.fExpectedWidth, band.fExpectedHeight, band.fLeftTrim, choice.fCrop, model->fPhase};
      // The D3S also writes a 5:4 crop of the DX size.
      if (code == kD3S && band.fMinWidth == 3584 && height == kD3SCroppedHeight) geometry.fCrop.fHeight = 2368;
      return geometry;
    }
    return std::nullopt;
  }
  return std::nullopt;
}
