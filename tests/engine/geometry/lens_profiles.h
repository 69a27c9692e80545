#pragma once

// Lens profiles that the tests write for themselves.

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "geometry/lens/lens_profile.h"
#include "geometry/lens/lens_profile_file.h"
#include "geometry/lens/lens_profile_manager.h"
#include "metadata/xmp/xmp.h"
#include "settings/lists/data_folders.h"

namespace test {

/// A raw profile for one camera and lens, with the given nodes.
inline zv_lens_profile MakeLensProfile(std::initializer_list<zv_lens_profile_node> nodes,
                                       int32_t kind = int32_t(LensModelKind::kPerspective)) {
  zv_lens_profile_info info;
  info.fMake = "Vendor";
  info.fModel = "Vendor One";
  info.fUniqueCameraModel = "Vendor One";
  info.fCameraPrettyName = "Vendor One";
  info.fLensPrettyName = "Vendor 24-70mm";
  info.fLens.fLensName = "Vendor 24-70mm F2.8";
  info.fLens.fLensID = "42";
  info.fModelKind = kind;
  zv_lens_profile profile;
  profile.SetInfo(info);
  profile.SetFileName("Vendor One (Vendor 24-70mm).lcp");
  for (const zv_lens_profile_node& node : nodes) profile.AddNode(node);
  return profile;
}

/// A node with a radial distortion model whose focal length is given in units of the longer side.
inline zv_lens_profile_node DistortionNode(double focalLength, double k1, double k2 = 0, double modelFocal = 0,
                                           int32_t kind = int32_t(LensModelKind::kPerspective)) {
  zv_lens_profile_node node;
  node.fFocalLength = focalLength;
  node.fApertureValue = 4;
  node.fFocusDistance = 10000;
  node.fDistortion.fModelKind = kind;
  node.fDistortion.fFocalLengthX = node.fDistortion.fFocalLengthY = modelFocal;
  if (kind == int32_t(LensModelKind::kFisheye)) {
    node.fDistortion.fFisheyeParams[0] = k1;
    node.fDistortion.fFisheyeParams[1] = k2;
  } else {
    node.fDistortion.fRadialParams[0] = k1;
    node.fDistortion.fRadialParams[1] = k2;
  }
  return node;
}

/// Puts the profile in the user's lens-profile folder, alone unless `keepOthers`, and has the manager read it.
inline void InstallLensProfile(const zv_lens_profile& profile, const std::string& name, bool keepOthers = false) {
  if (!zv_lens_profile_manager::IsInitialized()) zv_lens_profile_manager::Initialize();
  const auto folder = GetEngineDataFolder(EngineData::kLensProfiles, DataOwner::kUser, IfMissing::kCreate);
  if (!keepOthers) {
    for (const dng_string& file : folder->List().files) std::remove((folder->Path().Str() + file.Str()).c_str());
  }
  dng_xmp xmp(DefaultAllocator());
  WriteLensProfile(xmp, profile);
  const auto text = xmp.Serialize();
  std::ofstream(folder->Path().Str() + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(text->Buffer()), text->LogicalSize());
  zv_lens_profile_manager::Get().Refresh();
}

}  // namespace test
