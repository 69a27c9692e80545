#pragma once

// Hasselblad 3FR files for tests: a thumbnail in the first directory, the 16-bit samples in a sub-directory, and in
// the EXIF maker note the sensor's model, cover glass and calibration block.

#include <array>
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
  uint64_t fFlags = 0;
  bool fCalibration = true;
  uint32_t fCalibrationFormat = 4;
  uint32_t fCalibrationWidth = 0;  ///< The width that the calibration gives; 0 for the image's.
  uint32_t fExposureGain = 0;
  uint32_t fWhite = 65535;
  std::optional<double> fBaselineExposure;
  /// Default crop origin and size, rows before columns; none when the size is 0.
  uint32_t fCropTop = 0;
  uint32_t fCropLeft = 0;
  uint32_t fCropHeight = 0;
  uint32_t fCropWidth = 0;
  /// Calibrations of format 30 on give the gains of the three colours, in 1/1024.
  std::array<uint16_t, 3> fGains = {1024, 1024, 1024};
  /// Columns bad from a row down: column, kind, row.
  std::vector<std::array<uint16_t, 3>> fBadColumns;
  /// The colour shading: kind, horizontal and vertical span, grid columns and rows, then four levels a point; none
  /// when empty.
  std::vector<uint16_t> fShading;
  /// The diffusion table: its rows of signed values as stored, the header of four values that calibrations of format
  /// 30 on put before them, the shift of their unit and the four strengths of the non-linearity. None when empty.
  std::vector<int16_t> fDiffusion;
  std::array<uint32_t, 4> fDiffusionHeader = {0, 0, 16, 10};
  uint32_t fDiffusionShift = 0;
  std::array<int16_t, 4> fDiffusionStrengths{};
  /// The masked strip beside the image: its samples row by row, its size, and the two column bases of the
  /// calibration that place the image's columns in it. None when empty.
  std::vector<uint16_t> fNoiseStrip;
  uint32_t fNoiseStripRows = 0;
  uint32_t fNoiseStripWidth = 0;
  std::array<uint16_t, 2> fNoiseStripColumns{};
  /// The seam correction's values; none when empty.
  std::vector<double> fSeam;
  uint32_t fRawSubFileType = 0;  ///< Of the directory of samples.
  bool fLosslessJPEG = false;    ///< The samples as one lossless JPEG frame, else uncompressed.
  bool fDNG = false;
};

std::vector<uint8_t> WriteHasselblad(const HasselbladPicture& picture);

}  // namespace test
