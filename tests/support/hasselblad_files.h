#pragma once

// Hasselblad 3FR files for tests: a thumbnail in the first directory, the 16-bit samples in a sub-directory, and in
// the EXIF maker note the sensor's model, cover glass and calibration block.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct HasselbladPicture {
  std::string fModel = "Hasselblad H3D-39";  ///< The EXIF model.
  std::string fUniqueModel = "Hasselblad H3D";
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  std::vector<uint16_t> fSamples;  ///< Row by row.
  uint32_t fModelCode = 9;
  uint32_t fCoating = 4;
  bool fCalibration = true;
  uint32_t fCalibrationFormat = 4;
  uint32_t fExposureGain = 0;
  uint32_t fWhite = 65535;
  std::optional<double> fBaselineExposure;
  /// Default crop origin and size, rows before columns; none when the size is 0.
  uint32_t fCropTop = 0;
  uint32_t fCropLeft = 0;
  uint32_t fCropHeight = 0;
  uint32_t fCropWidth = 0;
  uint32_t fRawSubFileType = 0;  ///< Of the directory of samples.
  bool fDNG = false;
};

std::vector<uint8_t> WriteHasselblad(const HasselbladPicture& picture);

}  // namespace test
