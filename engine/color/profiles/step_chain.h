#pragma once

// From a profile's tags to the steps of one side of a transform.

#include "color/core/options.h"
#include "color/profiles/profile.h"
#include "color/steps/step.h"

enum class HuxDirection { kToConnection, kFromConnection, kDeviceLink, kAbstract };

struct HuxChainRequest {
  HuxDirection fDirection = HuxDirection::kToConnection;
  RenderingIntent fIntent = RenderingIntent::kRelative;
  HuxBuildFlags fFlags = {};
  /// For `fNeutralMaximumBlack`: L with 32768 for 100.
  uint16_t fBlackPoint = 0;
};

/// The tag that describes the profile best for the request; "rXYZ" stands for the matrix and its curves.
/// Raises "bPro" when there is none.
uint32_t ChooseTransformTag(const HuxProfile& profile, const HuxChainRequest& request);

/// Raises "uPro" for versions other than 2 to 4, and "bPro" for a profile that is damaged or does not go that way.
ICCStepChain BuildStepChain(const HuxProfile& profile, const HuxChainRequest& request);

/// The same for two profiles only if `BuildStepChain` reads the same from both.
dng_fingerprint SideDigest(const HuxProfile& profile, const HuxChainRequest& request);

/// What the reader of a table tag must know besides its bytes.
struct HuxTagContext {
  HuxSpace fInput;
  HuxSpace fOutput;
  bool fInputIsConnection;
  bool fOutputIsConnection;
  HuxFixedXYZ fIlluminant;
  bool fOverRange;
  bool fTrimTails;
  /// The L, with 32768 for 100, to give to a CMYK input's solid black.
  std::optional<uint16_t> fMaximumBlack;
};

/// Reads a tag of the type "mft1", "mft2", "mAB " or "mBA ".
ICCStepChain BuildLutSteps(HuxStream tag, const HuxTagContext& context);

/// Reads a tag of the type "mpet". Raises "bPro" also for a formula that is undefined somewhere in its segment, and
/// "uPro" for a matrix or grid of more than four channels.
ICCStepChain BuildMpeSteps(HuxStream tag, const HuxTagContext& context);
