#pragma once

// Caches are keyed by digests of the settings that they depend on. Each function here adds one part to a running
// digest.

#include <cstdint>
#include <optional>

#include "foundation/core/fingerprint.h"
#include "settings/adjust/setting.h"

class dng_negative;
class zv_tone_curve_channel;
struct zv_adjust_params;
struct zv_look_params;
struct zv_params_snapshot;

/// With a reference, adds nothing while the value equals it. An automatic value counts as that, whatever it is.
void AddSettingToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust, Setting id,
                        std::optional<int32_t> reference = std::nullopt);
void AddWhiteBalanceToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust);
void AddToneCurveChannelToDigest(dng_md5_printer& printer, const zv_tone_curve_channel& channel);
void AddLocalCorrectionsToDigest(dng_md5_printer& printer, const zv_adjust_params& adjust);
void WriteProcessVersionDigest(dng_md5_printer& printer, zv_process_version version);

/// The amount of a look, and those of its adjustments that a look can carry.
void AddAdjustParamsToDigest(dng_md5_printer& printer, const zv_look_params& look);

/// What the digest of settings needs to know of the picture.
struct zv_digest_target {
  const dng_negative* fNegative = nullptr;  ///< Without one, a colour picture whose profile is the one named.
  uint32_t fCameraModelProcessingVersion = 0;
};

/// Of the settings that have an effect on that picture. It leaves out what is applied after the last cached image: the
/// blur, the blended looks, and the tables of the adjustments themselves.
dng_fingerprint ComputeSettingsFingerprint(const zv_params_snapshot& snapshot, const zv_digest_target& picture);
