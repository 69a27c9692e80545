/*
 * Makes test mosaics, repeats coded or plain bands of rows down a picture, compares samples within
 * an area and packs 12-bit samples. Codes and samples are repeated through the same row mapping,
 * so a band's bytes and its decoded mosaic stay in step when both are stretched to the same
 * height. Bands of whole bytes are copied directly; others go through a bit writer.
 */
#include "support/sensor_mosaics.h"

#include <algorithm>
#include <vector>

#include "support/bit_writer.h"

namespace test {

Mosaic StepMosaic(uint32_t width, uint32_t height, uint32_t maximum) {
  Mosaic m{width, height, std::vector<uint16_t>(size_t{width} * height)};
  const uint32_t range = maximum + 1;
  // A range that is a power of two, such as 4096, can be cut with a mask in place of a slower
  // division.
  const bool wholeBits = (range & maximum) == 0;
  for (uint32_t r = 0; r < height; ++r) {
    uint16_t* line = &m.fSamples[size_t{r} * width];
    const uint32_t base = (r / 2) * 37 + (r & 1) * 500;
    // (r * c) % 61, a column at a time.
    const uint32_t step = r % 61;
    // Product and step both stay below 61, so one subtraction is enough. In row 3, column 21, the
    // product is 63 - 61 = 2 and the cell 537 + 110 + 900 + 10 = 1557.
    uint32_t product = 0;
    for (uint32_t c = 0; c < width; ++c) {
      const uint32_t cell = base + (c / 2) * 11 + (c & 1) * 900 + product * 5;
      line[c] = uint16_t(wholeBits ? cell & maximum : cell % range);
      product += step;
      if (product >= 61) product -= 61;
    }
  }
  return m;
}

namespace {

/// The band's row that a repeating picture's row takes.
uint32_t BandRow(uint32_t row, uint32_t rows, uint32_t lead) {
  // The band has to hold more rows than its lead. With 6 rows and a lead of 2, rows 0 to 5 are
  // taken as they are, row 6 takes row 2, row 9 row 5 and row 10 row 2 again.
  return row < rows ? row : lead + (row - lead) % (rows - lead);
}

}  // namespace

CodedBand BandOfRows(Bytes rows, uint32_t count) {
  CodedBand band{std::move(rows), std::vector<uint64_t>(count + 1), 0};
  // The size is read from the band because `rows` has been moved from. The count must not be 0,
  // and the rows must be equally long.
  const size_t rowBytes = band.fCodes.size() / count;
  for (uint32_t row = 0; row <= count; ++row) band.fRowStarts[row] = uint64_t{row} * rowBytes * 8;
  return band;
}

Bytes RepeatBand(const CodedBand& band, uint32_t height) {
  const auto rows = static_cast<uint32_t>(band.fRowStarts.size() - 1);
  const bool wholeBytes = std::ranges::all_of(band.fRowStarts, [](uint64_t start) { return start % 8 == 0; });
  if (wholeBytes) {
    Bytes codes;
    // Only a guess at the size from the average row; the copies below are exact.
    codes.reserve(size_t(band.fRowStarts.back() / 8 / rows * height));
    for (uint32_t row = 0; row < height; ++row) {
      const uint32_t from = BandRow(row, rows, band.fLead);
      codes.insert(codes.end(), band.fCodes.begin() + int64_t(band.fRowStarts[from] / 8),
                   band.fCodes.begin() + int64_t(band.fRowStarts[from + 1] / 8));
    }
    return codes;
  }
  BitWriter bits;
  RepeatBand(band, height, bits);
  return bits.Finish();
}

// Rows are counted from the picture's top, so starting at `first` takes the same band rows as a
// full run would from there on.
void RepeatBand(const CodedBand& band, uint32_t height, BitWriter& bits, uint32_t first) {
  const auto rows = static_cast<uint32_t>(band.fRowStarts.size() - 1);
  for (uint32_t row = first; row < height; ++row) {
    const uint32_t from = BandRow(row, rows, band.fLead);
    bits.Copy(band.fCodes, band.fRowStarts[from], band.fRowStarts[from + 1]);
  }
}

Mosaic RepeatBand(const Mosaic& band, uint32_t height, uint32_t first) {
  // Without the minimum, a `first` past the height would wrap round to a huge number of rows.
  Mosaic repeated{band.fWidth, height - std::min(first, height), {}};
  repeated.fSamples.reserve(size_t{band.fWidth} * repeated.fHeight);
  for (uint32_t row = first; row < height; ++row) {
    const auto samples = band.fSamples.begin() + int64_t{BandRow(row, band.fHeight, 0)} * band.fWidth;
    repeated.fSamples.insert(repeated.fSamples.end(), samples, samples + band.fWidth);
  }
  return repeated;
}

bool SameWithin(SampleRows reference, const dng_rect& area, SampleRows samples, const dng_point& origin) {
  // An empty area counts as a failure, so that a comparison of nothing cannot pass.
  if (area.IsEmpty() || area.t < origin.v || area.l < origin.h || reference.fWidth == 0 || samples.fWidth == 0) {
    return false;
  }
  const size_t referenceRows = reference.fSamples.size() / reference.fWidth;
  const size_t rows = samples.fSamples.size() / samples.fWidth;
  // The area's bottom is not checked against the reference, whose rows repeat: with 4 of them, row
  // 10 is compared with row 2.
  if (area.l < 0 || uint32_t(area.r) > reference.fWidth || referenceRows == 0) return false;
  if (uint32_t(area.r - origin.h) > samples.fWidth || size_t(area.b - origin.v) > rows) return false;
  const auto width = size_t(area.W());
  for (int32_t row = area.t; row < area.b; ++row) {
    const auto expected = reference.fSamples.subspan((size_t(row) % referenceRows) * reference.fWidth + size_t(area.l));
    const auto found = samples.fSamples.subspan(size_t(row - origin.v) * samples.fWidth + size_t(area.l - origin.h));
    if (!std::equal(expected.begin(), expected.begin() + int64_t(width), found.begin())) return false;
  }
  return true;
}

Bytes EncodePacked12Blocks(const Mosaic& mosaic) {
  constexpr uint32_t kGroupSamples = 10;
  Bytes packed;
  for (uint32_t row = 0; row < mosaic.fHeight; ++row) {
    const uint32_t groups = (mosaic.fWidth + kGroupSamples - 1) / kGroupSamples;
    for (uint32_t column = 0; column < groups * kGroupSamples; column += 2) {
      const auto at = [&](uint32_t c) { return c < mosaic.fWidth ? uint32_t{mosaic.At(row, c)} : 0u; };
      const uint32_t a = at(column);
      const uint32_t b = at(column + 1);
      // Samples 0xABC and 0x123 become the bytes BC, 3A and 12. A sample above 12 bits would spill
      // into its neighbour or lose its top.
      packed.insert(packed.end(), {uint8_t(a), uint8_t(a >> 8 | (b & 15) << 4), uint8_t(b >> 4)});
      if (column % kGroupSamples == kGroupSamples - 2) packed.push_back(0);
    }
  }
  return packed;
}

}  // namespace test
