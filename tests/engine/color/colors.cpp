/*
 * Makes the test profiles with Little CMS and runs conversions both through the engine and through
 * Little CMS, so that tests can compare the two. Colours are lists of doubles in 0..1, pixel after
 * pixel; ToWords and FromWords take them through 16-bit words on the way in and out of either
 * side. Profiles are handed around as bytes, and BytesOfJudgeProfile is where a finished Little
 * CMS profile is written out and closed. MeanDeltaE reuses JudgeConvert to bring two results into
 * Lab and measure their distance.
 */
#include "colors.h"

#include <lcms2.h>

#include <cmath>
#include <random>

namespace test {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

// Little CMS keeps its own copy of memory that it opens for reading, so the bytes may be a
// temporary. A profile that cannot be read leaves the pointer null, and the deleter is then not
// called.
Profile Open(std::span<const uint8_t> bytes) {
  return {cmsOpenProfileFromMem(bytes.data(), bytes.size()), cmsCloseProfile};
}

std::vector<uint16_t> ToWords(const std::vector<double>& values) {
  std::vector<uint16_t> words;
  for (const double value : values) words.push_back(RoundTo<uint16_t>(value * 65535));
  return words;
}

std::vector<double> FromWords(const std::vector<uint16_t>& words) {
  std::vector<double> values;
  for (const uint16_t word : words) values.push_back(word / 65535.0);
  return values;
}

uint32_t ChannelsOf(const Profile& profile) { return cmsChannelsOf(cmsGetColorSpace(profile.get())); }
// The format of the profile's own space with 2 bytes a sample, as integers and not as floats.
uint32_t WordFormat(const Profile& profile) { return cmsFormatterForColorspaceOfProfile(profile.get(), 2, false); }

// Describes interleaved words as planes: plane c starts at word c and steps over a whole pixel, 8
// bytes for CMYK. The result points into words, which must hold at least one pixel, outlive the
// result and not be resized meanwhile.
HuxBufferDesc Interleaved(HuxSpace space, std::vector<uint16_t>& words) {
  const uint32_t channels = ChannelsOfSpace(space);
  HuxBufferDesc buffer = {HuxLayout::kPlanar, space, channels, 2,
                          space == HuxSpace::kLab ? kHuxLabFullRange : kHuxFullRange16};
  for (uint32_t c = 0; c < channels; ++c) {
    buffer.fPlaneEntry[c] = {reinterpret_cast<uint8_t*>(&words[c]), 0, int32_t(2 * channels), space == HuxSpace::kCMYK};
  }
  return buffer;
}

// Samples the transform into a grid of 33 nodes an axis between two sets of straight curves, and
// writes it under the tag. Takes over the transform and deletes it at the end.
void AddTable(cmsHPROFILE profile, cmsTagSignature tag, cmsHTRANSFORM transform) {
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
  // Called once for each node. Returning 0 would stop the sampling.
  const auto sample = [](const uint16_t in[], uint16_t out[], void* sampled) {
    cmsDoTransform(sampled, in, out, 1);
    return 1;
  };
  cmsStageSampleCLut16bit(grid, sample, transform, 0);
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
  for (cmsStage* stage :
       {cmsStageAllocToneCurves(nullptr, 3, nullptr), grid, cmsStageAllocToneCurves(nullptr, 3, nullptr)}) {
    // The pipeline owns its stages from here on, so freeing it frees them. The profile keeps a
    // copy of what it is given.
    cmsPipelineInsertStage(table, cmsAT_END, stage);
  }
  cmsWriteTag(profile, tag, table);
  cmsPipelineFree(table);
  cmsDeleteTransform(transform);
}

}  // namespace

Bytes BytesOfJudgeProfile(void* profile) {
  uint32_t size = 0;
  // Without a buffer the call just reports the size needed, and the second call then fills the
  // bytes.
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Bytes JudgeSRGB() { return BytesOfJudgeProfile(cmsCreate_sRGBProfile()); }

Bytes TabulatedSRGB(double version) {
  const Profile sRGB = Open(JudgeSRGB()), lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
  // The two versions encode Lab differently: L* 100 is 65280 in the 16-bit words of version 2 and
  // 65535 in those of version 4. The tables hold raw words, so they must be sampled in the
  // encoding that a reader will assume.
  const uint32_t labFormat = version < 4 ? TYPE_LabV2_16 : TYPE_Lab_16;
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, version);
  cmsSetDeviceClass(profile, cmsSigColorSpaceClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  // The flag makes Little CMS compute the nodes by the full chain, not by an approximation of its
  // own. The 1 is the relative colorimetric intent.
  AddTable(profile, cmsSigAToB0Tag,
           cmsCreateTransform(sRGB.get(), TYPE_RGB_16, lab.get(), labFormat, 1, cmsFLAGS_NOOPTIMIZE));
  AddTable(profile, cmsSigBToA0Tag,
           cmsCreateTransform(lab.get(), labFormat, sRGB.get(), TYPE_RGB_16, 1, cmsFLAGS_NOOPTIMIZE));
  return BytesOfJudgeProfile(profile);
}

/// Little CMS copies the curves that a profile or stage is given, so each is freed where it was made.
using Curve = std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)>;

