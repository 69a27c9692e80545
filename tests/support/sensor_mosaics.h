#pragma once

// Mosaics of whole sensors for the tests of the makes' tables: the samples that every table test codes, the rows of a
// band coded once and repeated down a sensor, the comparison of samples within an area, and the 12-bit blocks that
// several makes store them in.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/core/rect.h"
#include "support/bit_writer.h"
#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// Samples with steps of every size, from 0 to `maximum`, each 2 x 2 cell unlike its neighbours, and much quicker to
/// make than a scene at the sensors' sizes.
Mosaic StepMosaic(uint32_t width, uint32_t height, uint32_t maximum);

/// A band of rows coded once. Where the codes of a row follow from the rows above it too, the band's first `fLead`
/// rows are coded once more after it: below the first band, each row then takes the codes of the band's row after
/// those rows, which follow from the same rows as its own.
struct CodedBand {
  Bytes fCodes;
  std::vector<uint64_t> fRowStarts;  ///< In bits, most significant first in each byte; one more than the rows.
  uint32_t fLead = 0;
};

/// A band whose rows stand alone, of whole bytes each.
CodedBand BandOfRows(Bytes rows, uint32_t count);

/// The codes of `height` rows that repeat the band's rows; the last byte is filled with zeros.
Bytes RepeatBand(const CodedBand& band, uint32_t height);
/// The same codes from the row `first` on, written on: a picture's rows can take their codes from more than one band.
void RepeatBand(const CodedBand& band, uint32_t height, BitWriter& bits, uint32_t first = 0);
/// The samples of the rows that repeat the band's, from the row `first` on.
Mosaic RepeatBand(const Mosaic& band, uint32_t height, uint32_t first = 0);

/// Samples row by row, `fWidth` a row, without a copy of them.
struct SampleRows {
  SampleRows(std::span<const uint16_t> samples, uint32_t width) : fSamples(samples), fWidth(width) {}
  SampleRows(const Mosaic& mosaic) : fSamples(mosaic.fSamples), fWidth(mosaic.fWidth) {}

  std::span<const uint16_t> fSamples;
  uint32_t fWidth = 0;
};

/// Whether the samples of `area` are those of `reference` there, row by row. Rows below the reference's last repeat
/// its rows from the first, so that a band stands for the sensor whose rows repeat it. `samples` are rows whose first
/// sample lies at `origin`; false where either holds less than the area.
bool SameWithin(SampleRows reference, const dng_rect& area, SampleRows samples, const dng_point& origin);

/// Ten samples in sixteen bytes each row: five pairs of three bytes, the first sample's low bits first, and a spare
/// byte; a row's last group is filled with zeros.
Bytes EncodePacked12Blocks(const Mosaic& mosaic);

}  // namespace test
