#pragma once

// CRX streams and CR3 files for tests, written by an encoder of our own: the reversible 5/3 wavelet, each band coded
// losslessly (the low-pass band from the line above or per column, the others per column), and the boxes around
// them.

#include <array>
#include <cstdint>
#include <vector>

#include "raw/canon/crx/image.h"
#include "support/files.h"

namespace test {

struct CrxLayout {
  uint32_t fWidth = 64;  ///< Of the image; each of four planes is half as wide and high.
  uint32_t fHeight = 48;
  uint32_t fTileWidth = 64;
  uint32_t fTileHeight = 48;
  uint32_t fPlanes = 4;
  uint32_t fLevels = 0;
  uint32_t fBits = 14;
  uint32_t fEncoding = 0;
  uint32_t fCfaLayout = 0;
  bool fPredictFromLineAbove = true;  ///< Of the low-pass band; otherwise it is coded per column too.
  /// Whether the bands of a tile carry the coefficients toward its neighbours, of a transform of the whole plane;
  /// tile sides are then multiples of 16.
  bool fTileColumns = false;
  bool fTileRows = false;
};

struct CrxStream {
  xlase::XlaseHeader fHeader{};
  Bytes fBytes;  ///< The header block, then the tiles.
};

/// Codes the planes' signed samples, each plane row by row at the plane's size.
CrxStream EncodeCrx(const CrxLayout& layout, const std::vector<std::vector<int32_t>>& planes);

/// What a camera records of a picture beside its stream: the EXIF (CMT2), the maker note (CMT3) and the colour data
/// of the maker note in the sample of the timed-metadata track. A zero leaves its record out.
struct CR3Notes {
  uint32_t fISO = 0;
  double fExposureTime = 0;   ///< In seconds, with fISO.
  uint16_t fOrientation = 0;  ///< Of the camera's directory (CMT1).
  /// Of the picture within the sensor: top, left, bottom, right, the last two inclusive.
  std::array<int32_t, 4> fSensorBorder{};
  std::array<int32_t, 2> fAspectCrop{};  ///< Width and height at another aspect ratio, from the border's corner.
  std::array<uint16_t, 4> fAsShot{};     ///< Levels of red, green, green, blue.
  std::array<uint16_t, 4> fBlacks{};     ///< Of the same colours.
  uint16_t fWhite = 0;
};

/// A CR3 file of the camera `model` (a Canon) whose main image is the stream.
Bytes WriteCR3(const CrxStream& stream, const char* model, const CR3Notes& notes = {});

}  // namespace test
