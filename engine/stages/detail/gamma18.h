#pragma once

#include <cstdint>

#include "foundation/image/plane_view.h"

/// In place, between linear samples and the gamma of 1.8 in which sharpening works.
void EncodeGamma18(PlaneView<int16_t> plane, AreaSize size);
void DecodeGamma18(PlaneView<int16_t> plane, AreaSize size);

/// The levels of the encoding, for a kernel that encodes what it makes.
const uint16_t* Gamma18EncodingLevels();
