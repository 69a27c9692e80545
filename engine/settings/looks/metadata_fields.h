/*
 * Ties storage keys to members of `zv_style_metadata`, so that code can loop over the fields
 * instead of naming each. There is one table for each value type, because a member pointer fixes
 * the type it leads to.
 */
#pragma once

// The fields of a style's description with the keys under which they are stored, other than its name and its UUID.

#include "settings/looks/look_params.h"

template <class T>
struct zv_metadata_field {
  const char* fKey;
  // Applied to an object, as in `this->*field.fMember`, which gives the member itself to read or
  // change.
  T zv_style_metadata::* fMember;
};

inline constexpr zv_metadata_field<dng_local_string> kLocalizedMetadataFields[] = {
    {"ShortName", &zv_style_metadata::fShortName},
    {"SortName", &zv_style_metadata::fSortName},
    {"Group", &zv_style_metadata::fGroup},
    {"Description", &zv_style_metadata::fDescription},
};

// `Trim` shortens the texts in this table and the one above, so a text field added here gets its
// length limit too.
inline constexpr zv_metadata_field<dng_string> kPlainMetadataFields[] = {
    {"Cluster", &zv_style_metadata::fCluster},
    {"CameraModelRestriction", &zv_style_metadata::fCameraModelRestriction},
    {"Copyright", &zv_style_metadata::fCopyright},
    {"ContactInfo", &zv_style_metadata::fContactInfo},
};

inline constexpr zv_metadata_field<bool> kSupportsMetadataFields[] = {
    {"SupportsAmount", &zv_style_metadata::fSupportsAmount},
    {"SupportsColor", &zv_style_metadata::fSupportsColor},
    {"SupportsMonochrome", &zv_style_metadata::fSupportsMonochrome},
    {"SupportsHighDynamicRange", &zv_style_metadata::fSupportsHighDynamicRange},
    {"SupportsNormalDynamicRange", &zv_style_metadata::fSupportsNormalDynamicRange},
    {"SupportsSceneReferred", &zv_style_metadata::fSupportsSceneReferred},
    {"SupportsOutputReferred", &zv_style_metadata::fSupportsOutputReferred},
};
