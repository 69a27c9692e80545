#pragma once

// Whole raw files of Canon's kinds, written from a picture of samples, for tests.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct CR2Picture {
  std::string fModel;  ///< As EXIF names it: "Canon EOS 30D".
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fComponents = 2;       ///< Of the lossless JPEG frame, for each row of the sensor that a row of it holds.
  uint32_t fRowsPerFrameRow = 1;  ///< Some models pack two rows of the sensor into one of the frame.
  /// Of a frame of other proportions that holds the same samples, in the same order; 0 for the sensor's width over the
  /// frame's components.
  uint32_t fFrameWidth = 0;
  uint32_t fBits = 12;
  uint32_t fSlices = 0;  ///< Full slices, and their width; the last slice takes the rest.
  uint32_t fSliceWidth = 0;
  uint32_t fISO = 100;
  std::vector<uint16_t> fSamples;      ///< Row by row.
  std::vector<uint16_t> fSecondFrame;  ///< Of a dual-pixel sensor, in the directory after the raw one; or empty.
};

/// A CR2 file around a lossless JPEG stream: a small first directory with the camera's names and the ISO speed, two
/// empty directories, and the raw directory with the stream and, where given, the slices (count, width, last width).
std::vector<uint8_t> WrapInCR2(const std::vector<uint8_t>& jpeg, const std::string& model, uint32_t iso,
                               const std::vector<double>& slices, const std::vector<uint8_t>& secondJPEG = {});

/// The raw directory's lossless JPEG stream: the samples, in the camera's order of slices, in the picture's frame.
std::vector<uint8_t> EncodeCR2Frame(const CR2Picture& picture, const std::vector<uint16_t>& samples);

/// The header of the picture's frame alone, without codes: enough for a read without pixels.
std::vector<uint8_t> CR2FrameHeader(const CR2Picture& picture);

/// The raw directory's entry of slices: their count, the width of the full ones and of the last; none without.
std::vector<double> CR2SlicesEntry(const CR2Picture& picture);

/// A CR2 file: a small first directory with the camera's names and EXIF, two empty ones, and the raw directory with
/// the samples in slices, as one lossless JPEG stream.
std::vector<uint8_t> WriteCR2(const CR2Picture& picture);

/// Samples of the given depth that look like a mosaic of a scene: smooth areas, edges and noise.
std::vector<uint16_t> MosaicSamples(uint32_t width, uint32_t height, uint32_t bits);

/// Samples of the given depth that tell every place from its neighbours, so that one put in another place shows, and
/// that are quick to make, code and decode, for sensors of tens of millions: a ramp with a little noise.
std::vector<uint16_t> PlaceSamples(uint32_t width, uint32_t height, uint32_t bits);

}  // namespace test

namespace test {

struct CRWPicture {
  std::string fModel;  ///< As the camera names itself: "Canon EOS D30".
  std::string fMake = "Canon";
  uint32_t fRawWidth = 0;
  uint32_t fRawHeight = 0;
  uint32_t fImageWidth = 0;  ///< Of the picture, in a record of the picture's own; none where 0.
  uint32_t fImageHeight = 0;
  uint32_t fTable = 0;            ///< Of the Huffman tables.
  std::vector<uint8_t> fRawData;  ///< As the file stores it, block table included.
  /// More records of 16-bit values beside the sensor's, by tag: the shot's, its colour balance.
  std::vector<std::pair<uint16_t, std::vector<uint16_t>>> fRecords;
};

/// A CIFF file with the raw data, the camera's names, the sensor's size and the decoder table.
std::vector<uint8_t> WriteCRW(const CRWPicture& picture);

/// The raw data of the compressed coding: the low bits (for samples of 12 bits), a table of 514 bytes that readers
/// pass over, and the coded blocks.
std::vector<uint8_t> CanonCompressedRawData(const std::vector<uint16_t>& samples, uint32_t width, uint32_t table,
                                            bool lowBits);

/// The raw data of the earliest PowerShots: ten bytes for each eight samples of 10 bits; the interlaced kind stores
/// the even rows first.
std::vector<uint8_t> CanonPackedRawData(const std::vector<uint16_t>& samples, uint32_t width, bool interlaced);

}  // namespace test

namespace test {

/// Luminance and chroma of a small or medium raw; chroma counts at even columns only.
struct SmallRawPicture {
  std::string fModel;
  uint32_t fWidth = 0;
  uint32_t fHeight = 0;
  uint32_t fSlices = 0;
  uint32_t fSliceWidth = 0;
  uint32_t fInterleave = 0;  ///< Half the group of blocks of the slice width that the camera interleaves; 0 for none.
  uint32_t fISO = 100;
  std::vector<std::array<uint16_t, 3>>
      fYCC;  ///< Row by row; none for a frame of a header alone, for reads without pixels.
};

/// A CR2 file whose raw directory holds a 15-bit lossless JPEG frame of luminance at full and chroma at half width.
std::vector<uint8_t> WriteSmallRawCR2(const SmallRawPicture& picture);

}  // namespace test
