/*
 * Opens the input as an ICC profile, reads its description and matrix form, then builds transforms
 * from it and to it and runs a fixed set of samples through them. Input that does not open as a
 * profile ends the run early. Bits of the profile's header flags choose the options and the extra
 * passes, so the same input takes the same choices again.
 */
#include <array>
#include <limits>

#include "color/matrix_profile.h"
#include "color/shared_engine.h"

namespace {

/// Random enough samples, through the 8-bit, the 16-bit and the float way; floats go beyond 0..1 and include NaN.
void Convert(HuxGlobals& engine, const HuxTransformRef& transform) {
  // Callers hand over fValue unchecked, so a transform that could not be made arrives here as
  // null.
  if (!transform) return;
  constexpr uint32_t kPixels = 16;
  std::array<uint16_t, kPixels * kHuxMaxChannels> levels, levelsOut;
  std::array<float, kPixels * kHuxMaxChannels> floats, floatsOut;
  for (size_t i = 0; i < levels.size(); ++i) {
    // The product is cut to 16 bits: i = 9 gives 80757, stored as 15221, and the float beside it
    // is about -0.035. Floats thus run from -0.5 to just under 1.5, with the first NaN at index 5.
    levels[i] = static_cast<uint16_t>(i * i * 997);
    floats[i] = i % 37 == 5 ? std::numeric_limits<float>::quiet_NaN() : levels[i] / 32768.0f - 0.5f;
  }
  const auto apply = [&](HuxDepth depth, void* src, void* dst) {
    static_cast<void>(
        HuxApplyTransform(engine, transform, HuxBufferDesc::Packed(LayoutOfSpace(transform->SrcSpace(), depth), src),
                          HuxBufferDesc::Packed(LayoutOfSpace(transform->DstSpace(), depth), dst), 1, kPixels));
  };
  // The 8-bit pass reads the bytes of the 16-bit array, which has more room than it needs.
  apply(HuxDepth::k8, &levels, &levelsOut);
  apply(HuxDepth::k16, &levels, &levelsOut);
  apply(HuxDepth::kFloat, &floats, &floatsOut);
}

/// The transform, and its optimised form when the flag asks for one.
void ConvertAndPrepared(HuxGlobals& engine, const HuxTransformRef& transform, bool prepare, bool precise) {
  Convert(engine, transform);
  if (transform && prepare) {
    Convert(engine,
            HuxPrepareTransform(engine, transform, {{HuxOptionTag::kOptimizationLevel, precise ? 100u : 0u}}).fValue);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HuxGlobals& engine = SharedHuxEngine();
  const HuxProfileRef profile = HuxOpenProfile(engine, {data, size}).fValue;
  if (!profile) return 0;
  GetICCProfileDescription({data, size});
  GetICCMatrixProfile({data, size});

  // The header's flags are of no other use, so they choose what is tried.
  const auto flag = [&](uint32_t bit) { return profile->Header().fFlags >> bit & 1; };
  // Made once, at the first input that opens as a profile, and kept for later ones.
  static const HuxProfileRef sRGB = HuxGetBuiltinProfile(engine, HuxBuiltin::kSRGB).fValue;
  if (flag(0)) static_cast<void>(HuxProfilesEquivalent(engine, sRGB, profile));

  const HuxOptionList options = {{HuxOptionTag::kBlackPointCompensation, flag(1)},
                                 {HuxOptionTag::kOverRange, flag(2)},
                                 {HuxOptionTag::kPreferFloatTags, flag(3)},
                                 {HuxOptionTag::kNeutralMaximumBlack, flag(4)}};
  const RenderingIntent intent = profile->Header().fIntent;
  const bool prepare = flag(5), precise = flag(6);
  // Only a device profile is paired with sRGB here; other profiles go in with a null destination.
  ConvertAndPrepared(
      engine, HuxMakeTransform(engine, profile, profile->IsDeviceProfile() ? sRGB : nullptr, intent, options).fValue,
      prepare, precise);
  ConvertAndPrepared(engine, HuxMakeTransform(engine, sRGB, profile, intent, options).fValue, prepare, precise);
  if (flag(7)) Convert(engine, HuxMakeTransformEx(engine, sRGB, profile, intent, options).fValue);
  return 0;
}
