#pragma once

// What the engine knows of each of Leica's own bodies that has a camera code: the part that every make's row holds,
// and the names that its pictures give it. One row per body, keyed by its camera code, in leica_bodies.cpp. The Leica
// bodies that Panasonic makes are rows of panasonic_bodies.cpp; the Leica models without a code are known by name in
// the tables of the subject.

#include <cstdint>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

struct zv_leica_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "M8".
  zv_camera_body fBody;

  /// The other names, separated by bars, under which the body's DNG files name it ("M8 Digital Camera"); they reach
  /// the row as its unique name does, with case folded.
  std::string_view fOtherNames;
};

/// Null for a code that is not the code of one of Leica's own bodies.
const zv_leica_body* FindLeicaBody(uint32_t code);

/// The row that one of `fOtherNames` names, with case folded; null where there is none.
const zv_leica_body* FindLeicaBodyOfOtherName(std::string_view model);

std::span<const zv_leica_body> LeicaBodies();
