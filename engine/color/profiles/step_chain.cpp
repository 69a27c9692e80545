/*
 * Turns a profile and a request into the ordered steps of one side of a transform. The header is
 * checked against the direction first, then ChooseTransformTag picks one signature. The matrix and
 * gray models are assembled here from curves and a matrix, while table tags go to a reader
 * together with a HuxTagContext. SideDigest goes through the same check and choice and hashes what
 * would be read, so a change to what BuildStepChain reads belongs in both.
 */
#include "color/profiles/step_chain.h"

#include <algorithm>

#include "color/profiles/curve_tags.h"
#include "color/steps/matrix_steps.h"

namespace {

using enum HuxDirection;

// The first colorant's signature stands for the whole set of colorants and curves. It becomes a
// candidate only after HasMatrixAndCurves has found them all.
constexpr uint32_t kMatrixTag = kColorantTags[0];

bool IsSpaceAllowed(HuxSpace space, bool mayBeDevice) {
  return IsConnectionSpace(space) || (mayBeDevice && ChannelsOfSpace(space) > 0);
}

void CheckHeader(const HuxProfile& profile, HuxDirection direction) {
  const HuxProfileHeader& header = profile.Header();
  // The version comes first, so that an unsupported one is reported as such and not as a damaged
  // profile.
  HuxRequire(header.MajorVersion() >= 2 && header.MajorVersion() <= 4, HuxResult::kUnsupportedProfile);
  RequireProfile(direction == kAbstract     ? header.fClass == HuxDeviceClass::kAbstract
                 : direction == kDeviceLink ? header.fClass == HuxDeviceClass::kLink
                                            : profile.IsDeviceProfile());
  // Only a device link may have device spaces on both sides, and an abstract profile has none. For
  // the other directions fSpace may be a device space, but fConnection may not.
  RequireProfile(IsSpaceAllowed(header.fSpace, direction != kAbstract));
  RequireProfile(IsSpaceAllowed(header.fConnection, direction == kDeviceLink));
}

/// The curves of these tags and the matrix; for the way from the connection space, the matrix and their inverses.
ICCStepChain CurvesAndMatrix(const HuxProfile& profile, std::span<const uint32_t> tags, const HuxMatrix34& matrix,
                             const HuxChainRequest& request) {
  const bool overRange = request.fFlags.fOverRange, isInverse = request.fDirection == kFromConnection;
  ICCStepChain chain;
  for (ICCTableStep& curve : ReadCurveTags(profile, tags, {.fOverRange = overRange, .fRegularize = true})) {
    if (isInverse) curve->Invert();
    chain.Append(std::move(curve));
  }
  // The way back runs in reverse order: curves then matrix towards the connection space, matrix
  // then inverted curves from it. The caller passes a matrix that already fits the direction.
  isInverse ? chain.Prepend(MakeMatrixStep(matrix, overRange)) : chain.Append(MakeMatrixStep(matrix, overRange));
  return chain;
}

HuxMatrix34 GrayMatrix(const HuxProfileHeader& header, HuxDirection direction) {
  const bool isLab = header.fConnection == HuxSpace::kLab;
  const HuxTriple white = ToConnectionXYZ(header.fIlluminant);
  // Gray is L itself, or Y as a share of the white's Y. A gray of 0.5 becomes half of each white
  // component on the way out, and dividing that Y by the white's gives 0.5 again.
  if (direction == kFromConnection) return isLab ? HuxMatrix34{{{1}}} : HuxMatrix34{{{0, 1 / white[1]}}};
  // For Lab the gray drives L alone, and the offsets of 0.5 hold a and b at the middle of their
  // range.
  return isLab ? DiagonalMatrix34({1, 0, 0}, {0, 0.5, 0.5}) : Matrix34OfColumns({white});
}

HuxMatrix34 ColorantMatrix(const HuxProfile& profile, HuxDirection direction) {
  HuxMatrix34 matrix = profile.ReadColorantMatrix();
  // Scaling comes before the inversion, so that both directions work from the same adjusted
  // matrix.
  ScaleRowsToWhite(matrix, ToConnectionXYZ(profile.Header().fIlluminant), kColorantTolerance);
  if (direction != kFromConnection) return matrix;
  const auto inverse = InvertMatrix34(matrix);
  // Colorants that lie in one plane have no inverse, and such a profile cannot be a destination.
  RequireProfile(inverse.has_value());
  return *inverse;
}

HuxTagContext ContextOf(const HuxProfile& profile, const HuxChainRequest& request) {
  const HuxProfileHeader& header = profile.Header();
  const HuxDirection direction = request.fDirection;
  HuxTagContext context = {.fInput = header.fSpace,
                           .fOutput = header.fConnection,
                           .fInputIsConnection = direction == kFromConnection || direction == kAbstract,
                           .fOutputIsConnection = direction == kToConnection || direction == kAbstract,
                           .fIlluminant = header.fIlluminant,
                           .fOverRange = request.fFlags.fOverRange,
                           .fTrimTails = direction != kDeviceLink};
  // The header names the spaces in the direction towards the connection space. For an RGB profile
  // with Lab, the way back thus has Lab as input and RGB as output. The two flags above already
  // follow the direction and stay as they are.
  if (direction == kFromConnection) std::swap(context.fInput, context.fOutput);
  // This must come after the swap, as it tests the space that really enters: a CMYK profile used
  // as a destination does not qualify.
  if (request.fFlags.fNeutralMaximumBlack && context.fInput == HuxSpace::kCMYK)
    context.fMaximumBlack = request.fBlackPoint;
  return context;
}

}  // namespace

