#include "raw/panasonic/reader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "foundation/host/engine_host.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/tiff/engine_ifd.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/kit/block_bytes.h"
#include "raw/kit/code_set.h"
#include "raw/panasonic/decoders.h"
#include "raw/panasonic/lens_warp.h"
#include "raw/previews.h"
#include "raw/reader_steps.h"
#include "raw/vendor_reader.h"

namespace {

using namespace camera;

constexpr const char* kMIME = "image/x-panasonic-raw";
constexpr uint32_t kBlackOffset = 15;

bool IsPanasonicCode(uint32_t code) {
  return (code >= kLeicaCLUX && code <= kLeicaDLUX2) || (code >= kPanasonicDMCLC1 && code <= kPanasonicDMCCM10);
}

/// Whether a model writes a sensor of this size.
bool AcceptsSize(uint32_t code, uint32_t w, uint32_t h) {
  const auto in = [](uint32_t value, uint32_t low, uint32_t high) { return value >= low && value <= high; };
  if (w == 0 || h == 0) return false;
  switch (code) {
    case kLeicaDIGILUX2:
    case kPanasonicDMCLC1: return w == 2568 && h == 1928;
    case kLeicaDLUX2:
    case kPanasonicDMCLX1: return w == 3880 && h == 2170;
    case kPanasonicDMCFZ30: return w == 3304 && in(h, 1846, 2458);
    case kPanasonicDMCFZ50: return (w == 3770 && in(h, 2067, 2799)) || (w == 3690 && in(h, 2067, 2751));
    case kPanasonicDMCLX2: return (w == 4330 && h == 2439) || (w == 4290 && h == 2391);
    case kPanasonicDMCL1: return (w == 3213 && in(h, 1779, 2383)) || (w == 3177 && in(h, 1779, 2367));
    case kPanasonicDMCFZ8: return (w == 3170 && in(h, 1728, 2367)) || (w == 3130 && in(h, 1728, 2319));
    case kPanasonicDMCFZ18: return (w == 3370 && in(h, 1500, 2511)) || (w == 3330 && in(h, 1500, 2479));
    default: return true;
  }
}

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
zv_edges Shifted(const zv_edges& border, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  const auto add = [](int32_t edge, int32_t change) {
    const int64_t sum = int64_t{edge} + change;
    Require(std::in_range<int32_t>(sum), "Overflow in dng_rect constructor");
    return static_cast<int32_t>(sum);
  };
  return {add(border.fTop, top), add(border.fLeft, left), add(border.fBottom, bottom), add(border.fRight, right)};
}

/// The trim's right edge for the first of `widths` that is the sensor's; false when none is.
bool RightFor(dng_rect& trim, uint32_t w, std::initializer_list<std::pair<uint32_t, int32_t>> widths) {
  for (const auto& [width, right] : widths) {
    if (w == width) {
      trim.r = right;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<zv_panasonic_layout> PanasonicLayout(uint32_t code, const zv_panasonic_values& panasonic) {
  const uint32_t w = panasonic.fSensorWidth;
  const uint32_t h = panasonic.fSensorHeight;
  if (!AcceptsSize(code, w, h)) return std::nullopt;
  zv_panasonic_layout layout;
  dng_rect& t = layout.fTrim;
  t = dng_rect(0, 0, static_cast<int32_t>(CheckedRawSize(h, w).v), static_cast<int32_t>(w));
  layout.fBorder = panasonic.fSensorBorder;
  const auto pattern = [&](uint32_t fallback) { return PhaseFromPattern(panasonic.fCFAPattern, fallback); };
  const auto shiftBorder = [&](int32_t top, int32_t left, int32_t bottom, int32_t right) {
    layout.fBorder = Shifted(layout.fBorder, top, left, bottom, right);
  };
  switch (code) {
    case kLeicaCLUX:
    case kPanasonicDMCZS100:
    case kPanasonicDCZS200:
      RightFor(t, w, {{5488, 5480}});
      layout.fPhase = 3;
      layout.fUserCrop = true;
      break;
    case kLeicaDIGILUX2:
    case kPanasonicDMCLC1:
      layout.fFixedCrop = true;
      layout.fPhase = 1;
      break;
    case kLeicaDLUX2:
    case kPanasonicDMCLX1:
      t.l = 6;
      t.r = 3863;
      layout.fPhase = 1;
      break;
    case kPanasonicDMCFZ30:
      t.r = 3288;
      layout.fPhase = 1;
      break;
    case kPanasonicDMCFZ50:
      if (w == 3770) {
        t.l = 27;
        t.r = 3699;
        if (h == 2799) {
          t.t = 21;
          t.b = 2779;
        }
      } else {
        t.l = 9;
        t.r = 3680;
        t.b = std::min<int32_t>(t.b, 2748);
      }
      layout.fPhase = w == 3770 && h == 2799 ? 1 : 3;
      break;
    case kPanasonicDMCLX2:
      if (w == 4330) {
        t = dng_rect(15, 17, 2415, 4265);
      } else {
        t.l = 3;
        t.r = 4251;
        t.b = 2388;
      }
      layout.fPhase = w == 4330 ? 1 : 3;
      break;
    case kPanasonicDMCL1:
      t.r = w == 3213 ? 3183 : 3166;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCFZ8:
      if (w == 3170) {
        t.l = 18;
        t.r = 3114;
      } else {
        t.l = 4;
        t.r = 3100;
        if (h == 2367) {
          t.t = 13;
          t.b = 2339;
        }
      }
      layout.fPhase = 1;
      layout.fPacked12 = true;
      break;
    case kPanasonicDMCFZ18:
      t.l = w == 3370 ? 15 : 11;
      t.r = w == 3370 ? 3303 : 3299;
      if (h == 2511) t.t = 10;
      layout.fPhase = 3;
      layout.fPacked12 = true;
      break;
    case kPanasonicDMCL10:
      t.r = std::min<int32_t>(t.r, 3679);
      layout.fPhase = 3;
      break;
    case kPanasonicDMCFX150:
      if (w != 4508) return std::nullopt;
      t.r = 4429;
      if (h == 3330) t.b = 3324;
      layout.fPhase = 2;
      break;
    case kPanasonicDMCFZ28:
    case kPanasonicDMCLX3:
      if (!RightFor(t, w, {{3836, 3808}, {3724, 3668}, {2828, 2772}, {4060, 4004}})) return std::nullopt;
      if (code == kPanasonicDMCLX3) shiftBorder(-3, -1, -3, -1);
      layout.fPhase = 2;
      break;
    case kPanasonicDMCLX5:
      if (w == 2968 && h == 1914) t.r = 2856;
      if (w == 2968 && (h == 2070 || h == 2754)) t.r = 2752;
      if (w == 3192 && h == 1698) t.r = 2992;
      if (w == 3864 && h == 2754) {
        t.r = 3664;
        t.b = 2751;
      }
      if (w == 3864 && h == 2538) t.r = 3792;
      if (w == 4088 && h == 2250) t.r = 3984;
      shiftBorder(-3, -1, -3, -1);
      layout.fBorderRequired = false;
      layout.fPhase = 0;
      break;
    case kPanasonicDMCLX7:
      if (w == 3696 && h == 2752) t.r = 3664;
      if (w == 3920 && h == 2536) t.r = 3792;
      if (w == 2800 && h == 2752) t.r = 2758;
      if (w == 4144 && h == 2248) t.r = 3984;
      layout.fBorderRequired = false;
      layout.fPhase = 0;
      break;
    case kPanasonicDMCLX9:
      RightFor(t, w, {{5488, 5480}});
      layout.fPhase = pattern(0);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCLX100:
      // The camera's numbers reach 15 to 18 columns beyond the sensor; the trim keeps what there is.
      if (w == 4112 && h == 3088) t.r = 4127;
      if (w == 4272 && h == 2856) t.r = 4287;
      if (w == 4480 && h == 2520) t.r = 4495;
      if (w == 3088 && h == 3088) t.r = 3106;
      t.r = std::min<int32_t>(t.r, static_cast<int32_t>(w));
      layout.fBorderRequired = false;
      layout.fPhase = 2;
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCLF1:
    case kPanasonicDMCZS50:
      RightFor(t, w, {{3024, 3008}, {4144, 4016}});
      layout.fPhase = pattern(3);
      break;
    case kPanasonicDMCG1:
    case kPanasonicDMCG2:
    case kPanasonicDMCG10:
    case kPanasonicDMCGH1:
      if (!RightFor(t, w, {{4172, 4144}, {4396, 4368}, {3052, 3010}, {4060, 4008}})) return std::nullopt;
      if (h == 3016) t.b = 3004;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCG3:
    case kPanasonicDMCGX1:
      RightFor(t, w, {{4760, 4608}, {3640, 3440}});
      layout.fPhase = 0;
      break;
    case kPanasonicDMCG5:
    case kPanasonicDMCG6:
      RightFor(t, w, {{4816, 4624}});
      layout.fPhase = 2;
      break;
    case kPanasonicDMCG7:
    case kPanasonicDMCGF6:
    case kPanasonicDMCGF7:
    case kPanasonicDMCGF8:
    case kPanasonicDMCGX7:
    case kPanasonicDMCGM1:
    case kPanasonicDMCGM5:
      RightFor(t, w, {{4816, 4608}, {3472, 3440}});
      layout.fPhase = pattern(3);
      break;
    case kPanasonicDMCG8:
      RightFor(t, w, {{4816, 4608}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDCG9:
      RightFor(t, w, {{5264, 5208}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCGH2:
      RightFor(t, w, {{4760, 4624}, {4984, 4768}, {5208, 4992}, {3640, 3472}});
      layout.fPhase = 2;
      break;
    case kPanasonicDMCGH3:
    case kPanasonicDMCGH4:
      RightFor(t, w, {{4816, 4624}});
      layout.fPhase = pattern(3);
      break;
    case kPanasonicDCGH5:
    case kPanasonicDMCGX8:
    case kPanasonicDCGX9:
      RightFor(t, w, {{5264, 5208}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDCGH5S:
      RightFor(t, w, {{3888, 3852}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCFZ35:
      RightFor(t, w, {{4060, 4032}});
      shiftBorder(-3, -1, -3, -1);
      layout.fPhase = 2;
      break;
    case kPanasonicDMCGF1:
      if (!RightFor(t, w, {{3052, 3010}, {4060, 4018}})) return std::nullopt;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCGF2:
      RightFor(t, w, {{4088, 4018}});
      layout.fPhase = 3;
      break;
    case kPanasonicDMCGF3:
      RightFor(t, w, {{4088, 4018}, {3192, 3008}});
      layout.fCropTopShift = 4;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCGF5:
    case kPanasonicDMCFZ200:
      RightFor(t, w, {{3024, 3008}, {4144, 4016}});
      layout.fPhase = 3;
      break;
    case kPanasonicDCGF9:
    case kPanasonicDCGF10:
      RightFor(t, w, {{4816, 4704}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCFZ40:
      if (w == 4396 && (h == 3258 || h == 2898 || h == 2454)) t.r = 4334;
      if (w == 4396 && h == 3258) t.b = 3253;
      if (w == 3276 && h == 3252) t.r = 3248;
      if (w == 4396 && (h == 3258 || h == 2898)) shiftBorder(-2, 0, -2, 0);
      if (w == 4396 && h == 2454) shiftBorder(-2, 0, -6, 0);
      if (w == 3276 && h == 3252) shiftBorder(-3, 0, -5, 0);
      layout.fPhase = 3;
      break;
    case kPanasonicDMCFZ70:
      RightFor(t, w, {{4816, 4634}});
      layout.fPhase = pattern(3);
      break;
    case kPanasonicDCFZ80:
      if (w >= 5040) t.r = 4928;
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCFZ100:
      if (w == 4536 && (h == 2448 || h == 2896 || h == 3256)) t.r = 4336;
      if (w == 3416 && h == 3248) t.r = 3248;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCFZ150:
      if (w == 4144 && (h == 2264 || h == 2688 || h == 3016)) t.r = 4016;
      if (w == 3024 && h == 3008) t.r = 3008;
      layout.fPhase = 3;
      break;
    case kPanasonicDMCFZ300:
      RightFor(t, w, {{4144, 4016}});
      layout.fPhase = 3;
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCFZ1000:
    case kPanasonicDMCCM1:
    case kPanasonicDMCCM10:
      RightFor(t, w, {{5488, 5480}, {5040, 4872}, {3696, 3656}});
      layout.fPhase = code == kPanasonicDMCFZ1000 ? 3 : 1;
      break;
    case kPanasonicDMCFZ2500:
      RightFor(t, w, {{5488, 5480}});
      layout.fPhase = 3;
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCGX85:
      RightFor(t, w, {{4816, 4620}});
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    case kPanasonicDMCZS40:
    case kPanasonicDMCZS60:
      if (w >= 5040) t.r = 4912;
      layout.fPhase = pattern(3);
      layout.fUserCrop = code == kPanasonicDMCZS60;
      break;
    case kPanasonicDCZS70:
      if (w >= 5264) t.r = 5200;
      layout.fPhase = pattern(3);
      layout.fUserCrop = true;
      break;
    default: return std::nullopt;
  }
  RequireFormat(!t.IsEmpty(), "Empty raw area");
  return layout;
}

double PanasonicBaselineChange(uint32_t code, uint32_t iso, const zv_panasonic_values& panasonic) {
  switch (code) {
    case kLeicaCLUX:
    case kPanasonicDMCZS100:
    case kPanasonicDCZS200: return iso <= 99 ? -0.5 : iso > 12800 ? 1 : 0;
    case kPanasonicDMCLX9:
    case kPanasonicDCGH5:
    case kPanasonicDMCGX8:
    case kPanasonicDCGX9: return iso > 12800 ? 1 : 0;
    case kPanasonicDMCLX100:
    case kPanasonicDMCGX85: return iso < 200 ? -1 : 0;
    case kPanasonicDCG9: return iso < 160 ? -0.15 : iso > 12800 ? 1 : 0;
    case kPanasonicDCGH5S: return iso == 80 ? -0.4 : iso == 204800 ? -0.1 : 0;
    case kPanasonicDCFZ80:
    case kPanasonicDMCFZ300:
    case kPanasonicDMCZS60: return iso > 3200 ? 1 : 0;
    case kPanasonicDMCGH3: {
      const auto& values = panasonic.fValues18;
      const bool scaled = std::ranges::all_of(values, [](uint32_t value) { return value != 0 && value != 256; });
      if (!scaled) return 0;
      return std::log2((double(values[0]) + values[1] + values[2]) / 3 / 256);
    }
    default: return 0;
  }
}

uint32_t PanasonicWhiteLevel(uint32_t code, uint32_t iso, const dng_vector& asShotNeutral) {
  constexpr uint32_t kFull = 4095;
  // A full scale that the camera's neutral may lower.
  uint32_t scaled = kFull;
  if (asShotNeutral.Count() == 3) {
    const double largest = std::max({asShotNeutral[0], asShotNeutral[1], asShotNeutral[2]});
    if (largest >= 0.5 && largest <= 1) scaled = static_cast<uint32_t>(std::lround(largest * kFull));
  }
  switch (code) {
    case kLeicaCLUX:
    case kPanasonicDCZS200: return iso == 80 ? 2000 : scaled;
    case kPanasonicDMCLX9:
    case kPanasonicDMCFZ2500: return iso <= 99 ? 2095 : iso <= 124 ? 3400 : scaled;
    case kPanasonicDMCLX100: return iso < 200 ? 2095 : scaled;
    case kPanasonicDMCG2:
    case kPanasonicDMCG10: return iso <= 800 ? 3900 : kFull;
    case kPanasonicDMCG8: return iso <= 124 ? 2600 : iso < 160 ? 3200 : scaled;
    case kPanasonicDCG9: return iso < 125 ? 3300 : scaled;
    case kPanasonicDMCGH2: return 3800;
    case kPanasonicDCGH5S: return iso == 80 ? 6500 : iso < 100 ? scaled : 8000;
    case kPanasonicDCGF9:
    case kPanasonicDCGF10: return iso < 125 ? 2800 : iso < 160 ? 3200 : scaled;
    case kPanasonicDCGX9: return iso == 100 ? 2800 : scaled;
    case kPanasonicDMCGX85: return iso < 200 ? 2095 : kFull;
    case kPanasonicDMCZS100: return iso <= 99 ? 3000 : iso <= 124 ? 3500 : scaled;
    default: return scaled;
  }
}

void ApplyPanasonicUserCrop(const zv_shared& shared, const zv_edges& border, zv_negative& negative) {
  const uint32_t code = shared.fCameraCode;
  const bool records =
      IsOneOf(code, {kLeicaCLUX, kPanasonicDMCLX9, kPanasonicDMCG8, kPanasonicDCG9, kPanasonicDCGH5, kPanasonicDCGH5S,
                     kPanasonicDCGF9, kPanasonicDCGF10, kPanasonicDCFZ80, kPanasonicDMCFZ300, kPanasonicDMCFZ2500,
                     kPanasonicDMCGX8, kPanasonicDCGX9, kPanasonicDMCGX85, kPanasonicDMCZS60, kPanasonicDCZS70,
                     kPanasonicDMCZS100, kPanasonicDCZS200});
  if (!records) return;
  const zv_panasonic_values& panasonic = shared.fPanasonic;
  zv_edges crop = panasonic.fCrop;
  const zv_edges& second = panasonic.fCrop2;
  const bool secondUsable = second.fBottom > second.fTop && second.fRight > second.fLeft;
  const bool differs = second.fTop != crop.fTop || second.fLeft != crop.fLeft || second.fBottom != crop.fBottom ||
                       second.fRight != crop.fRight;
  if (IsOneOf(code, {kPanasonicDCGH5, kPanasonicDCGH5S, kPanasonicDCGX9}) && secondUsable && differs) crop = second;
  // Only a crop that lies within the border has a meaning as a fraction of it.
  const int64_t w = int64_t{border.fRight} - border.fLeft;
  const int64_t h = int64_t{border.fBottom} - border.fTop;
  if (w <= 0 || h <= 0 || w > UINT32_MAX || h > UINT32_MAX) return;
  if (crop.fTop < border.fTop || crop.fLeft < border.fLeft || crop.fBottom > border.fBottom ||
      crop.fRight > border.fRight || crop.fBottom <= crop.fTop || crop.fRight <= crop.fLeft) {
    return;
  }
  const auto fraction = [](int64_t part, int64_t whole) {
    return dng_urational(static_cast<uint32_t>(part), static_cast<uint32_t>(whole));
  };
  negative.SetDefaultUserCrop(fraction(crop.fTop - border.fTop, h), fraction(crop.fLeft - border.fLeft, w),
                              fraction(crop.fBottom - border.fTop, h), fraction(crop.fRight - border.fLeft, w));
}

namespace {

void SetCrop(zv_negative& negative, const zv_panasonic_layout& layout, const zv_panasonic_values& panasonic) {
  const dng_rect& t = layout.fTrim;
  if (layout.fFixedCrop) {
    negative.SetDefaultCropOrigin(8, 4);
    negative.SetDefaultCropSize(panasonic.fSensorWidth - 16, panasonic.fSensorHeight - 8);
    return;
  }
  const zv_edges& b = layout.fBorder;
  const bool empty = b.fBottom <= b.fTop || b.fRight <= b.fLeft;
  if (empty) {
    RequireFormat(!layout.fBorderRequired, "The sensor's border is empty");
    // Without a border, the crop is all that the trim keeps.
    negative.SetDefaultCropSize(static_cast<uint32_t>(t.W()), static_cast<uint32_t>(t.H()));
    return;
  }
  RequireFormat(b.fTop >= t.t && b.fLeft >= t.l && b.fBottom <= t.b && b.fRight <= t.r,
                "The sensor's border lies outside its data");
  negative.SetDefaultCropOrigin(static_cast<uint32_t>(b.fLeft - t.l),
                                static_cast<uint32_t>(b.fTop - t.t + layout.fCropTopShift));
  negative.SetDefaultCropSize(static_cast<uint32_t>(b.fRight - b.fLeft), static_cast<uint32_t>(b.fBottom - b.fTop));
}

bool ReadPreview(zv_host& host, zv_negative& negative, dng_stream& stream, const zv_panasonic_values& panasonic) {
  if (!host.fReadPreviews) return false;
  constexpr uint32_t kCompanion = 0;
  constexpr uint32_t kEmbedded = 1;
  constexpr zv_preview_options kOptions = {.fScanForHeader = true, .fMustFitShape = true, .fPatchFirstByte = false};
  zv_ifd jpeg;
  const bool embedded = panasonic.fPreview.fOffset != 0 && panasonic.fPreview.fCount != 0;
  if (embedded) {
    jpeg.fJPEGInterchangeFormat = panasonic.fPreview.fOffset;
    jpeg.fJPEGInterchangeFormatLength =
        static_cast<uint32_t>(std::min<uint64_t>(panasonic.fPreview.fCount, UINT32_MAX));
  }
  zv_preview_choice choice(host, zv_preview_choice::Sizes::kAsGiven);
  std::unique_ptr<dng_stream> companion;
  choice.Add(kCompanion, ReadCompanionJPEG(host, companion));
  if (embedded) choice.Add(kEmbedded, ReadPreviewFromIFD(host, negative, stream, jpeg, kOptions));
  switch (choice.Best().value_or(UINT32_MAX)) {
    case kCompanion: return ReadPreviewFromStream(host, negative, *companion);
    case kEmbedded: return ReadEmbeddedPreview(host, negative, stream, jpeg, kOptions);
    default: return false;
  }
}

bool IsOlderModel(uint32_t code) {
  return (code >= kLeicaDIGILUX2 && code <= kLeicaDLUX2) || (code >= kPanasonicDMCLC1 && code <= kPanasonicDMCFZ18);
}

/// The black level of each cell of the 2 x 2 pattern, by its colour under the mosaic's phase.
void SetPatternBlacks(zv_negative& negative, const zv_panasonic_values& panasonic, uint32_t phase, uint32_t offset) {
  // Phase 0 puts green first on a red row; 1 red first; 2 blue first; 3 green first on a blue row.
  static constexpr std::array<std::array<uint32_t, 4>, 4> kColours = {{
      {1, 0, 2, 1},
      {0, 1, 1, 2},
      {2, 1, 1, 0},
      {1, 2, 0, 1},
  }};
  const auto& colours = kColours[phase & 3];
  const auto black = [&](uint32_t cell) { return double(panasonic.fBlackLevels[colours[cell]]) + offset; };
  negative.SetQuadBlacks(black(0), black(1), black(2), black(3));
}

void Decode(zv_host& host, dng_stream& stream, const zv_info& info, zv_ifd& ifd, const zv_panasonic_layout& layout,
            zv_negative& negative, dng_image& image) {
  const zv_panasonic_values& panasonic = info.Shared().fPanasonic;
  const uint32_t code = info.Shared().fCameraCode;
  if (IsOlderModel(code)) {
    if (layout.fPacked12) {
      dng_sub_stream data = DataToEnd(stream, ifd.fTileOffset[0]);
      UnpackPacked12Blocks(host, data, image, BitOrder::kLowFirst);
    } else {
      ifd.ReadImage(host, stream, image);
    }
    return;
  }
  switch (panasonic.fRawFormat) {
    case 3: {
      dng_sub_stream data = DataToEnd(stream, ifd.fTileOffset[0]);
      DecodePanasonicBlocks(host, data, image);
      return;
    }
    case 4: {
      dng_sub_stream data = DataToEnd(stream, panasonic.fRawDataOffset);
      DecodePanasonicClassic(host, data, image);
      const bool flat =
          IsOneOf(code, {kPanasonicDMCL10, kPanasonicDMCFX150, kPanasonicDMCFZ28, kPanasonicDMCLX3, kPanasonicDMCG1,
                         kPanasonicDMCG2, kPanasonicDMCG10, kPanasonicDMCGH1, kPanasonicDCGH5S});
      if (flat) {
        negative.SetBlackLevel(kBlackOffset);
      } else {
        SetPatternBlacks(negative, panasonic, layout.fPhase, kBlackOffset);
      }
      return;
    }
    case 5: {
      dng_sub_stream data = DataToEnd(stream, panasonic.fRawDataOffset);
      if (panasonic.fBitsPerSample == 12) {
        DecodePanasonicPacked12(host, data, image);
      } else if (panasonic.fBitsPerSample == 14) {
        DecodePanasonicPacked14(host, data, image);
      } else {
        ThrowDngError(kErrorBadFormat, "Unsupported sample depth of a Panasonic raw");
      }
      SetPatternBlacks(negative, panasonic, layout.fPhase, 0);
      return;
    }
    default: ThrowDngError(kErrorBadFormat, "Unknown Panasonic raw format");
  }
}

}  // namespace

std::unique_ptr<zv_negative> ReadPanasonic(zv_host& host, dng_stream& stream, zv_info& info) {
  if (info.fMagic != kMagicPanasonic || !info.fShared || info.fIFD.empty()) return nullptr;
  const zv_shared& shared = info.Shared();
  const uint32_t code = shared.fCameraCode;
  const zv_panasonic_values& panasonic = shared.fPanasonic;
  if (!IsPanasonicCode(code)) return nullptr;
  const auto layout = PanasonicLayout(code, panasonic);
  RequireFormat(layout.has_value(), "The sensor is not of the camera's size");
  const bool newer = !IsOlderModel(code);
  if (newer && panasonic.fRawFormat != 3 && panasonic.fRawFormat != 4 && panasonic.fRawFormat != 5) return nullptr;

  auto ifd = std::make_unique<zv_ifd>(static_cast<const zv_ifd&>(*info.fIFD.front()));
  ifd->fImageWidth = panasonic.fSensorWidth;
  ifd->fImageLength = panasonic.fSensorHeight;
  ifd->SetSingleStrip();
  ifd->fTileWidth = panasonic.fSensorWidth;
  ifd->fTileLength = panasonic.fSensorHeight;
  ifd->fBitsPerSample[0] = layout->fPacked12 ? 12 : 16;
  ifd->fSampleBitShift = 4;
  if (!ifd->CanRead()) return nullptr;

  auto negative = MakeRawNegative(host, info, kMIME, code);
  SetCrop(*negative, *layout, panasonic);
  const dng_point trimmed = layout->fTrim.Size();
  RequireCropWithin(*negative, trimmed);
  if (layout->fUserCrop) ApplyPanasonicUserCrop(shared, layout->fBorder, *negative);
  const uint32_t iso = negative->ExifRecord().fISOSpeedRatings[0];
  const double change = PanasonicBaselineChange(code, iso, panasonic);
  if (change != 0) negative->SetBaselineExposure(negative->BaselineExposure() + change);
  zv_panasonic_lens lens;
  if (code == kPanasonicDMCLX3 && panasonic.fLateralColor.fCount == 0) {
    lens.fLateralColor = PanasonicLX3LateralColor(negative->ExifRecord());
  }
  if (lens.Corrects()) ApplyPanasonicLensWarp(lens, layout->fBorder, layout->fTrim, *negative);
  SetBaseOrientation(*negative, info);
  if (ReadPreview(host, *negative, stream, panasonic)) return negative;
  if (!NeedsRawPixels(host, *negative)) return negative;

  const dng_point size = CheckedRawSize(panasonic.fSensorHeight, panasonic.fSensorWidth);
  auto image = MakeStage1Image(host, size);
  Decode(host, stream, info, *ifd, *layout, *negative, *image);
  if (layout->fTrim != image->Bounds()) image->Trim(layout->fTrim);
  if (code == kLeicaCLUX || code == kPanasonicDMCFZ50 || code >= kPanasonicDMCLX2) {
    negative->OpcodeList1().Append(std::make_unique<dng_opcode_FixBadPixelsConstant>(0, layout->fPhase));
    negative->OpcodeList1().SetAlwaysApply();
  }
  if (code == kLeicaDIGILUX2 || code == kPanasonicDMCLC1) {
    SetWhiteLevelFromMaximum(host, *negative, *image, image->Bounds(), 4000);
  } else {
    negative->SetWhiteLevel(PanasonicWhiteLevel(code, iso, shared.fAsShotNeutral));
  }
  negative->AdoptStage1Image(std::move(image));
  negative->SetBayerMosaic(layout->fPhase);
  return negative;
}
