// Leaf's bodies, one row each, by camera code.

#include "raw/camera_data/leaf_bodies.h"

#include <algorithm>
#include <utility>

#include "metadata/records/tag_values.h"
#include "raw/camera_data/camera_codes.h"

namespace {

using namespace camera;

// The colours, of which the tables lack the measurements.

const CameraColour kAdjusted = {Adjusted()};
// Shared by the Aptus 65 and 75, their S forms, and the AFi 65S and 75S, all of 7.2 micrometres,
// so a change here reaches all six.
const CameraColour kTvq34 = {Adjusted("Tvq 3.4")};
// `Derived` where the two above are `Adjusted`, so more than the profile's name sets it apart.
// Like the other shared values, it has to stay above `kBodies`: objects of one source file that
// are initialised at run time are initialised from top to bottom.
const CameraColour kTvq46 = {Derived("Tvq 4.6")};
/// Its second matrix is for D55.
const CameraColour kAptusII12Colour = {
    ColourRecipe{.fShape = ColourShape::kForward, .fName = "Matrix", .fLight2 = kLightD55}};

// The sensors' pixel pitches.

const SensorPitch kPitch11_4 = {.fMicrometers = 11.428571428571429};
// Not every row gives a pitch: the Cantare, the Valeo 11 and the Aptus 54S leave it out, although
// the AFi 54S has this one.
const SensorPitch kPitch9 = {.fMicrometers = 9};
const SensorPitch kPitch7_2 = {.fMicrometers = 7.2};
const SensorPitch kPitch6 = {.fMicrometers = 6};
const SensorPitch kPitch5_2 = {.fMicrometers = 5.2};

/// The row's own type, under the row's name.
constexpr LeafBackType Own(uint32_t type, bool replacesMake = false) {
  // The model stays empty, which stands for the row's name, and the make stays "Leaf". The C-Most
  // can't use this, as its type is called "CMost", so its row builds the type directly.
  return {.fType = type, .fReplacesMake = replacesMake};
}
/// The type of the Mamiya back built on the row's.
constexpr LeafBackType Mamiya(uint32_t type, std::string_view model, bool replacesMake = false) {
  // The model has to be given, since an empty one would put the Leaf row's name beside the make
  // "Mamiya". Type 32 on the row of the Aptus-II 5 thus becomes a Mamiya DM22.
  return {.fType = type, .fModel = model, .fMake = "Mamiya", .fReplacesMake = replacesMake};
}

/// The make of a type replaces even the one that the EXIF record names.
constexpr bool kOverTheRecord = true;

/// One of the later backs, whose white is fixed.
zv_leaf_body Later(uint32_t code, std::string_view model, zv_camera_body body, std::array<LeafBackType, 2> backTypes) {
  // A row that lists one type leaves the second at type 0, which the lookup by type skips. The
  // Aptus-II 12 and 12R don't go through here: without a fixed white, theirs comes from the
  // brightest sample.
  return {.fCode = code, .fModel = model, .fBody = std::move(body), .fBackTypes = backTypes, .fWhite = 15000};
}

// No type may stand in two rows, as the first match wins, and one row has to keep
// `fOfUnknownTypes`, which `FindLeafBackOfType` counts on. `Later` is no constant expression, so
// the table may be filled only at the program's start, and static initialisers elsewhere must not
// read it.
const zv_leaf_body kBodies[] = {
    {.fCode = kLeafCantare,
     .fModel = "Cantare",
     .fBody = {.fStandIn = kLeafCredo50},
     .fBackTypes = {Own(3)},
     .fOfUnknownTypes = true},
    {.fCode = kLeafCMost,
     .fModel = "C-Most",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch11_4},
     .fBackTypes = {LeafBackType{.fType = 4, .fModel = "CMost"}},
     .fISOThirdStopUp = true},
    {.fCode = kLeafValeo6,
     .fModel = "Valeo 6",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch11_4},
     .fBackTypes = {Own(5)},
     .fISOThirdStopUp = true},
    {.fCode = kLeafValeo11,
     .fModel = "Valeo 11",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50},
     .fBackTypes = {Own(6)}},
    {.fCode = kLeafValeo17,
     .fModel = "Valeo 17",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch9},
     .fBackTypes = {Own(9)}},
    {.fCode = kLeafValeo22,
     .fModel = "Valeo 22",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch9},
     .fBackTypes = {Own(7)}},
    {.fCode = kLeafAptus17,
     .fModel = "Aptus 17",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch9},
     .fBackTypes = {Own(11)}},
    {.fCode = kLeafAptus22,
     .fModel = "Aptus 22",
     .fBody = {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch9},
     .fBackTypes = {Own(12)}},
    Later(kLeafAptus54S, "Aptus 54S", {.fColour = kAdjusted, .fStandIn = kLeafCredo50}, {Own(15)}),
    Later(kLeafAptus65, "Aptus 65", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(14)}),
    Later(kLeafAptus65S, "Aptus 65S", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(16)}),
    Later(kLeafAptus75, "Aptus 75", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(13)}),
    Later(kLeafAptus75S, "Aptus 75S", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(17)}),
    Later(kLeafAFi54S, "AFi 54S", {.fColour = kAdjusted, .fStandIn = kLeafCredo50, .fPitch = kPitch9}, {Own(18)}),
    Later(kLeafAFi65S, "AFi 65S", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(19)}),
    Later(kLeafAFi75S, "AFi 75S", {.fColour = kTvq34, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(20)}),
    Later(kLeafAFiII6, "AFi-II 6", {.fColour = kTvq46, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(26)}),
    Later(kLeafAFiII7, "AFi-II 7", {.fColour = kTvq46, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2}, {Own(21)}),
    Later(kLeafAptusII5, "Aptus-II 5",
          {.fColour = CameraColour{Derived("Matrix", nullptr, 2009)}, .fStandIn = kLeafCredo50, .fPitch = kPitch9},
          {Own(28), Mamiya(32, "DM22")}),
    Later(kLeafAptusII6, "Aptus-II 6", {.fColour = kTvq46, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2},
          {Own(24), Mamiya(31, "DM28")}),
    Later(kLeafAptusII7, "Aptus-II 7", {.fColour = kTvq46, .fStandIn = kLeafCredo50, .fPitch = kPitch7_2},
          {Own(22), Mamiya(30, "DM33")}),
    Later(kLeafAptusII8, "Aptus-II 8", {.fStandIn = kLeafCredo50, .fPitch = kPitch6},
          {Own(34), Mamiya(35, "DM40", kOverTheRecord)}),
    Later(kLeafAptusII10, "Aptus-II 10", {.fColour = kTvq46, .fStandIn = kLeafCredo50, .fPitch = kPitch6},
          {Mamiya(29, "DM56")}),
    Later(kLeafAptusII10R, "Aptus-II 10R", {.fStandIn = kLeafCredo50, .fPitch = kPitch6}, {Own(33)}),
    {.fCode = kLeafAptusII12,
     .fModel = "Aptus-II 12",
     .fBody = {.fColour = kAptusII12Colour, .fStandIn = kLeafCredo50, .fPitch = kPitch5_2},
     .fBackTypes = {Own(36, kOverTheRecord)}},
    {.fCode = kLeafAptusII12R,
     .fModel = "Aptus-II 12R",
     .fBody = {.fColour = kAptusII12Colour, .fStandIn = kLeafCredo50, .fPitch = kPitch5_2},
     .fBackTypes = {Own(37, kOverTheRecord)}},
};

}  // namespace

