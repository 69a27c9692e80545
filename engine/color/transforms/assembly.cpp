/*
 * Turns a pair of profiles, or a single link or abstract profile, into an engine transform.
 * BuildEngineTransform makes an Assembly, whose constructor settles the ink rule, the two requests
 * and the key; FindOrBuild then returns a live transform with the same key or builds one. The
 * plain path joins the source's steps, the glue between the connection spaces and the
 * destination's steps, then simplifies the whole. The rules for neutral and preserved black start
 * from a plain transform instead and fall back on it.
 */
#include <algorithm>

#include "color/core/globals.h"
#include "color/profiles/built_in.h"
#include "color/profiles/step_chain.h"
#include "color/routines/row_buffer.h"
#include "color/steps/connection_steps.h"
#include "color/steps/matrix_steps.h"
#include "color/steps/table_step.h"
#include "color/transforms/between_profiles.h"
#include "color/transforms/black_ink.h"

namespace {

/// Where the steps of a profile begin or end.
struct Connection {
  // The space and illuminant can be changed apart from the profile, as BuildDestinationChain does
  // with the space.
  HuxSpace space;
  HuxFixedXYZ illuminant;

  explicit Connection(const HuxProfile& profile)
      : space(profile.Header().fConnection), illuminant(profile.Header().fIlluminant) {}

