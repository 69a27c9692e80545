#pragma once

// Olympus raw data for tests, written by encoders of our own.

#include <cstdint>
#include <map>
#include <string>

#include "raw/olympus/compressed.h"
#include "support/files.h"
#include "support/nef_files.h"
#include "support/tiff_builder.h"

namespace test {

/// Codes the samples losslessly with the parameters; raises std::logic_error for a difference that they cannot
/// code.
Bytes EncodeOlympusCompressed(const Mosaic& mosaic, const OlympusCoding& coding);
/// The same, of `height` rows that repeat the band's, of an even count: from the third row on, a row's codes are
/// those of the row a band above, so that the band is coded once and a sensor's worth of rows in a moment.
Bytes EncodeOlympusCompressedRepeating(const Mosaic& band, uint32_t height, const OlympusCoding& coding);

/// The directories of an Olympus maker note, by the tag that names each in the note's first directory.
enum OlympusDirectory : uint16_t {
  kOlympusEquipment = 0x2010,
  kOlympusCameraSettings = 0x2020,
  kOlympusImageProcessing = 0x2040,
};

struct OrfOptions {
  std::string fModel = "E-M1";
  uint32_t fWidth = 4640;  ///< Of the raw data.
  uint32_t fHeight = 3472;
  std::map<uint16_t, TiffDirectory> fDirectories;
  Bytes fData;          ///< The raw data; none leaves them out and gives them a byte count of 16-bit samples.
  uint32_t fBits = 16;  ///< The raw directory's bits per sample.
};

/// An ORF as the cameras since the E-1 write its metadata: the raw directory first, and in the EXIF maker note a
/// directory that names the others; the raw data in one strip.
Bytes MakeORF(const OrfOptions& options);

}  // namespace test
