#pragma once

// Panasonic raw files for tests, written by encoders of our own.

#include <array>
#include <cstdint>
#include <string>

#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// Raw format 4: groups of fourteen samples, each coded from the last of its parity by the nearest step that the
/// coding has. `fDecoded` is what a decoder makes of the bytes.
CodedMosaic EncodePanasonicClassic(const Mosaic& mosaic);

/// The same, of `height` rows that repeat the band's rows: each group is sixteen bytes of its own, so the band is
/// coded once, and a sensor's worth of rows in a moment.
CodedMosaic EncodePanasonicClassicRepeating(const Mosaic& band, uint32_t height);

/// Raw format 3: sixteen bytes a group, the first two samples whole and the rest as the nearest step; a decoder
/// takes 15 from each.
CodedMosaic EncodePanasonicBlocks(const Mosaic& mosaic);

/// Raw format 5: ten 12-bit or nine 14-bit samples every sixteen bytes, exactly.
Bytes EncodePanasonicPacked(const Mosaic& mosaic, uint32_t bits);

struct Rw2Options {
  std::string fMake = "Panasonic";
  std::string fModel = "DMC-LX7";
  uint32_t fRawFormat = 4;
  uint32_t fBits = 12;
  uint32_t fCFAPattern = 2;           ///< Green and red on the first row.
  std::array<uint32_t, 4> fBorder{};  ///< Top, left, bottom and right; none when all are 0.
  std::array<uint32_t, 3> fBlacks = {127, 128, 129};
  std::array<uint32_t, 4> fCrop{};  ///< The maker's crop, top, left, bottom and right; none when all are 0.
  uint32_t fISO = 200;
  /// Tag 0x0118, where the raw data start, which the RW2 files carry and the older bodies' .RAW files do not.
  bool fRawDataOffset = true;
  Bytes fPreview;  ///< The camera's JPEG, in tag 0x002E; none when empty.
};

/// An RW2 file: the values in the first directory, the data after it, the raw data offset and the strip pointing
/// at them both.
Bytes MakeRW2(uint32_t width, uint32_t height, const Bytes& data, const Rw2Options& options);

}  // namespace test
