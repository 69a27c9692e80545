/*
 * Answers questions about ICC profiles, makes grey and RGB display profiles, and converts grey
 * samples in place. Profile bytes are opened on the engine that SharedHuxEngine returns, and the
 * reference is then queried, compared or built into a transform. Failures take two routes: the
 * model and description queries give an empty answer, while matching and conversion raise through
 * ValueOrThrow. SetOutputICCProfile builds on those two queries.
 */
#include "color/services.h"

#include <algorithm>

#include "color/shared_engine.h"
#include "foundation/color/output_space.h"
#include "foundation/core/errors.h"
#include "foundation/core/safe_arithmetic.h"

namespace {

using enum zv_color_model;

// A failure that leaves fValue null becomes an empty vector. Running out of memory is raised
// instead, so that a caller cannot take it for an impossible gamma or white.
std::vector<uint8_t> BytesOrNothing(const HuxOutcome<HuxProfileRef>& made) {
  if (made.fResult == HuxResult::kMemoryFull) ThrowForHuxResult(made.fResult);
  return made.fValue ? ValueOrThrow(HuxGetProfileData(SharedHuxEngine(), made.fValue)) : std::vector<uint8_t>();
}

}  // namespace

zv_color_model ModelOfSpaceCode(ColorSpaceCode code) {
  switch (code) {
    using enum ColorSpaceCode;
    case kFlatXYZ: return kXYZ;
    case kGrayGamma18:
    case kGrayGamma22:
    case kGrayLinear:
    case kCustomGray: return kGray;
    case kLab: return zv_color_model::kLab;
    case kCustomCMYK: return kCMYK;
    // Codes not listed above count as RGB, so a new code for another model needs its own case.
    default: return kRGB;
  }
}

void InitHuxEngine() { SharedHuxEngine(); }

void SetHuxThreadCount(uint32_t count) { HuxSetOption(SharedHuxEngine(), {HuxOptionTag::kThreads, count}); }

std::optional<zv_color_model> GetICCProfileColorModel(std::span<const uint8_t> profile) {
  HuxGlobals& engine = SharedHuxEngine();
  const HuxSpace space = HuxGetProfileSpace(engine, HuxOpenProfile(engine, profile).fValue).fValue;
  // kXYZ is not among the candidates, so an XYZ profile gives nullopt.
  for (const zv_color_model model : {kGray, kRGB, kLab, kCMYK}) {
    if (space == SpaceOfModel(model)) return model;
  }
  return std::nullopt;
}

dng_string GetICCProfileDescription(std::span<const uint8_t> profile) {
  constexpr size_t kMaxLength = 255;
  HuxGlobals& engine = SharedHuxEngine();
  const auto text =
      HuxGetStringText(HuxGetProfileDescription(engine, HuxOpenProfile(engine, profile).fValue).fValue, kMaxLength);
  dng_string description;
  if (text.fResult == HuxResult::kOK) description.SetUTF16(text.fValue);
  return description;
}

const dng_color_space* FindMatchingSpace(std::span<const uint8_t> profile,
                                         std::span<const dng_color_space* const> spaces) {
  constexpr size_t kMaxSize = 10240;
  // Exactly 10240 bytes still pass. The test comes before the opening, so a larger profile gives
  // null even when it is damaged.
  if (profile.size() > kMaxSize) return nullptr;
  for (const dng_color_space* space : spaces) {
    // Equal bytes settle the matter before anything is parsed. The test for empty keeps an empty
    // profile from matching a space that has none.
    if (!profile.empty() && std::ranges::equal(space->ICCProfile(), profile)) return space;
  }

  HuxGlobals& engine = SharedHuxEngine();
  const HuxProfileRef given = ValueOrThrow(HuxOpenProfile(engine, profile));
  // Finds profiles that differ in their bytes but convert alike. A space's own profile raises too
  // if it cannot be opened.
  for (const dng_color_space* space : spaces) {
    if (space->ICCProfile().empty()) continue;
    const HuxProfileRef candidate = ValueOrThrow(HuxOpenProfile(engine, space->ICCProfile()));
    if (ValueOrThrow(HuxProfilesEquivalent(engine, candidate, given))) return space;
  }
  return nullptr;
}

std::vector<uint8_t> MakeGrayICCProfile(double gamma) {
  return BytesOrNothing(HuxMakeGrayDisplayProfile(SharedHuxEngine(), {gamma, FromFixed(kFixedD50)}));
}

std::vector<uint8_t> MakeRGBICCProfile(dng_xy_coord white, dng_xy_coord red, dng_xy_coord green, dng_xy_coord blue,
                                       double gamma) {
  // The white is the first argument here but the last member of the engine's description.
  return BytesOrNothing(HuxMakeRGBDisplayProfile(SharedHuxEngine(), {gamma, red, green, blue, white}));
}

void ConvertGrayToSpace(std::span<const uint8_t> profile, const dng_color_space& space, std::span<uint16_t> samples) {
  // RequiredProfileOf refuses a space without a profile. Its empty bytes would otherwise make
  // OpenProfileForModel put gamma 2.2 in as the destination.
  HuxGlobals& engine = SharedHuxEngine();
  const HuxProfileRef src = OpenProfileForModel(kGray, profile),
                      dst = OpenProfileForModel(kGray, RequiredProfileOf(space));
  const HuxTransformRef transform = ValueOrThrow(
      HuxMakeTransform(engine, src, dst, RenderingIntent::kRelative, {{HuxOptionTag::kBlackPointCompensation, 1}}));
  if (transform->IsIdentity()) return;

  // One description serves as source and destination, so the samples are overwritten as a single
  // row of one-channel pixels.
  HuxBufferDesc buffer = {
      .fSpace = HuxSpace::kGray, .fChannelCount = 1, .fSampleBytes = sizeof(uint16_t), .fFlags = kHuxFullRange16};
  buffer.fPlaneEntry[0] = {.fBase = reinterpret_cast<uint8_t*>(samples.data()), .fColBytes = sizeof(uint16_t)};
  ThrowForHuxResult(HuxApplyTransform(engine, transform, buffer, buffer, 1, SafeCast<uint32_t>(samples.size())));
}

void SetOutputICCProfile(zv_output_color_space& space, std::span<const uint8_t> profile) {
  const auto model = GetICCProfileColorModel(profile);
  // Checked before the space is touched, so a refused profile leaves it as it was. An empty
  // optional fails here too, which leaves CMYK as the last case below.
  RequireFormat(model && model != kLab, "Not a grey, RGB or CMYK profile");
  const ColorSpaceCode code = model == kGray  ? ColorSpaceCode::kCustomGray
                              : model == kRGB ? ColorSpaceCode::kCustomRGB
                                              : ColorSpaceCode::kCustomCMYK;
  space.SetCustomProfile(code, GetICCProfileDescription(profile).Get(), profile);
}