  bool IsLab() const { return space == HuxSpace::kLab; }
};

ICCStepChain AbsoluteGlue(const Connection& src, const Connection& dst, const std::array<HuxFixedXYZ, 2>& whites,
                          bool overRange) {
  ICCStepChain glue;
  if (src.IsLab()) glue.Append(MakeLabToXYZSteps(src.illuminant, overRange));
  // Scales from the source's illuminant to its own white, then from the destination's white to
  // that side's illuminant. White scaling works on XYZ, which is why Lab is converted before and
  // after.
  glue.Append(MakeWhiteScaleStep(src.illuminant, whites[0], overRange));
  glue.Append(MakeWhiteScaleStep(whites[1], dst.illuminant, overRange));
  if (dst.IsLab()) glue.Append(MakeXYZToLabSteps(dst.illuminant, overRange));
  return glue;
}

ICCStepChain BlackPointGlue(const Connection& src, const Connection& dst, HuxBlackPoints blacks, bool overRange) {
  ICCStepChain glue = src.IsLab() ? MakeLabToLinearSteps(overRange) : MakeXYZToLinearStep(src.illuminant, overRange);
  glue.Append(MakeBlackPointStep(blacks.fSrc, blacks.fDst, overRange));
  glue.Append(dst.IsLab() ? MakeLinearToLabSteps(overRange) : MakeLinearToXYZStep(dst.illuminant, overRange));
  return glue;
}

ICCStepChain Glue(const Connection& src, const Connection& dst, const HuxReuseKey& key) {
  const bool overRange = key.fFlags.fOverRange;
  // White points take precedence, so black points are not adjusted when both are set.
  if (key.fWhitePoints) return AbsoluteGlue(src, dst, *key.fWhitePoints, overRange);
  if (key.fBlackPoints.fSrc != key.fBlackPoints.fDst) return BlackPointGlue(src, dst, key.fBlackPoints, overRange);
  // Between two Lab spaces nothing is needed. Where just one side is Lab, the conversion takes the
  // illuminant of the XYZ side.
  if (src.IsLab()) return dst.IsLab() ? ICCStepChain() : MakeLabToXYZSteps(dst.illuminant, overRange);
  if (dst.IsLab()) return MakeXYZToLabSteps(src.illuminant, overRange);
  return src.illuminant == dst.illuminant ? ICCStepChain()
                                          : MakeWhiteScaleStep(src.illuminant, dst.illuminant, overRange);
}

bool NearlySame(const ICCStep1DTable& a, const ICCStep1DTable& b) {
  for (uint32_t i = 0; i <= a.LastIndex(); ++i) {
    // One unit is 1/1048576, so this lets through differences of rounding only.
    if (std::abs(a.GetFixed(i) - b.GetFixed(i)) > 1) return false;
  }
  return true;
}

/// Whatever is done to a single channel is a table for each output.
ICCStepChain CollapseGrayChain(const ICCStepChain& chain, uint32_t outputs) {
  constexpr uint32_t kIntervals = ICCStep1DTable::kSmall;
  std::vector<ICCTableStep> tables;
  tables.reserve(outputs);
  for (uint32_t c = 0; c < outputs; ++c) tables.push_back(std::make_unique<ICCStep1DTable>(c, HuxCurveMode::kSampled));

  for (uint32_t first = 0; first <= kIntervals; first += HuxRowBuffer::kPixels) {
    // There are 2049 entries to fill, counting both ends, so the last block may be shorter than a
    // row.
    const uint32_t count = std::min(kIntervals + 1 - first, HuxRowBuffer::kPixels);
    // Made afresh for each block, because the steps leave their results in it. Only channel 0
    // carries the ramp; the others start at 0.
    HuxRowBuffer row{};
    for (uint32_t i = 0; i < count; ++i) row[0][i] = static_cast<float>(first + i) / kIntervals;
    RunSteps(chain.Steps(), row, count);
    for (uint32_t c = 0; c < outputs; ++c) {
      for (uint32_t i = 0; i < count; ++i)
        tables[c]->SetFixed(first + i, RoundTo<int32_t>(row[c][i] * ICCStep1DTable::kFixedUnit));
    }
  }

  ICCStepChain collapsed;
  if (outputs > 1) collapsed.Append(Make1toNCopyStep(outputs));
  if (std::ranges::all_of(tables, [&](const ICCTableStep& table) { return NearlySame(*table, *tables[0]); })) {
    // One table ahead of the copy serves all outputs alike. Otherwise the copy comes first, and
    // each output then has its own table.
    collapsed.Prepend(std::move(tables[0]));
  } else {
    for (ICCTableStep& table : tables) collapsed.Append(std::move(table));
  }
  return collapsed;
}

/// The eye adapts fully to a display, and the floating-point tables of the absolute intent need no help.
HuxFixedXYZ WhiteForAbsoluteIntent(const HuxProfile& profile, const HuxChainRequest& request) {
  const HuxFixedXYZ media = profile.MediaWhitePoint();
  const uint32_t tag = ChooseTransformTag(profile, request);
  const bool isAdapted = (profile.Class() == HuxDeviceClass::kDisplay && media[1] <= kFixedOne) ||
                         tag == kFloatToConnectionTags.back() || tag == kFloatFromConnectionTags.back();
  // With the illuminant as its white, a side is scaled from that white to itself.
  return isAdapted ? profile.Header().fIlluminant : media;
}

dng_fingerprint DigestWithIntent(const HuxProfile& profile, RenderingIntent intent) {
  dng_md5_printer printer;
  // Covers the whole profile, so a change to any of its tags gives another key.
  printer.Process(profile.Bytes());
  printer.ProcessValues(intent);
  return printer.Result();
}

enum class InkRule { kNone, kGrayToBlack, kNeutralsToBlack, kPreserve };

InkRule ChooseInkRule(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent,
                      const HuxBuildFlags& flags) {
  using enum HuxSpace;
  // The order of the tests matters: preserving needs CMYK on both sides and holds for any intent,
  // while the other two rules give way to the absolute intent.
  if (!dst || dst->Space() != kCMYK) return InkRule::kNone;
  if (src.Space() == kCMYK && (flags.fPreserveBlack || flags.fPreservePureInks)) return InkRule::kPreserve;
  if (!flags.fGrayToBlack || intent == RenderingIntent::kAbsolute) return InkRule::kNone;
  return src.Space() == kGray  ? InkRule::kGrayToBlack
         : src.Space() == kRGB ? InkRule::kNeutralsToBlack
                               : InkRule::kNone;
}

/// One request for a transform.
class Assembly {
 public:
  Assembly(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent, HuxBlackPoints blacks,
           const HuxBuildFlags& flags)
      : fSrc(src), fDst(dst), fInkRule(ChooseInkRule(src, dst, intent, flags)) {
    const bool isLink = src.Class() == HuxDeviceClass::kLink, isAbstract = src.Class() == HuxDeviceClass::kAbstract;
    // A link or abstract profile must come alone, and any other needs a destination.
    RequireProfile(!dst == (isLink || isAbstract));
    // The rule implies a destination, so dst is not null here. This has to come before the black
    // points are compared and stored in the key.
    if (fInkRule == InkRule::kGrayToBlack) blacks.fDst = SolidBlackLightness(*dst, intent);
    // Equal black points make no difference, and must not keep a transform from being shared.
    if (!dst || (blacks.fSrc == blacks.fDst && !flags.fNeutralMaximumBlack)) blacks = {};

    using enum HuxDirection;
    // Takes the source black point after the reset above, so that requests which differ only in
    // black points without effect have equal digests.
    fSrcRequest = {isLink ? kDeviceLink : isAbstract ? kAbstract : kToConnection, intent, flags, blacks.fSrc};
    fDstRequest = {kFromConnection, intent, flags};
    // A profile that comes alone names its output space in the connection field of its header.
    fKey = {.fSrc = {src.Space(), IsFlatXYZ(src)},
            .fDst = dst ? HuxSide{dst->Space(), IsFlatXYZ(*dst)} : HuxSide{src.Header().fConnection},
            .fSrcDigest = SideDigest(src, fSrcRequest),
            .fDstDigest = dst ? SideDigest(*dst, fDstRequest) : dng_fingerprint(),
            .fBlackPoints = blacks,
            .fFlags = flags};
    if (fInkRule != InkRule::kNone) {
      // The rules measure the inks through tags that the plain chain does not read.
      fKey.fSrcDigest = DigestWithIntent(src, intent);
      fKey.fDstDigest = DigestWithIntent(*dst, intent);
    }
    if (dst && intent == RenderingIntent::kAbsolute) {
      const std::array whites = {WhiteForAbsoluteIntent(src, fSrcRequest), WhiteForAbsoluteIntent(*dst, fDstRequest)};
      // Equal whites are left out of the key, and Glue then treats the request like one without
      // white points.
      if (whites[0] != whites[1]) fKey.fWhitePoints = whites;
    }
  }

