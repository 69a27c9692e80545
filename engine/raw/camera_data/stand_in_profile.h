#pragma once

#include <cstdint>
#include <string_view>

class dng_camera_profile;

/// A model that the camera codes know but whose matrices the tables lack borrows those of the body that its row names
/// (`zv_camera_body::fStandIn`), where that body's measured matrices have as many colour planes. The copy is derived
/// forward matrices where it has none and is named "Matrix", so that it serves only a picture that brings no profile of
/// its own; the lights that the body's own row sets last are set on it too. `main` stays as it is for a model without a
/// code, for a body whose row names none, and where the planes differ.
void SetStandInProfile(std::string_view model, uint32_t cameraCode, uint32_t planes, dng_camera_profile& main);

/// The camera code whose unique model name is `model`, with case folded, or kNoCameraCode.
uint32_t CameraCodeOfModel(std::string_view model);
