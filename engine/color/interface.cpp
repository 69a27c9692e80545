/*
 * Wraps the engine's internals for its callers: the work runs in a lambda, and what it throws is
 * turned into a result. Work on profiles and the making of transforms go through Locked, which
 * holds the engine's lock throughout, and objects passed in go through Checked before they are
 * used. Applying a transform does not hold the lock while it converts; a HuxUse keeps the
 * transform's data in place instead. Reading the text of a string needs neither an engine nor a
 * lock.
 */
#include "color/interface.h"

#include "color/optimized/optimize.h"
#include "color/profiles/colorants.h"
#include "color/transforms/between_profiles.h"
#include "color/transforms/comparison.h"

namespace {

// CurrentHuxResult rethrows the exception in flight to learn its type, so it has to be called
// inside the catch block.
template <class Work>
HuxResult ResultOf(Work work) {
  try {
    work();
    return HuxResult::kOK;
  } catch (...) {
    return CurrentHuxResult();
  }
}

// The value is assigned only once the work has returned, so work that throws leaves it as it was
// constructed. The lock covers both the work and the storing of its value.
template <class Work>
auto Locked(HuxGlobals& globals, Work work) {
  HuxOutcome<decltype(work())> outcome;
  const auto lock = globals.Lock();
  outcome.fResult = ResultOf([&] { outcome.fValue = work(); });
  return outcome;
}

// Returns the object so that the check can stand where the object is used. The null test has to
// come first, since the second one asks the object for its engine; engines are compared by
// address.
template <class Object>
std::shared_ptr<Object> Checked(HuxGlobals& globals, const std::shared_ptr<Object>& object) {
  HuxRequire(object != nullptr, HuxResult::kBadParameter);
  HuxRequire(&object->Globals() == &globals, HuxResult::kGeneral);
  return object;
}

}  // namespace

HuxOutcome<std::unique_ptr<HuxGlobals>> HuxInit(const HuxConfig& config, HuxOptionList options) {
  HuxOutcome<std::unique_ptr<HuxGlobals>> outcome;
  outcome.fResult = ResultOf([&] { outcome.fValue = std::make_unique<HuxGlobals>(config, options); });
  return outcome;
}

HuxResult HuxSetOption(HuxGlobals& globals, HuxOption option) {
  // Refused before the lock is taken, so the engine's options stay untouched.
  if (option.fTag == HuxOptionTag::kMaxThreads) return HuxResult::kUnknownOption;
  const auto lock = globals.Lock();
  return ResultOf([&] { globals.SetOption(option); });
}

HuxOutcome<HuxProfileRef> HuxGetBuiltinProfile(HuxGlobals& globals, HuxBuiltin id) {
  // The ids of an application's working spaces, which the engine cannot know.
  for (const uint32_t reserved : {FourCC("wCMY"), FourCC("wGry"), FourCC("wRGB")}) {
    // Answered without the lock, as nothing of the engine is read.
    if (id == HuxBuiltin{reserved}) return {HuxResult::kBadParameter};
  }
  return Locked(globals, [&] { return BuiltinProfile(globals, id); });
}

HuxOutcome<HuxProfileRef> HuxOpenProfile(HuxGlobals& globals, std::span<const uint8_t> bytes) {
  return Locked(globals, [&] { return HuxProfile::Open(globals, bytes); });
}

HuxOutcome<HuxProfileRef> HuxMakeGrayDisplayProfile(HuxGlobals& globals, const HuxGrayDisplayDesc& display,
                                                    const HuxDisplayProfileOptions& options) {
  return Locked(globals, [&] { return HuxBuildGrayDisplayProfile(globals, display, options); });
}

HuxOutcome<HuxProfileRef> HuxMakeRGBDisplayProfile(HuxGlobals& globals, const HuxRGBDisplayDesc& display,
                                                   const HuxDisplayProfileOptions& options) {
  return Locked(globals, [&] { return HuxBuildRGBDisplayProfile(globals, display, options); });
}

HuxOutcome<HuxSpace> HuxGetProfileSpace(HuxGlobals& globals, const HuxProfileRef& profile) {
  return Locked(globals, [&] { return Checked(globals, profile)->Space(); });
}

HuxOutcome<std::vector<uint8_t>> HuxGetProfileData(HuxGlobals& globals, const HuxProfileRef& profile) {
  return Locked(globals, [&] { return Checked(globals, profile)->Bytes(); });
}

HuxOutcome<HuxString> HuxGetProfileDescription(HuxGlobals& globals, const HuxProfileRef& profile) {
  return Locked(globals, [&] { return ReadDescription(*Checked(globals, profile)); });
}

