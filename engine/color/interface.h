#pragma once

// The entry points of the colour engine. Each takes the engine's lock, may be called from any thread, and reports
// failure by its result alone: "parm" for a missing object, "gen " for one of another engine.

#include <memory>
#include <span>
#include <vector>

#include "color/core/globals.h"
#include "color/profiles/built_in.h"
#include "color/profiles/display_profiles.h"
#include "color/profiles/text.h"
#include "color/transforms/transform.h"

/// The value is left as it starts, null or 0, unless the result is kOK.
template <class T>
struct [[nodiscard]] HuxOutcome {
  HuxResult fResult = HuxResult::kOK;
  T fValue = {};
};

/// The only way to set kMaxThreads.
HuxOutcome<std::unique_ptr<HuxGlobals>> HuxInit(const HuxConfig& config = {}, HuxOptionList options = {});

HuxResult HuxSetOption(HuxGlobals& globals, HuxOption option);

HuxOutcome<HuxProfileRef> HuxGetBuiltinProfile(HuxGlobals& globals, HuxBuiltin id);

/// The bytes are copied.
HuxOutcome<HuxProfileRef> HuxOpenProfile(HuxGlobals& globals, std::span<const uint8_t> bytes);

HuxOutcome<HuxProfileRef> HuxMakeGrayDisplayProfile(HuxGlobals& globals, const HuxGrayDisplayDesc& display,
                                                    const HuxDisplayProfileOptions& options = {});
HuxOutcome<HuxProfileRef> HuxMakeRGBDisplayProfile(HuxGlobals& globals, const HuxRGBDisplayDesc& display,
                                                   const HuxDisplayProfileOptions& options = {});

HuxOutcome<HuxSpace> HuxGetProfileSpace(HuxGlobals& globals, const HuxProfileRef& profile);
HuxOutcome<std::vector<uint8_t>> HuxGetProfileData(HuxGlobals& globals, const HuxProfileRef& profile);
HuxOutcome<HuxString> HuxGetProfileDescription(HuxGlobals& globals, const HuxProfileRef& profile);

/// Every failure that is not one of resources is "bPro".
HuxOutcome<HuxColorantAnalysis> HuxGetProfileColorants(HuxGlobals& globals, const HuxProfileRef& profile);

/// The default text. One longer than `maxLength` is "strO", and is delivered cut.
HuxOutcome<std::u16string> HuxGetStringText(const HuxString& text, size_t maxLength);

HuxOutcome<bool> HuxProfilesIdentical(HuxGlobals& globals, const HuxProfileRef& a, const HuxProfileRef& b);
HuxOutcome<bool> HuxProfilesEquivalent(HuxGlobals& globals, const HuxProfileRef& a, const HuxProfileRef& b);

/// `dst` is null for a device link or an abstract profile.
HuxOutcome<HuxTransformRef> HuxMakeTransform(HuxGlobals& globals, const HuxProfileRef& src, const HuxProfileRef& dst,
                                             RenderingIntent intent, HuxOptionList options = {});

/// A gamut check.
HuxOutcome<HuxTransformRef> HuxMakeTransformEx(HuxGlobals& globals, const HuxProfileRef& src, const HuxProfileRef& dst,
                                               RenderingIntent intent, HuxOptionList options = {});

/// The optimised form, or the transform itself if it has none.
HuxOutcome<HuxTransformRef> HuxPrepareTransform(HuxGlobals& globals, const HuxTransformRef& transform,
                                                HuxOptionList options = {});

HuxOutcome<HuxTransformRef> HuxConcatTransforms(HuxGlobals& globals, const HuxTransformRef& first,
                                                const HuxTransformRef& second);

/// Does not hold the lock while it converts, so any number of threads may convert at once.
[[nodiscard]] HuxResult HuxApplyTransform(HuxGlobals& globals, const HuxTransformRef& transform,
                                          const HuxBufferDesc& src, const HuxBufferDesc& dst, uint32_t rows,
                                          uint32_t cols, HuxOptionList options = {});