uint32_t ChooseTransformTag(const HuxProfile& profile, const HuxChainRequest& request) {
  const bool isInverse = request.fDirection == kFromConnection;
  // Device links and abstract profiles have no choice of intent, so they look at index 0 and get
  // none of the fallbacks below.
  const bool isDevice = isInverse || request.fDirection == kToConnection;
  const auto& tables = isInverse ? kFromConnectionTags : kToConnectionTags;
  const auto& floatTables = isInverse ? kFloatFromConnectionTags : kFloatToConnectionTags;

  std::vector<uint32_t> candidates;
  if (const auto intent = isDevice ? static_cast<uint32_t>(request.fIntent) : 0; intent < floatTables.size()) {
    if (request.fFlags.fPreferFloatTags) candidates.push_back(floatTables[intent]);
    // The absolute intent is made from the relative one.
    candidates.push_back(tables[intent < tables.size() ? intent : 1]);
  }
  // The fallbacks are in order of preference. With intent 2 and a profile that has just tables[1]
  // and a matrix, tables[2] and tables[0] are missing and the matrix is taken. Repeated candidates
  // do no harm, since the first one present wins.
  if (isDevice) {
    candidates.push_back(tables[0]);
    if (profile.HasMatrixAndCurves()) candidates.push_back(kMatrixTag);
    if (profile.Space() == HuxSpace::kGray) candidates.push_back(kGrayCurveTag);
    candidates.insert(candidates.end(), {tables[1], tables[2]});
  }
  const auto tag = std::ranges::find_if(candidates, [&](uint32_t signature) { return profile.HasTag(signature); });
  RequireProfile(tag != candidates.end());
  return *tag;
}

ICCStepChain BuildStepChain(const HuxProfile& profile, const HuxChainRequest& request) {
  CheckHeader(profile, request.fDirection);
  const uint32_t tag = ChooseTransformTag(profile, request);
  if (tag == kMatrixTag)
    return CurvesAndMatrix(profile, kCurveTags, ColorantMatrix(profile, request.fDirection), request);
  if (tag == kGrayCurveTag) {
    return CurvesAndMatrix(profile, {&tag, 1}, GrayMatrix(profile.Header(), request.fDirection), request);
  }
  // The signature, not the type inside the tag, decides which reader gets the data.
  const bool isFloat =
      std::ranges::count(kFloatToConnectionTags, tag) || std::ranges::count(kFloatFromConnectionTags, tag);
  // The lock is a temporary that lasts until the reader returns, so the steps must not hold on to
  // the stream's bytes.
  return (isFloat ? BuildMpeSteps : BuildLutSteps)(HuxTagDataLock(profile, tag).Stream(), ContextOf(profile, request));
}

dng_fingerprint SideDigest(const HuxProfile& profile, const HuxChainRequest& request) {
  // The same check as in BuildStepChain, so a profile that cannot be built raises here too and
  // gets no digest.
  CheckHeader(profile, request.fDirection);
  const HuxProfileHeader& header = profile.Header();
  dng_md5_printer printer;
  printer.ProcessValues(header.fClass, header.fSpace, header.fConnection);
  for (const int32_t component : header.fIlluminant) printer.ProcessValues(component);

  const auto addTag = [&](uint32_t signature) {
    const HuxTagDataLock tag(profile, signature);
    // The size goes in front of the bytes to keep the borders between tags: "AB" and "C" must not
    // hash like "A" and "BC".
    printer.ProcessValues(tag.Bytes().size());
    printer.Process(tag.Bytes());
  };
  if (const uint32_t tag = ChooseTransformTag(profile, request); tag == kMatrixTag) {
    std::ranges::for_each(kColorantTags, addTag);
    std::ranges::for_each(kCurveTags, addTag);
  } else {
    addTag(tag);
  }
  return printer.Result();
}
