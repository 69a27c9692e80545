/*
 * Joins the makers' body tables into one index from camera code to make and model, and uses it to
 * name a negative before giving it colour profiles. The index is built at the first
 * FindCameraModel call and only read from then on; CodesOfMake and UniqueCameraModelName both go
 * through that lookup, and ApplyCameraModelInfo starts from the unique name. The aspect-ratio
 * functions need no index: one picks the nearest shape in a list, and the other calls it twice to
 * decide whether a negative needs a user crop inside its default crop.
 */
#include "raw/camera_data/camera_models.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "raw/camera_data/built_in_profiles.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/canon_bodies.h"
#include "raw/camera_data/contax_bodies.h"
#include "raw/camera_data/epson_bodies.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/camera_data/kodak_bodies.h"
#include "raw/camera_data/leaf_bodies.h"
#include "raw/camera_data/leica_bodies.h"
#include "raw/camera_data/mamiya_bodies.h"
#include "raw/camera_data/minolta_bodies.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/camera_data/panasonic_bodies.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/camera_data/samsung_bodies.h"
#include "raw/camera_data/sony_bodies.h"

namespace {

/// Every model at the index of its code, as the row of its body in its make's table names it.
class ModelsByCode {
 public:
  // Works in two passes because fByCode holds pointers into fNamedByBodies: the vector must have
  // stopped growing before the first address is taken, or a later push_back could move the rows
  // and leave the pointers dangling. Another make's table therefore has to be added above the last
  // loop.
  ModelsByCode() {
    for (const zv_canon_body& body : CanonBodies()) fNamedByBodies.push_back({body.fCode, "Canon", body.fModel});
    for (const zv_contax_body& body : ContaxBodies()) fNamedByBodies.push_back({body.fCode, "Contax", body.fModel});
    for (const zv_epson_body& body : EpsonBodies()) fNamedByBodies.push_back({body.fCode, "Epson", body.fModel});
    for (const zv_kodak_body& body : KodakBodies()) fNamedByBodies.push_back({body.fCode, body.fMake, body.fModel});
    for (const zv_mamiya_body& body : MamiyaBodies()) fNamedByBodies.push_back({body.fCode, "Mamiya", body.fModel});
    for (const zv_leaf_body& body : LeafBodies()) fNamedByBodies.push_back({body.fCode, "Leaf", body.fModel});
    for (const zv_phase_one_body& body : PhaseOneBodies()) {
      fNamedByBodies.push_back({body.fCode, body.fMake, body.fModel});
    }
    for (const zv_fujifilm_body& body : FujifilmBodies())
      fNamedByBodies.push_back({body.fCode, "Fujifilm", body.fModel});
    for (const zv_leica_body& body : LeicaBodies()) fNamedByBodies.push_back({body.fCode, "Leica", body.fModel});
    for (const zv_minolta_body& body : MinoltaBodies()) fNamedByBodies.push_back({body.fCode, body.fMake, body.fModel});
    for (const zv_nikon_body& body : NikonBodies()) fNamedByBodies.push_back({body.fCode, "Nikon", body.fModel});
    for (const zv_olympus_body& body : OlympusBodies()) fNamedByBodies.push_back({body.fCode, "Olympus", body.fModel});
    for (const zv_panasonic_body& body : PanasonicBodies()) {
      fNamedByBodies.push_back({body.fCode, body.fMake, body.fModel});
    }
    for (const zv_pentax_body& body : PentaxBodies()) fNamedByBodies.push_back({body.fCode, body.fMake, body.fModel});
    for (const zv_samsung_body& body : SamsungBodies()) fNamedByBodies.push_back({body.fCode, "Samsung", body.fModel});
    for (const zv_sony_body& body : SonyBodies()) fNamedByBodies.push_back({body.fCode, "Sony", body.fModel});
    for (const zv_camera_model& model : fNamedByBodies) {
      // A code at or past kCodesEnd would write outside the array, and a second row for one code
      // would silently replace the first, so either stops the building of the index.
      if (model.fCode >= fByCode.size() || fByCode[model.fCode]) ThrowProgramError("A camera code named twice");
      fByCode[model.fCode] = &model;
    }
  }