// Searches by camera code, which is not the back's type: the type comes from the file and goes to
// `FindLeafBackOfType`. The pointer leads into the static table and is not the caller's to free.
const zv_leaf_body* FindLeafBody(uint32_t code) {
  const auto* body = std::ranges::find(kBodies, code, &zv_leaf_body::fCode);
  // The end of the array means that no row matched, and is turned into null.
  return body == std::end(kBodies) ? nullptr : body;
}

std::span<const zv_leaf_body> LeafBodies() { return kBodies; }

// Type 31 gives the row of the Aptus-II 6 with the names of the Mamiya DM28. Type 8, which no row
// lists, gives the Cantare and a null `fType`, so the body can be used at once but the names need
// a test first.
LeafBackOfType FindLeafBackOfType(uint32_t type) {
  // Both loops go by reference because the result refers to the row and points at the type inside
  // it; copies would be gone on return.
  for (const zv_leaf_body& body : kBodies) {
    for (const LeafBackType& back : body.fBackTypes) {
      // Without the test for 0, a file of type 0 would match the empty second place of the first
      // row and get a type that isn't null. With it, 0 is treated like any other unknown type.
      if (back.fType != 0 && back.fType == type) return {body, &back};
    }
  }
  // The result is dereferenced without a look at the end of the array, so removing the flag from
  // its row without giving it to another would break this. The flagged Cantare also has a type of
  // its own: 3 is found by the loop above, with its names.
  return {*std::ranges::find_if(kBodies, &zv_leaf_body::fOfUnknownTypes), nullptr};
}
