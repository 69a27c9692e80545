#include <array>

#include "color/matrix_profile.h"
#include "color/shared_engine.h"

namespace {

/// Random enough samples, through the 8-bit and the 16-bit way.
void Convert(HuxGlobals& engine, const HuxTransformRef& transform) {
  if (!transform) return;
  constexpr uint32_t kPixels = 16;
  std::array<uint16_t, kPixels * kHuxMaxChannels> src, dst;
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(i * i * 997);
  for (const HuxDepth depth : {HuxDepth::k8, HuxDepth::k16}) {
    static_cast<void>(
        HuxApplyTransform(engine, transform, HuxBufferDesc::Packed(LayoutOfSpace(transform->SrcSpace(), depth), &src),
                          HuxBufferDesc::Packed(LayoutOfSpace(transform->DstSpace(), depth), &dst), 1, kPixels));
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
  static const HuxProfileRef sRGB = HuxGetBuiltinProfile(engine, HuxBuiltin::kSRGB).fValue;
  if (flag(0)) static_cast<void>(HuxProfilesEquivalent(engine, sRGB, profile));

  const HuxOptionList options = {{HuxOptionTag::kBlackPointCompensation, flag(1)},
                                 {HuxOptionTag::kOverRange, flag(2)},
                                 {HuxOptionTag::kPreferFloatTags, flag(3)},
                                 {HuxOptionTag::kNeutralMaximumBlack, flag(4)}};
  const RenderingIntent intent = profile->Header().fIntent;
  Convert(engine,
          HuxMakeTransform(engine, profile, profile->IsDeviceProfile() ? sRGB : nullptr, intent, options).fValue);
  Convert(engine, HuxMakeTransform(engine, sRGB, profile, intent, options).fValue);
  return 0;
}