HuxOutcome<HuxColorantAnalysis> HuxGetProfileColorants(HuxGlobals& globals, const HuxProfileRef& profile) {
  return Locked(globals, [&]() -> HuxColorantAnalysis {
    // Stands outside the try block so that a missing profile or one of another engine keeps its
    // own code instead of becoming kBadProfile.
    Checked(globals, profile);
    try {
      return AnalyzeColorants(*profile);
    } catch (const HuxException&) {
      // Rethrows a memory or scratch failure as it is; if it returns, the failure becomes
      // kBadProfile. Exceptions of other types, such as std::bad_alloc, are not caught here and
      // are sorted by ResultOf.
      RethrowResourceFailure();
      ThrowHuxError(HuxResult::kBadProfile);
    }
  });
}

HuxOutcome<std::u16string> HuxGetStringText(const HuxString& text, size_t maxLength) {
  const std::u16string* unicode = text.DefaultUnicode();
  if (!unicode) return {HuxResult::kNoUnicode};
  // The limit counts UTF-16 units. With a limit of 4, a text of 10 units gives its first 4 and
  // kTextOverflow, while one of exactly 4 is whole and kOK.
  return {unicode->size() > maxLength ? HuxResult::kTextOverflow : HuxResult::kOK, unicode->substr(0, maxLength)};
}

HuxOutcome<bool> HuxProfilesIdentical(HuxGlobals& globals, const HuxProfileRef& a, const HuxProfileRef& b) {
  return Locked(globals, [&] { return ProfilesIdentical(*Checked(globals, a), *Checked(globals, b)); });
}

HuxOutcome<bool> HuxProfilesEquivalent(HuxGlobals& globals, const HuxProfileRef& a, const HuxProfileRef& b) {
  return Locked(globals, [&] { return ProfilesEquivalent(*Checked(globals, a), *Checked(globals, b)); });
}

HuxOutcome<HuxTransformRef> HuxMakeTransform(HuxGlobals& globals, const HuxProfileRef& src, const HuxProfileRef& dst,
                                             RenderingIntent intent, HuxOptionList list) {
  return Locked(globals, [&] {
    const HuxOptions options = globals.OptionsWith(list);
    // A null destination is handed on as null, but one that is given must belong to this engine.
    return MakeTransformBetweenProfiles(*Checked(globals, src), dst ? Checked(globals, dst).get() : nullptr,
                                        {intent, options.fBlackPointCompensation, options});
  });
}

HuxOutcome<HuxTransformRef> HuxMakeTransformEx(HuxGlobals& globals, const HuxProfileRef& src, const HuxProfileRef& dst,
                                               RenderingIntent intent, HuxOptionList list) {
  return Locked(globals, [&] {
    const HuxOptions options = globals.OptionsWith(list);
    // Unlike in HuxMakeTransform, a destination is required. Besides black point compensation,
    // only fNeutralMaximumBlack is taken from the caller's options; the rest keep their defaults.
    return MakeGamutCheckBetweenProfiles(
        *Checked(globals, src), *Checked(globals, dst),
        {intent, options.fBlackPointCompensation, {.fNeutralMaximumBlack = options.fNeutralMaximumBlack}});
  });
}

HuxOutcome<HuxTransformRef> HuxPrepareTransform(HuxGlobals& globals, const HuxTransformRef& transform,
                                                HuxOptionList list) {
  return Locked(globals, [&] {
    return Optimize(Checked(globals, transform),
                    globals.OptionsWith(list).fOptimizationLevel == HuxOptions::kHighLevel);
  });
}

HuxOutcome<HuxTransformRef> HuxConcatTransforms(HuxGlobals& globals, const HuxTransformRef& first,
                                                const HuxTransformRef& second) {
  return Locked(globals, [&] { return ConcatTransforms(Checked(globals, first), Checked(globals, second)); });
}

HuxResult HuxApplyTransform(HuxGlobals& globals, const HuxTransformRef& transform, const HuxBufferDesc& src,
                            const HuxBufferDesc& dst, uint32_t rows, uint32_t cols, HuxOptionList list) {
  return ResultOf([&] {
    Checked(globals, transform);
    // Alignment is checked even for an empty picture, whereas pixels have to be present only if
    // there are both rows and columns.
    src.CheckAlignment();
    dst.CheckAlignment();
    if (rows != 0 && cols != 0) {
      src.CheckPixelsPresent();
      dst.CheckPixelsPresent();
    }
    const HuxOptions options = globals.OptionsWith(list);
    // The dither state belongs to the engine rather than to this call, so a restart has to come
    // before the conversion begins. With fMultiProcessing set it is left as it is.
    if (options.fRestartDither && options.fDither && !options.fMultiProcessing) globals.ResetDitherState();
    // Comes after the checks, so a rejected call restores nothing. It brings back purged data if
    // need be and holds it until ApplyBuffers returns or throws; if restoring throws, the use was
    // never counted.
    const HuxUse use(*transform);
    transform->ApplyBuffers(src, dst, rows, cols, options);
  });
}