  HuxTransformRef FindOrBuild() const {
    // Sharing rests on the key alone, so whatever influences the steps must be part of it.
    for (const auto& live : fSrc.Globals().fEngineTransforms.Live()) {
      if (live->Key() == fKey) return live;
    }
    if (fInkRule == InkRule::kNeutralsToBlack || fInkRule == InkRule::kPreserve) return DeriveFromPlain();
    return HuxEngineTransform::Make(fSrc.Globals(), fKey, BuildChain());
  }

 private:
  /// The plain transform serves when the profiles do not lend themselves to the rule.
  HuxTransformRef DeriveFromPlain() const {
    const RenderingIntent intent = fSrcRequest.fIntent;
    const HuxBlackPoints blacks = fKey.fBlackPoints;
    HuxBuildFlags flags = fKey.fFlags;
    // Without these flags ChooseInkRule returns kNone, so the nested Assembly builds directly and
    // the recursion ends after one level.
    flags.fPreserveBlack = flags.fPreservePureInks = flags.fGrayToBlack = false;
    HuxTransformRef plain = Assembly(fSrc, fDst, intent, blacks, flags).FindOrBuild();
    try {
      ICCStepChain chain = fInkRule == InkRule::kPreserve
                               ? BuildBlackPreservingSteps(*plain, fSrc, *fDst, {intent, blacks.fSrc != blacks.fDst},
                                                           fKey.fFlags.fPreservePureInks)
                               : BuildNeutralBlackSteps(fSrc, *fDst, intent);
      // An empty chain, like an error that RethrowResourceFailure lets pass, leads to the plain
      // transform below.
      if (!chain.IsEmpty()) return HuxEngineTransform::Make(fSrc.Globals(), fKey, std::move(chain));
    } catch (const HuxException&) {
      RethrowResourceFailure();
    }
    return plain;
  }

  /// From the source's connection space on.
  ICCStepChain BuildDestinationChain() const {
    const bool isBlackOnly = fInkRule == InkRule::kGrayToBlack;
    Connection start(*fDst);
    // The gray-to-black steps start from Lab, whatever connection space the destination profile
    // has.
    if (isBlackOnly) start.space = HuxSpace::kLab;
    ICCStepChain chain = Glue(Connection(fSrc), start, fKey);
    chain.Append(isBlackOnly ? BuildGrayToBlackSteps(*fDst, fDstRequest.fIntent) : BuildStepChain(*fDst, fDstRequest));
    return chain;
  }

  ICCStepChain BuildChain() const {
    ICCStepChain chain = BuildStepChain(fSrc, fSrcRequest);
    if (fDst) chain.Append(BuildDestinationChain());
    chain.Simplify();
    // The collapsed tables hold values only within a 64th of 0..1, so an over-range chain has to
    // stay as it is.
    if (fSrc.Space() != HuxSpace::kGray || fKey.fFlags.fOverRange || fKey.fFlags.fGrayToBlack) return chain;
    // The space is taken from the key, which has one even without a destination profile.
    return CollapseGrayChain(chain, ChannelsOfSpace(fKey.fDst.fSpace));
  }

  const HuxProfile& fSrc;
  const HuxProfile* fDst;
  InkRule fInkRule;
  HuxChainRequest fSrcRequest;
  HuxChainRequest fDstRequest;
  HuxReuseKey fKey;
};

/// Encoded video looks as intended when its values are taken for sRGB, and the other way round.
HuxTransformRef RouteThroughVideo(const HuxProfile& src, const HuxProfile& dst, RenderingIntent intent,
                                  HuxBlackPoints blacks, HuxBuildFlags flags) {
  // Values beyond 0..1 must survive the stop in the middle.
  flags.fOverRange = true;
  // Otherwise the two calls below could be routed through video again.
  flags.fSceneRendering = false;
  HuxProfileRef leave = BuiltinProfile(src.Globals(), HuxBuiltin::kSRGB);
  HuxProfileRef enter = BuiltinProfile(src.Globals(), HuxBuiltin::kHDTV);
  // A scene-referred source is encoded as HDTV and its values are read as sRGB; any other source
  // is encoded as sRGB and read as HDTV.
  if (IsSceneReferred(src)) std::swap(leave, enter);
  return ConcatTransforms(BuildEngineTransform(src, leave.get(), intent, blacks, flags),
                          BuildEngineTransform(*enter, &dst, intent, blacks, flags));
}

}  // namespace

HuxTransformRef BuildEngineTransform(const HuxProfile& src, const HuxProfile* dst, RenderingIntent intent,
                                     HuxBlackPoints blackPoints, const HuxBuildFlags& flags) {
  // The detour is for pairs of which exactly one is scene-referred.
  if (flags.fSceneRendering && dst && IsSceneReferred(src) != IsSceneReferred(*dst)) {
    return RouteThroughVideo(src, *dst, intent, blackPoints, flags);
  }
  return Assembly(src, dst, intent, blackPoints, flags).FindOrBuild();
}
