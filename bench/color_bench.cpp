// Conversions to sRGB on one thread, beside Little CMS.

#include <lcms2.h>

#include <cmath>
#include <random>

#include "color/interface.h"
#include "color/profiles/builder.h"
#include "color/transforms/sampling.h"
#include "compare.h"
#include "foundation/color/color_space.h"

namespace {

// 1,048,576 pixels a pass, handed over as a single row; each buffer holds three samples for every
// pixel.
constexpr uint32_t kPixels = 1 << 20;

std::vector<uint8_t> MatrixProfile() {
  const auto bytes = dng_space_DisplayP3::Get().ICCProfile();
  return {bytes.begin(), bytes.end()};
}

/// The same space as a grid of XYZ.
std::vector<uint8_t> TableProfile() {
  // 33 nodes on each of three axes make 33 * 33 * 33 = 35,937 colours, and so 107,811 numbers in
  // the grid.
  constexpr uint8_t kPoints = 33;
  HuxGlobals engine;
  // The nodes are computed by the engine from MatrixProfile itself, so the two profiles agree on
  // the colours and differ in the work that they ask for.
  const HuxTransformRef toXYZ =
      HuxMakeTransform(engine, HuxProfile::Open(engine, MatrixProfile()),
                       BuiltinProfile(engine, HuxBuiltin::kConnectionXYZ), RenderingIntent::kRelative)
          .fValue;
  std::vector<uint16_t> grid;
  for (const HuxColor16& xyz : SampleTransform(*toXYZ, GridColors(std::vector(3, UniformNodes(kPoints))))) {
    // Three channels of each colour are kept, to agree with the 3 outputs that the tag is told of
    // below.
    grid.insert(grid.end(), xyz.begin(), xyz.begin() + 3);
  }
  HuxProfileBuilder builder =
      StartBuiltinProfile(HuxDeviceClass::kInput, HuxSpace::kRGB, HuxSpace::kXYZ, RenderingIntent::kRelative, "Table");
  builder.AddTag(CLegacyLutTag({kToConnectionTags[0]}, 3, 3, kPoints, grid));
  return builder.Write();
}

/// The same primaries with the sRGB curve as tables of 4096 entries, as many profiles hold it.
std::vector<uint8_t> LongCurvesProfile() {
  constexpr uint32_t kEntries = 4096;
  std::vector<uint16_t> samples(kEntries);
  for (uint32_t i = 0; i < kEntries; ++i) {
    // Dividing by 4095 rather than 4096 makes the last entry exactly 1, which the curve takes to
    // 65535.
    const double x = i / (kEntries - 1.0);
    // Adding 0.5 before the cast rounds to the nearest level: entry 1 comes to about 1.24 and is
    // stored as 1, and the last comes to 65535.5 and is stored as 65535.
    samples[i] = static_cast<uint16_t>((x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4)) * 65535 + 0.5);
  }
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, kEntries, samples.data());
  // All three channels point to one curve, so it is freed once. That may come before the profile
  // is saved, because Little CMS stores its own copy in the profile.
  cmsToneCurve* curves[] = {curve, curve, curve};
  const cmsCIExyY white = {0.3127, 0.329, 1};
  const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  uint32_t size = 0;
  // Without a buffer this call only reports the size that is needed; the second one fills the
  // bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

/// Colours that wander, as those of a photograph do, without repeating.
template <class Sample>
std::vector<Sample> WanderingColors() {
  // The generator keeps its default seed, so every run converts the same colours.
  std::mt19937 random;
  std::vector<Sample> samples(3 * kPixels);
  // Each sample steps from the same channel of the pixel before, the first pixel being black. A
  // step lies between -1024 and 1024 in 16 bits; for 8 bits it is divided by 256, which leaves -4
  // to 4. A sum that leaves the range of the type wraps around: in 8 bits, 254 + 4 becomes 2.
  for (size_t i = 3; i < samples.size(); ++i)
    samples[i] = samples[i - 3] + (static_cast<int>(random() % 2049) - 1024) / (sizeof(Sample) == 1 ? 256 : 1);
  return samples;
}

// Describes the samples without copying them, so the vector must outlive the description and must
// not be resized while it is in use.
template <class Sample>
HuxBufferDesc Interleaved(std::vector<Sample>& samples) {
  if (sizeof(Sample) == 1) return HuxBufferDesc::Packed(HuxLayout::kRGB8Tight, samples.data());
  HuxBufferDesc buffer = {HuxLayout::kPlanar, HuxSpace::kRGB, 3, sizeof(Sample), kHuxFullRange16};
  // In 16 bits the channels are given as three planes that overlap in memory: each begins one
  // sample after the one before, and its samples lie 6 bytes apart.
  for (size_t c = 0; c < 3; ++c)
    buffer.fPlaneEntry[c] = {reinterpret_cast<uint8_t*>(&samples[c]), 0, 3 * sizeof(Sample)};
  return buffer;
}

/// 16 bits go through the general transform, and 8 through its optimised form.
template <class Sample, auto kProfile>
void ToSRGB(benchmark::State& state) {
  HuxGlobals engine({},
                    {{HuxOptionTag::kMultiProcessing, 0}, {HuxOptionTag::kOptimizationLevel, HuxOptions::kHighLevel}});
  const std::vector<uint8_t> profile = kProfile();
  const HuxProfileRef sRGB = BuiltinProfile(engine, HuxBuiltin::kSRGB);
  HuxTransformRef ours =
      HuxMakeTransform(engine, HuxProfile::Open(engine, profile), sRGB, RenderingIntent::kRelative).fValue;
  // Prepared before the timing starts, so the ratio compares conversions alone.
  if (sizeof(Sample) == 1) ours = HuxPrepareTransform(engine, ours).fValue;

  const uint32_t format = sizeof(Sample) == 1 ? TYPE_RGB_8 : TYPE_RGB_16;
  cmsHPROFILE from = cmsOpenProfileFromMem(profile.data(), profile.size()), to = cmsCreate_sRGBProfile();
  // Flags of 0 leave Little CMS its usual optimisations, among them its memory of the last pixel,
  // which colours that keep changing seldom let it use.
  cmsHTRANSFORM peer = cmsCreateTransform(from, format, to, format, INTENT_RELATIVE_COLORIMETRIC, 0);

  std::vector<Sample> src = WanderingColors<Sample>(), dst(src.size());
  CompareWithPeer(
      state,
      [&] {
        if (HuxApplyTransform(engine, ours, Interleaved(src), Interleaved(dst), 1, kPixels) != HuxResult::kOK)
          state.SkipWithError("The conversion failed");
      },
      [&] { cmsDoTransform(peer, src.data(), dst.data(), kPixels); });
  // Manual time holds only our side, so this rate is that of the engine and not of the peer.
  state.SetItemsProcessed(state.iterations() * kPixels);

  cmsDeleteTransform(peer);
  cmsCloseProfile(from);
  cmsCloseProfile(to);
}

BENCHMARK(ToSRGB<uint16_t, MatrixProfile>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ToSRGB<uint16_t, TableProfile>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ToSRGB<uint8_t, MatrixProfile>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ToSRGB<uint8_t, TableProfile>)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ToSRGB<uint8_t, LongCurvesProfile>)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
