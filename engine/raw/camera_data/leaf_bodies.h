#pragma once

// What the Leaf reader knows of each back that it reads: the part that every make's row holds, and Leaf's own fields.
// One row per body, keyed by its camera code, in leaf_bodies.cpp. The Mamiya backs built on Leaf's are the backs that
// they were built on, under another type and name. Leaf's Credo backs write Phase One's files and are rows of
// phase_one_bodies.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "raw/camera_data/camera_body.h"

/// A type of back that the back's private data give, and the make and model that a file of that type takes where its
/// EXIF record names none.
struct LeafBackType {
  uint32_t fType = 0;       ///< 0 for none.
  std::string_view fModel;  ///< Empty for the row's own.
  std::string_view fMake = "Leaf";
  bool fReplacesMake = false;  ///< The make replaces even the one that the record names.
};

struct zv_leaf_body {
  uint32_t fCode = kNoCameraCode;
  std::string_view fModel;  ///< Without the make: "Valeo 22".
  zv_camera_body fBody;

  /// Its own type, and that of the Mamiya back built on it where there is one.
  std::array<LeafBackType, 2> fBackTypes = {};
  bool fOfUnknownTypes = false;    ///< It is taken for a back whose type no row gives; one row is.
  bool fISOThirdStopUp = false;    ///< Its ISO speeds 100 and 200 are 125 and 250.
  std::optional<uint32_t> fWhite;  ///< None: the brightest sample, between 15000 and 16383.
};

/// Null for a code that the Leaf reader does not read.
const zv_leaf_body* FindLeafBody(uint32_t code);

std::span<const zv_leaf_body> LeafBodies();

/// The row of the back whose private data give a type, and the type's names; a type that no row gives is taken for
/// the back of the row that stands for unknown types, without names.
struct LeafBackOfType {
  const zv_leaf_body& fBody;
  const LeafBackType* fType;  ///< Null for a type that no row gives.
};
LeafBackOfType FindLeafBackOfType(uint32_t type);
