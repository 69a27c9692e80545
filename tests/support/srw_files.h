#pragma once

// Samsung SRW data and files for tests, written by encoders of our own.

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// 12-bit samples two to three bytes, high bits first; an odd width ends each row with one sample in two bytes.
Bytes EncodeSamsungPacked12(const Mosaic& mosaic);

/// Compression 32772: each sample as the shortest prefix code of its difference from the prediction.
Bytes EncodeSamsungNXF1(const Mosaic& mosaic);

/// The row-offset coding: `offsets` receives each row's offset into the strip. Blocks alternate between the coding
/// from the previous samples and the one from the rows above.
Bytes EncodeSamsungRowOffsets(const Mosaic& mosaic, std::vector<uint32_t>& offsets);

struct MotionCoding {
  uint32_t fFirstVector = 7;  ///< Of the first block of each row from the third on.
  uint32_t fOptions = 0;      ///< 1: no length flags, 2: short motion vectors (3 and 7 only), 4: no magnitudes.
  bool fMagnitudes = false;   ///< Every code of the magnitude in turn, which then quantises the samples.
};

/// The motion coding with 12- or 14-bit samples: every motion vector in turn from the third row on, a magnitude of 0
/// unless `coding` asks for others. `decoded` receives the samples that a decoder makes, which differ from the
/// mosaic's only with magnitudes.
Bytes EncodeSamsungMotion(const Mosaic& mosaic, uint32_t bits, const MotionCoding& coding = {},
                          Mosaic* decoded = nullptr);

struct SrwOptions {
  std::string fModel = "NX300";
  uint32_t fCompression = 32770;
  uint32_t fBits = 12;
  uint32_t fISO = 200;
  std::array<uint32_t, 2> fPixelSize = {5472, 3648};  ///< The EXIF pixel dimensions.
  std::array<uint32_t, 4> fSensorCrop{};              ///< Left, top, right and bottom; the whole raw when all are 0.
  std::array<uint32_t, 4> fBlacks = {0, 0, 0, 0};
  std::vector<uint32_t> fRowOffsets;  ///< For the row-offset coding.
  bool fRangeExpansion = false;
  std::string fLensID = "100";
};

/// An SRW file: a first directory with two sub-directories, the second of which holds the raw data, and the maker
/// note in the EXIF directory.
Bytes MakeSRW(uint32_t width, uint32_t height, const Bytes& data, const SrwOptions& options);

}  // namespace test
