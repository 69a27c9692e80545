#pragma once

#include <array>
#include <cstdint>
#include <span>

class dng_host;
class dng_image;

/// The parameters of Olympus's compressed coding, in the order of the maker note's tags.
struct OlympusCoding {
  uint32_t fLowBits = 0;        ///< Raw low bits of each sample, and the shift of the stored values.
  uint32_t fThresholdBits = 0;  ///< The predictor's threshold is 2 to this power.
  uint32_t fStart = 0;          ///< The prediction of the first samples.
  uint32_t fExtraBits = 0;      ///< Low bits of each difference: 0, 1, or 2 and more.
  uint32_t fBiasShift = 0;      ///< Of the stored bias; 15 keeps none.
  uint32_t fRunBits = 0;        ///< A magnitude above 2 to this power ends a run.
  uint32_t fRunLength = 0;      ///< From this run length on, the second set of parameters.
  uint32_t fSecondK = 0;
  uint32_t fSecondOffset = 0;
  uint32_t fFirstK = 0;
  uint32_t fFirstOffset = 0;
  uint32_t fLargestK = 0;
  uint32_t fLargestZeros = 0;  ///< Before an escape.
  uint32_t fMarkerBytes = 0;   ///< Of the start marker.

  /// From the fourteen values of the maker note.
  static OlympusCoding From(const std::array<uint16_t, 14>& values);
};

/// Decodes the image's samples from the strip's bytes. Parameters out of their range, a wrong start marker and a
/// sample out of range raise kErrorBadFormat; the end of the strip kErrorEndOfFile.
void DecodeOlympusCompressed(dng_host& host, std::span<const uint8_t> strip, const OlympusCoding& coding,
                             dng_image& image);
