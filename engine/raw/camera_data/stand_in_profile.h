#pragma once

#include <cstdint>
#include <string_view>

class dng_camera_profile;

/// A model that the camera codes know but whose matrices the tables lack borrows those of the nearest measured model
/// with as many colour planes: of its own make, the one whose camera code is closest, the lower code on a tie; when its
/// make has none of that kind, the closest code of any make. Codes run by make and then by name, so the nearest is
/// mostly a model of the same family. The copy is derived forward matrices where it has none and is named "Matrix",
/// so that it serves only a picture that brings no profile of its own. `main` stays as it is for a model without a
/// code, or when no measured model has that many planes.
void SetStandInProfile(std::string_view model, uint32_t cameraCode, uint32_t planes, dng_camera_profile& main);

/// The camera code whose unique model name is `model`, with case folded, or kNoCameraCode.
uint32_t CameraCodeOfModel(std::string_view model);