  const zv_camera_model* Find(uint32_t code) const { return code < fByCode.size() ? fByCode[code] : nullptr; }

 private:
  std::vector<zv_camera_model> fNamedByBodies;
  std::array<const zv_camera_model*, camera::kCodesEnd> fByCode{};
};

}  // namespace

const zv_camera_model* FindCameraModel(uint32_t code) {
  // Built in place at the first call, once even when several threads arrive together, and kept
  // until the program ends, so a caller may hold on to the pointer it gets.
  static const ModelsByCode models;
  return models.Find(code);
}

std::vector<uint32_t> CodesOfMake(std::string_view make) {
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code < camera::kCodesEnd; ++code) {
    const zv_camera_model* model = FindCameraModel(code);
    if (model && model->fMake == make) codes.push_back(code);
  }
  return codes;
}

std::string UniqueCameraModelName(uint32_t code) {
  const zv_camera_model* model = FindCameraModel(code);
  if (!model) return {};
  return std::string(model->fMake) + " " + std::string(model->fModel);
}

void ApplyCameraModelInfo(zv_host&, zv_negative& negative, uint32_t code) {
  if (const std::string name = UniqueCameraModelName(code); !name.empty()) {
    negative.SetModelName(name);
    // The name that the camera gives itself where it is sold under another, such as "Canon EOS REBEL T5i".
    const dng_exif* exif = negative.Metadata().GetExif();
    // kNoCameraCode names no model, so CameraDisplayName falls through to the EXIF make and model.
    // With `code` it would give back `name` itself, and no local name would ever be set.
    const std::string own = exif ? CameraDisplayName(*exif, kNoCameraCode) : std::string();
    const auto sameLetters = [](char a, char b) { return std::tolower(a) == std::tolower(b); };
    if (!own.empty() && !std::ranges::equal(own, name, sameLetters)) negative.SetLocalName(own);
  }
  // A negative of one channel has no colours to convert, so it leaves before the profile count
  // below could reject it.
  if (negative.ColorChannels() == 1) return;
  AddBuiltInCameraProfiles(negative, code);
  // The file may well be sound: what is missing is the engine's knowledge of the camera's colours.
  if (negative.ProfileCount() == 0) ThrowDngError(kErrorUnsupportedRawFormat, "No colour profile for this camera");
}

size_t MatchAspectRatio(uint32_t width, uint32_t height, std::span<const dng_point> sizes) {
  if (sizes.empty()) ThrowProgramError("There is no size to match the aspect ratio of");
  const double ratio = static_cast<double>(width) / std::max<uint32_t>(height, 1);
  size_t best = 0;
  double bestDistance = INFINITY;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const double shape = static_cast<double>(sizes[i].h) / std::max(sizes[i].v, 1);
    // The difference is relative to the wanted ratio: for 3000 x 2000, which is 1.5, a 4:3 size is
    // off by 0.167 / 1.5 = 0.11 and a 16:9 size by 0.278 / 1.5 = 0.19, so 4:3 wins.
    const double distance = std::abs(shape - ratio) / ratio;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void SetDefaultCropForAspectRatio(zv_negative& negative, const dng_rect& area, uint32_t width, uint32_t height,
                                  std::span<const dng_point> sizes) {
  negative.SetDefaultCropOrigin(static_cast<uint32_t>(area.l), static_cast<uint32_t>(area.t));
  negative.SetDefaultCropSize(area.W(), area.H());
  // Both shapes are matched against the same list, so the two indices can be compared. With sizes
  // 6000 x 4000 and 6000 x 3376 and an area of 6000 x 4000, a 1920 x 1080 picture (1.778) matches
  // the second and the area the first, so the user crop becomes 6000 x 3376.
  const size_t own = MatchAspectRatio(area.W(), area.H(), sizes);
  const size_t wanted = MatchAspectRatio(width, height, sizes);
  if (wanted == own) return;
  const dng_point size = sizes[wanted];
  if (size.h > static_cast<int32_t>(area.W()) || size.v > static_cast<int32_t>(area.H())) {
    ThrowProgramError("Bad logic in adjusting aspect ratio.");
  }
  negative.SetCenteredUserCrop(size.h, size.v, area.W(), area.H());
}
