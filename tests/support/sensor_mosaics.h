#pragma once

// Mosaics of whole sensors for the tests of the makes' tables, and the 12-bit blocks that several makes store them in.

#include <cstdint>

#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// A gradient with noise, a hard edge and a dark corner, running into both ends of the range from 0 to `maximum`: as
/// the scene's mosaic makes, but in integers, which a whole sensor's worth of rows needs in the checked builds.
Mosaic SensorMosaic(uint32_t width, uint32_t height, uint32_t maximum);

/// Ten samples in sixteen bytes each row: five pairs of three bytes, the first sample's low bits first, and a spare
/// byte; a row's last group is filled with zeros.
Bytes EncodePacked12Blocks(const Mosaic& mosaic);

}  // namespace test