// The last entry is exactly 1, as the division is by entries - 1, so at least two entries are
// needed. Entry 128 of 256 at gamma 2.2 is 0.502 to the power of 2.2, about 0.22.
Curve PowerCurve(uint32_t entries, double gamma) {
  std::vector<uint16_t> samples(entries);
  for (uint32_t i = 0; i < entries; ++i) samples[i] = RoundTo<uint16_t>(std::pow(i / (entries - 1.0), gamma) * 65535);
  return {cmsBuildTabulatedToneCurve16(nullptr, entries, samples.data()), cmsFreeToneCurve};
}

Bytes TabulatedCurvesRGB(uint32_t entries) {
  const cmsCIExyY white = {0.3127, 0.329, 1};
  const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}};
  const Curve curve = PowerCurve(entries, 2.2);
  cmsToneCurve* curves[] = {curve.get(), curve.get(), curve.get()};
  return BytesOfJudgeProfile(cmsCreateRGBProfile(&white, &primaries, curves));
}

Bytes CurvesAroundGridRGB(uint32_t entries) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigXYZData);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  // The two curves do not cancel: together they are a power of 2.2 times 0.8, or 1.76.
  const Curve before = PowerCurve(entries, 2.2), after = PowerCurve(entries, 0.8);
  cmsToneCurve* inputs[] = {before.get(), before.get(), before.get()};
  cmsToneCurve* outputs[] = {after.get(), after.get(), after.get()};
  // Eight nodes, the first channel varying slowest, each holding its own coordinates.
  // Interpolating between them gives the input back.
  const uint16_t corners[] = {0,     0, 0, 0,     0, 65535, 0,     65535, 0, 0,     65535, 65535,
                              65535, 0, 0, 65535, 0, 65535, 65535, 65535, 0, 65535, 65535, 65535};
  cmsPipeline* table = cmsPipelineAlloc(nullptr, 3, 3);
  for (cmsStage* stage :
       {cmsStageAllocToneCurves(nullptr, 3, inputs), cmsStageAllocCLut16bit(nullptr, 2, 3, 3, corners),
        cmsStageAllocToneCurves(nullptr, 3, outputs)}) {
    cmsPipelineInsertStage(table, cmsAT_END, stage);
  }
  cmsWriteTag(profile, cmsSigAToB0Tag, table);
  cmsPipelineFree(table);
  return BytesOfJudgeProfile(profile);
}

std::vector<double> RandomColors(uint32_t channels, uint32_t count) {
  // Seeded with the count, so a test sees the same colours in each run, and two calls with equal
  // arguments agree.
  std::mt19937 random(count);
  std::vector<double> colors(channels * count);
  for (size_t i = 0; i < colors.size(); ++i) {
    const size_t color = i / channels;  // Black and white come first.
    // Random samples are whole multiples of 1/65535 and so pass through ToWords without loss.
    colors[i] = color < 2 ? static_cast<double>(color) : random() % 65536 / 65535.0;
  }
  return colors;
}

std::vector<double> Convert(HuxGlobals& engine, const HuxTransformRef& transform, const std::vector<double>& colors) {
  const uint32_t count = colors.size() / ChannelsOfSpace(transform->SrcSpace());
  std::vector<uint16_t> in = ToWords(colors), out(count * ChannelsOfSpace(transform->DstSpace()));
  // The colours form one row of count pixels. A failure is recorded without ending the test, which
  // then goes on with the words as they are.
  EXPECT_EQ(HuxApplyTransform(engine, transform, Interleaved(transform->SrcSpace(), in),
                              Interleaved(transform->DstSpace(), out), 1, count),
            HuxResult::kOK);
  return FromWords(out);
}

// The intent is passed on as a number, so RenderingIntent has to count as the ICC does. The
// engine's counterpart is Convert, and both take the number of colours from the channels of the
// source.
std::vector<double> JudgeConvert(std::span<const uint8_t> src, std::span<const uint8_t> dst, RenderingIntent intent,
                                 bool compensate, const std::vector<double>& colors) {
  const Profile from = Open(src), to = Open(dst);
  const uint32_t flags = cmsFLAGS_NOOPTIMIZE | (compensate ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
  const Transform transform(
      cmsCreateTransform(from.get(), WordFormat(from), to.get(), WordFormat(to), uint32_t(intent), flags),
      cmsDeleteTransform);
  if (!transform) throw std::runtime_error("Little CMS cannot use the profiles");
  const uint32_t count = colors.size() / ChannelsOf(from);
  std::vector<uint16_t> out(count * ChannelsOf(to));
  cmsDoTransform(transform.get(), ToWords(colors).data(), out.data(), count);
  return FromWords(out);
}

double MeanDeltaE(std::span<const uint8_t> profile, const std::vector<double>& a, const std::vector<double>& b) {
  const Bytes lab = BytesOfJudgeProfile(cmsCreateLab4Profile(nullptr));
  const auto x = JudgeConvert(profile, lab, RenderingIntent::kRelative, false, a);
  const auto y = JudgeConvert(profile, lab, RenderingIntent::kRelative, false, b);
  double sum = 0;
  for (size_t i = 0; i < x.size(); i += 3) {
    // A full step of 0..1 is 100 in L* and 255 in a* and b*. A difference of 0.01 thus counts 1 in
    // lightness but 2.55 in either of the others. The lists must not be empty, or the mean divides
    // by zero.
    sum += std::hypot((x[i] - y[i]) * 100, (x[i + 1] - y[i + 1]) * 255, (x[i + 2] - y[i + 2]) * 255);
  }
  const size_t colors = x.size() / 3;
  return sum / static_cast<double>(colors);
}

}  // namespace test
