/*
 * Turns the curves of a profile into table steps, and table samples into 16-bit values.
 * ReadCurveTags opens each tag and passes its stream to ReadCurveStep, which tells parametric
 * curves from sampled ones by their type.
 */
#include "color/profiles/curve_tags.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxCurveSamples = 65536;

ICCTableStep ReadParametricCurve(HuxStream& stream, uint32_t channel, ICCCurveOptions options) {
  constexpr uint32_t kParameterCounts[] = {1, 3, 4, 5, 7};
  const auto function = stream.Read<uint16_t>();
  RequireProfile(function < std::size(kParameterCounts));
  stream.Skip(sizeof(uint16_t));

  // Parameters that a function does not have stay 0. Function 1 reads three, so p[3] adds nothing
  // when it shares the step of function 2.
  std::array<double, 7> p{};
  for (uint32_t i = 0; i < kParameterCounts[function]; ++i) p[i] = stream.ReadFixed();
  if (function == 0) return MakeGammaTableStep(channel, p[0], options);
  if (function <= 2) return MakeOffsetGammaStep(channel, p[0], p[1], p[2], p[3], options);
  return MakeSegmentedGammaStep(channel, p, options);
}

}  // namespace

ICCTableStep ReadCurveStep(HuxStream& stream, uint32_t channel, ICCCurveOptions options) {
  const auto type = stream.Read<uint32_t>();
  stream.Skip(sizeof(uint32_t));
  if (type == FourCC("para")) return ReadParametricCurve(stream, channel, options);

  const auto count = stream.Read<uint32_t>();
  // The count is checked before the array is read, which bounds what a damaged profile can make
  // this allocate.
  RequireProfile(type == FourCC("curv") && count <= kMaxCurveSamples);
  return MakeTableFromSamples(channel, stream.ReadArray<uint16_t>(count), options);
}

std::vector<ICCTableStep> ReadCurveTags(const HuxProfile& profile, std::span<const uint32_t> signatures,
                                        ICCCurveOptions options) {
  std::vector<ICCTableStep> curves;
  // Needs at least one signature. The first tag stays locked throughout, as later ones are
  // compared with its bytes.
  const HuxTagDataLock first(profile, signatures.front());
  for (uint32_t channel = 0; channel < signatures.size(); ++channel) {
    const HuxTagDataLock tag(profile, signatures[channel]);
    HuxStream stream = tag.Stream();
    // A tag with the same bytes gets a clone of the first curve instead of being parsed again.
    const bool repeatsFirst = channel > 0 && std::ranges::equal(tag.Bytes(), first.Bytes());
    curves.push_back(repeatsFirst ? curves.front()->CloneFor(channel) : ReadCurveStep(stream, channel, options));
  }
  return curves;
}

std::vector<uint16_t> ReadTableSamples(HuxStream& stream, uint32_t count, uint32_t sampleBytes) {
  if (sampleBytes == sizeof(uint16_t)) return stream.ReadArray<uint16_t>(count);
  RequireProfile(sampleBytes == 1);
  const std::span<const uint8_t> bytes = stream.ReadBytes(count);
  std::vector<uint16_t> samples(count);
  // 257 maps the range exactly: 255 becomes 65535, and 128 becomes 32896.
  std::ranges::transform(bytes, samples.begin(), [](uint8_t byte) { return byte * 257; });
  return samples;
}
