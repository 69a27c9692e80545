// Hasselblad's sensors, one row each, by the number that the maker note gives.

#include "raw/camera_data/hasselblad_bodies.h"

#include <algorithm>
#include <string>

#include "foundation/text/ascii.h"

namespace {

// Used by the rows of sensors 4 and 6, behind either cover glass, so a change here moves four
// profiles. The rows point at these matrices and don't copy them.
constexpr Matrix3by3Values k16 = {0.8519, -0.326, -0.028, -0.5081, 1.3459, 0.1738, -0.1449, 0.296, 0.7809};
constexpr Matrix3by3Values k31Coated = {0.6016, -0.181, 0.0011, -0.4192, 1.2343, 0.2061, -0.1631, 0.3181, 0.7036};
// The coated and uncoated matrices of a sensor are told apart by the row's field alone; swapping
// the two pointers would still compile.
constexpr Matrix3by3Values k31Uncoated = {0.5458, -0.1448, 0.0145, -0.4479, 1.2338, 0.2401, -0.1659, 0.3086, 0.671};
constexpr Matrix3by3Values k39Coated = {0.5427, -0.1147, 0.0173, -0.3834, 1.2073, 0.1969, -0.1444, 0.332, 0.5621};
constexpr Matrix3by3Values k39Uncoated = {0.3894, -0.011, 0.0287, -0.4672, 1.261, 0.2295, -0.2092, 0.41, 0.6196};
constexpr Matrix3by3Values k60Coated = {0.9662, -0.0684, -0.0279, -0.4903, 1.2293, 0.295, -0.0344, 0.1669, 0.6024};
constexpr Matrix3by3Values k40Coated = {0.6159, -0.1402, -0.0177, -0.5439, 1.2762, 0.3007, -0.0955, 0.22, 0.7104};

// `fSensor` must be unique, as the lookup stops at the first match. The suffix is no key: sensors
// 11 and 15 share "-50", and 12 and 14 share "-60". The names must differ too, since the model
// lookup goes by them, hence "Hasselblad 60-14". A field left out keeps its default from the
// struct, such as a null matrix or a seam column of 0.
const zv_hasselblad_sensor kSensors[] = {
    {.fSensor = 4,
     .fSuffix = "-16",
     .fName = "Hasselblad 16",
     .fBody = {.fGreenSplit = SplitRatio(1.3)},
     .fPitch = 9.0,
     .fCoatedMatrix = &k16,
     .fUncoatedMatrix = &k16},
    {.fSensor = 6,
     .fSuffix = "-22",
     .fName = "Hasselblad 22",
     .fBody = {.fGreenSplit = SplitRatio(1.07)},
     .fPitch = 9.0,
     .fCoatedMatrix = &k16,
     .fUncoatedMatrix = &k16},
    {.fSensor = 7, .fSuffix = "-10", .fName = "Hasselblad 10", .fPitch = 6.8},
    {.fSensor = 8,
     .fSuffix = "-31",
     .fName = "Hasselblad 31",
     .fPitch = 6.8,
     .fCoatedMatrix = &k31Coated,
     .fUncoatedMatrix = &k31Uncoated,
     .fSeamColumn = 3271,
     .fDarkColumn = 6626},
    {.fSensor = 9,
     .fSuffix = "-39",
     .fName = "Hasselblad 39",
     .fBody = {.fGreenSplit = SplitRatio(1.01)},
     .fPitch = 6.8,
     .fCoatedMatrix = &k39Coated,
     .fUncoatedMatrix = &k39Uncoated,
     .fSeamColumn = 3631,
     .fDarkColumn = 7346},
    {.fSensor = 11,
     .fSuffix = "-50",
     .fName = "Hasselblad 50",
     .fPitch = 6.0,
     .fCoatedMatrix = &kHasselbladDefaultMatrix,
     .fTiles = HasselbladTiles{.fColumn = 4092, .fMaxLevel = 0.03125}},
    {.fSensor = 12,
     .fSuffix = "-60",
     .fName = "Hasselblad 60",
     .fPitch = 6.0,
     .fCoatedMatrix = &k60Coated,
     .fSensorCrop = dng_rect(8, 40, 6724, 9004),
     .fGainSetsExposure = true,
     .fTiles = HasselbladTiles{.fColumn = 4482, .fRow = 3358, .fMaxLevel = 0.125}},
    {.fSensor = 13,
     .fSuffix = "-40",
     .fName = "Hasselblad 40",
     .fBody = {.fGreenSplit = SplitRatio(1.03)},
     .fPitch = 6.0,
     .fCoatedMatrix = &k40Coated},
    {.fSensor = 14, .fSuffix = "-60", .fName = "Hasselblad 60-14", .fPitch = 6.0},
    {.fSensor = 15, .fSuffix = "-50", .fName = "Hasselblad 50-15", .fPitch = 5.3, .fGainSetsExposure = true},
    {.fSensor = 17, .fSuffix = "-100", .fName = "Hasselblad 100-17", .fPitch = 4.6},
};

/// Told by the EXIF model alone.
constexpr std::string_view kFullRangeWhiteModels[] = {"Hasselblad X1D"};

}  // namespace

// Compares the numbers one by one, so the rows need no order. 11 gives "Hasselblad 50"; 10 falls
// between two rows and gives null. The pointer leads into the static table: the caller doesn't own
// it, and it can be kept.
const zv_hasselblad_sensor* FindHasselbladSensor(uint32_t sensor) {
  const auto* row = std::ranges::find(kSensors, sensor, &zv_hasselblad_sensor::fSensor);
  // The search reports a miss as the end of the array, which must not be dereferenced, so it is
  // turned into null.
  return row == std::end(kSensors) ? nullptr : row;
}

// Builds both full names of each row and compares the whole of `model` with them. "Hasselblad
// 50-15-Coated" therefore finds sensor 15 and not sensor 11, although "Hasselblad 50" begins both
// names. A bare "Hasselblad 39" finds nothing.
const zv_hasselblad_sensor* FindHasselbladSensorOfModel(std::string_view model) {
  const auto* row = std::ranges::find_if(kSensors, [&](const zv_hasselblad_sensor& sensor) {
    // The name is a view, which `+` does not join to a literal, so it is copied into a string
    // first.
    const std::string name(sensor.fName);
    return MatchesCString(model, name + "-Coated") || MatchesCString(model, name + "-Uncoated");
  });
  return row == std::end(kSensors) ? nullptr : row;
}

// An exact comparison, case included, unlike the lookup by model above: "hasselblad x1d", or the
// listed name with anything after it, gives false.
bool HasFullRangeWhite(std::string_view exifModel) {
  return std::ranges::find(kFullRangeWhiteModels, exifModel) != std::end(kFullRangeWhiteModels);
}

// A view of the whole table in its own order; a new row shows up here without further change.
std::span<const zv_hasselblad_sensor> HasselbladSensors() { return kSensors; }
