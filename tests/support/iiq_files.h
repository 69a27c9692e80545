#pragma once

// Phase One IIQ files for tests, written by an encoder of our own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// One entry of a sensor-calibration block: its tag and its data.
struct IiqCalibrationEntry {
  uint32_t fTag;
  Bytes fData;
};

struct IiqOptions {
  std::string fMake = "Phase One";
  std::string fModel = "IQ140";
  uint32_t fRawFormat = 3;  ///< 0, 2 or the compressed 3, 5, 8.
  uint32_t fISO = 100;
  bool fBinned = false;
  std::array<uint16_t, 2> fKey = {0x1234, 0xABCD};  ///< Of format 2.
  /// Further values of the block's directory, as 32-bit numbers.
  std::map<uint32_t, uint32_t> fValues;
  std::vector<IiqCalibrationEntry> fCalibration;
  /// Of the compressed formats, where more than the mosaic's: row r is the mosaic's row r mod its height, by the
  /// strip offset of that row, which keeps a file of a back's full size small.
  uint32_t fRows = 0;
};

/// The bytes of the compressed formats: each row on its own, in groups of eight with the shortest lengths that hold
/// them. `offsets` receives each row's offset from the start.
Bytes EncodePhaseOneRows(const Mosaic& mosaic, std::vector<uint32_t>& offsets);

/// An IIQ file: a TIFF header, the maker block after it with its directory, the raw data, the strip offsets and the
/// calibration block, and a first directory that names the back.
Bytes MakeIIQ(const Mosaic& mosaic, const IiqOptions& options);

}  // namespace test
