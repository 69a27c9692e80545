/*
 * Finds the distance between a camera's pixels from its model name and writes it as the EXIF focal
 * plane resolution. SensorPixelPitch asks the table of camera bodies first and falls back on the
 * rows here, matched by name. PitchOf then takes a coarser pitch where the picture is narrow
 * enough to be a reduced raw format. ApplySensorPixelPitch turns the result into pixels per
 * centimetre, and keeps a valid resolution of the file unless the pitch is marked as replacing it.
 */
#include "raw/camera_data/pixel_pitch.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/camera_body.h"

namespace {

/// What becomes of a resolution that the file gives.
enum FileTags { kKeep, kReplace };

/// The models that have no camera code, and the names that a maker sold a body under elsewhere.
struct Row {
  std::string_view fModels;  ///< Separated by bars.
  double fPitch;
  FileTags fTags = kKeep;
  std::array<ReducedFormat, 2> fReduced = {};  ///< The larger first.
};

const Row kRows[] = {
    {"Canon EOS 3000D", Diagonal(22.3, 14.9, 5184, 3456)},
    {"Canon EOS 1500D",
     Diagonal(22.3, 14.9, 6000, 4000),
     kReplace,
     {{{5000, Diagonal(22.3, 14.9, 4536, 3024)}, {4000, Diagonal(22.3, 14.9, 3000, 2000)}}}},

    // The Mamiya backs built on Leaf's and Phase One's, and two names of Leaf's and Phase One's backs that no camera
    // code has.
    {"Mamiya DM22|Mamiya M18|Mamiya M22", 9},
    {"Mamiya DM28|Mamiya DM33", 7.2},
    {"Leaf AFi-II 10|Mamiya DM40|Mamiya DM56", 6},
    {"Mamiya M31", 6.8},
    {"Phase One IQ3 100MP Trichr", 5.2, kKeep, {{{8000, 10.4}}}},

    {"Leica S|Leica S3|LEICA S (Typ 006)|LEICA S (Typ 007)", 6},
    {"Leica M (Typ 240)|Leica M (Typ 262)|Leica M-D (Typ 262)|LEICA M10|LEICA M10-P", Diagonal(36, 24, 5952, 3968)},
    {"Leica D-LUX 6", Diagonal(6.8, 5.1, 3648, 2736)},
    {"Leica V-LUX 4", Diagonal(6.17, 4.55, 4000, 3000)},
    {"Leica D-LUX (Typ 109)", Diagonal(17.3, 13, 4608, 3456)},
    {"Leica C (Typ 112)", Diagonal(7.44, 5.58, 4000, 3000)},
    {"Leica V-LUX (Typ 114)", Diagonal(13.2, 8.8, 5472, 3648)},
    {"LEICA T (Typ 701)|LEICA TL", Diagonal(23.6, 15.7, 4928, 3264)},
    {"LEICA TL2", Diagonal(23.6, 15.7, 6016, 4014)},

    {"M9 monochrom|M monochrom", Diagonal(36, 24, 5216, 3472)},
    {"GR", Diagonal(23.7, 15.7, 4928, 3264)},

    {"Panasonic DMC-GH5", Diagonal(17.3, 13, 5184, 3888)},
    {"Panasonic DC-FZ1000M2", Diagonal(13.2, 8.8, 5472, 3648)},

    {"PENTAX K-01|PENTAX K-30|PENTAX K-50|PENTAX K-500", Diagonal(23.7, 15.7, 4928, 3264)},
    {"PENTAX Q10", Diagonal(6.17, 4.55, 4000, 3000)},
    {"PENTAX Q-S1|PENTAX Q7|PENTAX MX-1", Diagonal(7.44, 5.58, 4000, 3000)},

    {"PHANTOM VISION FC200", Diagonal(6.17, 4.55, 4384, 3288)},

    {"Ricoh GR DIGITAL 4", Diagonal(7.44, 5.58, 3648, 2736)},
    {"RICOH RICOH LENS A16 24-85mm F3.5-5.5", Diagonal(23.6, 15.7, 4928, 3264)},
};

zv_pixel_pitch PitchOf(const SensorPitch& sensor, int32_t width) {
  zv_pixel_pitch pitch = {sensor.fMicrometers, sensor.fReplaces};
  for (const ReducedFormat& format : sensor.fReduced) {
    // The formats run from the larger to the smaller and a later match overwrites an earlier one,
    // so the narrowest that still holds the width wins. For the EOS 1500D a width of 4536 passes
    // only the limit of 5000, while 3000 passes both and takes the second pitch. A pitch of 0
    // marks an entry that a row leaves unfilled.
    if (format.fPitch > 0 && width <= format.fWidest) pitch.fMicrometers = format.fPitch;
  }
  return pitch;
}

bool IsListed(const dng_string& model, std::string_view models) {
  for (size_t start = 0; start < models.size();) {
    // After the last bar find gives npos, which min cuts to the end of the list, so the last name
    // is compared too.
    const size_t end = std::min(models.find('|', start), models.size());
    if (model.Matches(models.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

zv_pixel_pitch SensorPixelPitch(const dng_string& model, dng_point originalSize) {
  const zv_camera_body* body = FindCameraBodyOfModel(model.Str());
  if (body && body->fPitch.fSensorWidth > 0) {
    // The columns count as no fewer than fFewestColumns, so a narrower picture does not raise the
    // pitch further. fReplaces stays false here, so a valid resolution in the file is kept.
    return {body->fPitch.fSensorWidth / std::max(originalSize.h, body->fPitch.fFewestColumns)};
  }
  if (body && body->fPitch.fMicrometers > 0) return PitchOf(body->fPitch, originalSize.h);

  const auto row = std::ranges::find_if(kRows, [&](const Row& r) { return IsListed(model, r.fModels); });
  if (row == std::end(kRows)) return {};
  return PitchOf({row->fPitch, row->fTags == kReplace, row->fReduced}, originalSize.h);
}

void zv_negative::ApplySensorPixelPitch() {
  dng_exif* exif = GetExif();
  if (!exif) return;
  const zv_pixel_pitch pitch = SensorPixelPitch(fModelName, OriginalFinalSize());
  if (pitch.fMicrometers <= 0 || (!pitch.fReplaces && exif->fFocalPlaneXResolution.IsValid())) return;

  // A centimetre has 10000 micrometres: a pitch of 5 gives 2000 pixels per centimetre.
  const dng_urational perCentimeter = dng_urational::FromReal64(10000 / pitch.fMicrometers);
  exif->fFocalPlaneXResolution = exif->fFocalPlaneYResolution = perCentimeter;
  // The unit goes with the two numbers, since the file may have given its own in another.
  exif->fFocalPlaneResolutionUnit = kResolutionUnitCentimeter;
}
