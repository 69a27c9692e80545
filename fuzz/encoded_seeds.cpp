// Writes small starting inputs for the decoders' fuzz targets, made by the tests' encoders: frames of a few thousand
// samples in each coding that a target decodes, where a camera's own file costs a whole frame every run, TIFF
// pictures of the compressions and predictors that the sample pictures lack, and lens profiles, Pentax files and
// Samsung codings, of which they hold none.
//
//     encoded_seeds OUT
//
// OUT/<subject>/ gets one file per input, beside what fuzz/seeds.py gathers from the pictures.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/geometry/lens_profiles.h"
#include "foundation/host/host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/memory_stream.h"
#include "metadata/records/tag_codes.h"
#include "metadata/records/tag_values.h"
#include "negative/codecs/byte_compression.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/codecs/predictor.h"
#include "negative/tiff/ifd.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/nikon_bodies.h"
#include "raw/camera_data/pentax_bodies.h"
#include "raw/nikon/curves.h"
#include "raw/nikon/geometry.h"
#include "support/canon_encoders.h"
#include "support/canon_files.h"
#include "support/files.h"
#include "support/jpeg_tiffs.h"
#include "support/nef_files.h"
#include "support/pef_files.h"
#include "support/pixel_shift_dng.h"
#include "support/srw_files.h"
#include "support/tiff_builder.h"

namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::NefKind;

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 30;
constexpr uint32_t kSplitRow = kHeight / 2;

/// The byte of the Nikon target's header that asks for the codes in pieces of 64 bytes on four threads.
constexpr uint8_t kInPieces = 8;

class Seeds {
 public:
  explicit Seeds(fs::path folder) : fFolder(std::move(folder)) {}

  void Add(const std::string& subject, const std::string& name, const Bytes& bytes) {
    fs::create_directories(fFolder / subject);
    test::WriteFile(fFolder / subject / name, bytes);
    ++fCount;
  }

  int Count() const { return fCount; }

 private:
  fs::path fFolder;
  int fCount = 0;
};

/// 257 points that leave the samples as they are.
std::vector<uint16_t> StraightPoints(uint32_t bits) {
  std::vector<uint16_t> points(kNikonCurvePoints);
  for (uint32_t k = 0; k < kNikonCurvePoints; ++k) points[k] = static_cast<uint16_t>(k << (bits - 8));
  return points;
}

uint16_t Maximum(uint32_t bits) { return static_cast<uint16_t>((1u << bits) - 1); }

/// The Huffman decoder alone: its eight header bytes, the four predictors, then the codes.
void AddNikonCodes(Seeds& seeds) {
  struct Coding {
    const char* fName;
    test::NikonCoding fCoding;
  };
  const Coding codings[] = {
      {"lossy-12", {.fTable = 0}},
      {"lossy-12-split", {.fTable = 0, .fSplitRow = kSplitRow}},
      {"lossless-12", {.fTable = 2}},
      {"lossy-14", {.fTable = 3, .fBits = 14}},
      {"lossy-14-split", {.fTable = 3, .fSplitRow = kSplitRow, .fBits = 14}},
      {"lossless-14", {.fTable = 5, .fBits = 14}},
  };
  for (const Coding& c : codings) {
    const test::Mosaic scene = test::SceneMosaic(kWidth, kHeight, Maximum(c.fCoding.fBits));
    const Bytes codes = test::EncodeNikonHuffman(scene, c.fCoding).fBytes;
    for (const uint8_t pieces : {uint8_t{0}, kInPieces}) {
      // An odd byte for the decoder alone; then width and height less one, table, split row (a multiple of 4 for
      // none), 12 bits for an even byte and 14 for 1, the last row of the crop, big-endian predictors for an even
      // byte, the pieces.
      Bytes input = {1,
                     kWidth - 1,
                     kHeight - 1,
                     static_cast<uint8_t>(c.fCoding.fTable),
                     static_cast<uint8_t>(c.fCoding.fSplitRow),
                     static_cast<uint8_t>(c.fCoding.fBits == 12 ? 0 : 1),
                     kHeight - 1,
                     0,
                     pieces};
      for (const uint16_t predictor : c.fCoding.fPredictors)
        input.insert(input.end(), {uint8_t(predictor >> 8), uint8_t(predictor)});
      input.insert(input.end(), codes.begin(), codes.end());
      seeds.Add("nikon", std::string(c.fName) + (pieces != 0 ? "-in-pieces" : ""), input);
    }
  }
}

/// Whole files, with the body and the values that the target would otherwise take from the maker note in its header.
/// Their raw data are a few rows: of the D4S's narrowest sizes, whose crop at such a height is the picture less a
/// border (the narrowest width of a full-size file, and the narrowest of a small raw), and of sizes at which a body
/// takes the whole raw data as its picture, whatever their height: the D500's 14-bit lossy codes below its bands, the
/// D810A's small raw, the D850's packed rows, padded to whole groups of 16 bytes, at an odd width, and each such body's
/// lossless codes.
void AddNikonFiles(Seeds& seeds) {
  constexpr uint32_t kRows = 10;
  constexpr size_t kFileHeaderBytes = 34;
  constexpr uint8_t kLossyKind = 1;
  constexpr uint8_t kLosslessKind = 3;
  struct File {
    std::string fName;
    uint32_t fCode;
    uint32_t fWidth;
    test::NefOptions fOptions;
  };
  const test::Mosaic smallSecond = test::SceneMosaic(1600, kRows, Maximum(12), 3);
  const test::Mosaic d810aSecond = test::SceneMosaic(3680, kRows, Maximum(12), 3);
  const File files[] = {
      {"d4s-lossless-12", camera::kNikonD4S, 2466, {.fKind = NefKind::kLossless, .fCoding = {.fTable = 2}}},
      {"d4s-lossless-14",
       camera::kNikonD4S,
       2466,
       {.fKind = NefKind::kLossless, .fCoding = {.fTable = 5, .fBits = 14}}},
      {"d4s-lossy-12-split",
       camera::kNikonD4S,
       2466,
       {.fKind = NefKind::kLossyPoints,
        .fCoding = {.fTable = 0, .fSplitRow = kRows / 2},
        .fCurve = StraightPoints(12)}},
      {"d4s-lossy-14-split",
       camera::kNikonD4S,
       2466,
       {.fKind = NefKind::kLossyPoints,
        .fCoding = {.fTable = 3, .fSplitRow = kRows / 2, .fBits = 14},
        .fCurve = StraightPoints(14),
        .fBigEndian = false}},
      {"d4s-uncompressed-14", camera::kNikonD4S, 2466, {.fKind = NefKind::kUncompressed, .fCoding = {.fBits = 14}}},
      {"d4s-small-raw",
       camera::kNikonD4S,
       1600,
       {.fKind = NefKind::kPacked12, .fCoding = {.fBits = 12}, .fBigEndian = false, .fSecond = &smallSecond}},
      {"d500-lossy-14",
       camera::kNikonD500,
       3200,
       {.fKind = NefKind::kLossyPoints, .fCoding = {.fTable = 3, .fBits = 14}, .fCurve = StraightPoints(14)}},
      {"d810a-small-raw",
       camera::kNikonD810A,
       3680,
       {.fKind = NefKind::kPacked12, .fCoding = {.fBits = 12}, .fBigEndian = false, .fSecond = &d810aSecond}},
      {"d850-packed-12-padded-odd-width",
       camera::kNikonD850,
       2465,
       {.fKind = NefKind::kPacked12, .fCoding = {.fBits = 12}, .fBigEndian = false, .fPaddedRows = true}},
  };
  std::vector<File> all(std::begin(files), std::end(files));
  // And each body that takes a picture of a few rows at the narrowest width of one of its bands, or at any width below
  // them, coded without loss, so that every such body is read: a mutation seldom reaches the body's byte of an input
  // this long.
  for (const zv_nikon_body& body : NikonBodies()) {
    for (const NikonBand& band : body.fSizes) {
      const uint32_t width = band.fMinWidth != 0 ? std::max(band.fMinWidth, band.fExpectedWidth) : 3200;
      const std::optional<NikonGeometry> geometry = FindNikonGeometry(body.fCode, width, kRows);
      const bool whole = geometry && (geometry->fCrop.fKind == NikonCropKind::kCentredInset ||
                                      geometry->fCrop.fKind == NikonCropKind::kCentreCurrent ||
                                      geometry->fCrop.fKind == NikonCropKind::kUnchanged);
      if (!whole || width < body.fSmallRawsBelowWidth || body.fCoding == NikonCoding::kEarly) continue;
      all.push_back({std::string(body.fModel) + "-" + std::to_string(width) + "-lossless-12",
                     body.fCode,
                     width,
                     {.fKind = NefKind::kLossless, .fCoding = {.fTable = 2}}});
      break;
    }
  }
  for (const File& f : all) {
    const test::Mosaic scene = test::SceneMosaic(f.fWidth, kRows, Maximum(f.fOptions.fCoding.fBits));
    const test::NefFile file = test::MakeNEF(scene, f.fOptions);
    const uint64_t offset = file.fCurveBlockOffset;
    // The curve block's size by the target's choice: none, the lossless block's or the lossy one's.
    const uint8_t blockSize = file.fCurveBlockSize == 0 ? 0 : file.fCurveBlockSize < 100 ? 1 : 2;
    for (const uint8_t pieces : {uint8_t{0}, kInPieces}) {
      if (pieces != 0 && (f.fOptions.fKind != NefKind::kLossless || f.fCode != camera::kNikonD4S)) continue;
      // An even byte for a whole file, then the target's header of 33 bytes: the body's place in the table, the curve
      // block's offset and size, the maker note's byte order, the kind of compression, the pieces, and at the end the
      // gains; the rest, zero, ask for nothing, the previews among them.
      Bytes header(kFileHeaderBytes);
      header[1] = static_cast<uint8_t>(std::ranges::find(NikonBodies(), f.fCode, &zv_nikon_body::fCode) -
                                       NikonBodies().begin());
      header[2] = static_cast<uint8_t>(offset >> 16);
      header[3] = static_cast<uint8_t>(offset >> 8);
      header[4] = static_cast<uint8_t>(offset);
      header[5] = blockSize;
      header[6] = f.fOptions.fBigEndian ? 0 : 1;
      header[10] = f.fOptions.fKind == NefKind::kLossless ? kLosslessKind : kLossyKind;
      header[11] = pieces;
      header[33] = 100;  // Gains of 1 and 2.
      header.insert(header.end(), file.fBytes.begin(), file.fBytes.end());
      seeds.Add("nikon", f.fName + (pieces != 0 ? "-in-pieces" : ""), header);
    }
  }
}

/// The CRW target's coded blocks alone, 64 samples a row, with its knobs after them.
void AddCanonBlocks(Seeds& seeds) {
  constexpr uint32_t kRows = 4;  // The knob of the model, 3, gives 1 + 3 rows.
  const std::vector<uint16_t> samples = test::MosaicSamples(64, kRows, 10);
  for (uint32_t table = 0; table < 3; ++table) {
    Bytes input = test::EncodeCanonCompressed(samples, 64, table);
    const std::array<uint8_t, 16> knobs = {0, kRows - 1, static_cast<uint8_t>(table), 0x1B};
    input.insert(input.end(), knobs.begin(), knobs.end());
    seeds.Add("canon_crw", "blocks-table-" + std::to_string(table), input);
  }
}

/// The CRW target's whole files of the two bodies at the target's places 6 and 7, whose sensors hold an odd number of
/// coded blocks: the 300D's, whose low bits end in part of a run, and the Pro90 IS's, coded without them. A flat
/// picture keeps the Pro90 IS's codes within the inputs that fuzzing takes.
void AddCanonFiles(Seeds& seeds) {
  struct Body {
    const char* fName;
    uint8_t fPlace;
    uint32_t fWidth;
    uint32_t fHeight;
    bool fLowBits;
  };
  for (const Body& b : {Body{"300d-whole", 6, 3152, 2068, true}, Body{"pro90-is-whole", 7, 1944, 1416, false}}) {
    const std::vector<uint16_t> samples(size_t{b.fWidth} * b.fHeight, b.fLowBits ? 1000 : 250);
    Bytes input = test::CanonCompressedRawData(samples, b.fWidth, 0, b.fLowBits);
    // A whole file of the model, its data from the start, at ISO 100.
    const std::array<uint8_t, 16> knobs = {1, b.fPlace, 0, 0, 0, 0, 0, 0, 0, 100};
    input.insert(input.end(), knobs.begin(), knobs.end());
    seeds.Add("canon_crw", b.fName, input);
  }
}

/// Lossless JPEG frames of a few rows, of one, two (as CR2 files interleave their samples) and four components.
void AddLosslessFrames(Seeds& seeds) {
  struct Frame {
    uint32_t fComponents;
    uint32_t fColumns;
    uint32_t fBits;
  };
  constexpr uint32_t kRows = 16;
  for (const Frame f : {Frame{1, 64, 12}, Frame{2, 32, 14}, Frame{4, 16, 15}}) {
    std::vector<uint16_t> samples = test::MosaicSamples(f.fColumns * f.fComponents, kRows, f.fBits);
    const dng_pixel_buffer pixels(dng_rect::OfSize(kRows, f.fColumns), 0, f.fComponents, PixelType::kUint16,
                                  PlanarConfiguration::kInterleaved, samples.data());
    dng_memory_stream out;
    LosslessJPEGEncode(pixels, f.fBits, out);
    out.Flush();
    seeds.Add("lossless_jpeg", std::to_string(f.fComponents) + "-components-" + std::to_string(f.fBits) + "-bits",
              out.AsVector());
  }
}

/// TIFF pictures in strips or tiles of each compression with a predictor, and a DNG whose mosaic is one lossless JPEG
/// tile, for the targets that read a directory's image and for the reader of any file.
void AddTiffImages(Seeds& seeds) {
  struct Picture {
    const char* fName;
    uint32_t fPhotometric;
    uint32_t fSamples;
    uint32_t fBits;
    uint32_t fFormat;
    uint32_t fCompression;
    uint32_t fPredictor;
    uint32_t fTileSide;  ///< 0 for strips of 8 rows.
  };
  constexpr uint32_t kSide = 24;
  const Picture pictures[] = {
      {"rgb-8-deflate-differences", kPhotometricRGB, 3, 8, kSampleFormatUnsigned, kCompressionDeflate,
       kPredictorHorizontal, 0},
      {"grey-16-lzw-differences-tiled", kPhotometricBlackIsZero, 1, 16, kSampleFormatUnsigned, kCompressionLZW,
       kPredictorHorizontal, 16},
      {"grey-float-deflate-float-differences", kPhotometricBlackIsZero, 1, 32, kSampleFormatFloat, kCompressionDeflate,
       kPredictorFloatingPoint, 0},
      {"rgb-float-lzw-float-differences-tiled", kPhotometricRGB, 3, 32, kSampleFormatFloat, kCompressionLZW,
       kPredictorFloatingPoint, 16},
  };
  dng_host host;
  for (const Picture& p : pictures) {
    dng_ifd ifd;
    ifd.fSamplesPerPixel = p.fSamples;
    ifd.fBitsPerSample.fill(p.fBits);
    ifd.fSampleFormat.fill(p.fFormat);
    ifd.fPredictor = p.fPredictor;
    const PixelType type = p.fFormat == kSampleFormatFloat ? PixelType::kFloat
                           : p.fBits == 8                  ? PixelType::kUint8
                                                           : PixelType::kUint16;
    const uint32_t pieceWidth = p.fTileSide ? p.fTileSide : kSide;
    const uint32_t pieceHeight = p.fTileSide ? p.fTileSide : 8;
    test::TiffBuilder builder;
    std::vector<double> offsets, counts;
    for (uint32_t top = 0; top < kSide; top += pieceHeight) {
      for (uint32_t left = 0; left < kSide; left += pieceWidth) {
        // A tile is whole even where it runs past the picture.
        std::vector<uint8_t> samples(size_t{pieceWidth} * pieceHeight * p.fSamples * p.fBits / 8);
        dng_pixel_buffer pixels(dng_rect::OfSize(pieceHeight, pieceWidth), 0, p.fSamples, type,
                                PlanarConfiguration::kInterleaved, samples.data());
        for (uint32_t row = 0; row < pieceHeight; ++row) {
          for (uint32_t col = 0; col < pieceWidth; ++col) {
            for (uint32_t plane = 0; plane < p.fSamples; ++plane) {
              const uint32_t level = ((top + row) * 9 + (left + col) * 5 * (plane + 1)) % 256;
              if (type == PixelType::kFloat) *pixels.Pixel<float>(row, col, plane) = level / 255.0f;
              if (type == PixelType::kUint16) *pixels.Pixel<uint16_t>(row, col, plane) = uint16_t(level * 257);
              if (type == PixelType::kUint8) *pixels.Pixel<uint8_t>(row, col, plane) = uint8_t(level);
            }
          }
        }
        ReusedBlock scratch;
        ApplyPredictor(host, ifd, pixels, scratch);
        std::vector<uint8_t> packed(std::max(MaxLZWSize(samples.size()), MaxDeflatedSize(samples.size())));
        const std::span<uint8_t> used =
            p.fCompression == kCompressionLZW ? CompressLZW(samples, packed) : Deflate(samples, packed, 6);
        offsets.push_back(builder.Add({used.begin(), used.end()}));
        counts.push_back(static_cast<double>(used.size()));
      }
    }
    test::TiffDirectory tags;
    tags.Set(kTagImageWidth, kTypeShort, {kSide})
        .Set(kTagImageLength, kTypeShort, {kSide})
        .Set(kTagBitsPerSample, kTypeShort, std::vector<double>(p.fSamples, p.fBits))
        .Set(kTagSampleFormat, kTypeShort, std::vector<double>(p.fSamples, p.fFormat))
        .Set(kTagSamplesPerPixel, kTypeShort, {1.0 * p.fSamples})
        .Set(kTagPhotometricInterpretation, kTypeShort, {1.0 * p.fPhotometric})
        .Set(kTagCompression, kTypeShort, {1.0 * p.fCompression})
        .Set(kTagPredictor, kTypeShort, {1.0 * p.fPredictor});
    if (p.fTileSide) {
      tags.Set(kTagTileWidth, kTypeShort, {1.0 * p.fTileSide})
          .Set(kTagTileLength, kTypeShort, {1.0 * p.fTileSide})
          .Set(kTagTileOffsets, kTypeLong, offsets)
          .Set(kTagTileByteCounts, kTypeLong, counts);
    } else {
      tags.Set(kTagRowsPerStrip, kTypeShort, {1.0 * pieceHeight})
          .Set(kTagStripOffsets, kTypeLong, offsets)
          .Set(kTagStripByteCounts, kTypeLong, counts);
    }
    const test::Bytes file = builder.Finish(tags);
    for (const char* subject : {"tiff_image", "read_negative"}) seeds.Add(subject, p.fName, file);
  }

  // The mosaic of a DNG as one lossless JPEG tile of two components, as cameras interleave their samples.
  constexpr uint32_t kColumns = 32, kRows = 16, kBits = 14;
  std::vector<uint16_t> samples = test::MosaicSamples(kColumns, kRows, kBits);
  const dng_pixel_buffer pixels(dng_rect::OfSize(kRows, kColumns / 2), 0, 2, PixelType::kUint16,
                                PlanarConfiguration::kInterleaved, samples.data());
  dng_memory_stream frame;
  LosslessJPEGEncode(pixels, kBits, frame);
  frame.Flush();
  test::TiffBuilder builder;
  const double offset = builder.Add(frame.AsVector());
  const test::Bytes file = builder.Finish(test::MinimalDNG(kColumns, kRows)
                                              .Set(kTagCompression, kTypeShort, {kCompressionJPEG})
                                              .Set(kTagWhiteLevel, kTypeShort, {(1 << kBits) - 1.0})
                                              .Remove(kTagStripOffsets)
                                              .Remove(kTagStripByteCounts)
                                              .Set(kTagTileWidth, kTypeShort, {kColumns})
                                              .Set(kTagTileLength, kTypeShort, {kRows})
                                              .Set(kTagTileOffsets, kTypeLong, {offset})
                                              .Set(kTagTileByteCounts, kTypeLong, {1.0 * frame.Length()}));
  for (const char* subject : {"tiff_image", "tiff_directory", "read_negative"}) {
    seeds.Add(subject, "dng-lossless-jpeg-tile", file);
  }
}

/// For the targets that read a directory's image and for the reader of any file, the files whose codings the readers
/// refuse by name before they decode them: TIFF pictures of 12-bit JPEG strips with their tables in each of the places
/// that writers keep them, and DNGs whose mosaic is DCT-coded JPEG, with its tables so, or that gives its height after
/// the first scan.
void AddRefusedJPEGCodings(Seeds& seeds) {
  using test::JPEGTablesIn;
  const std::pair<const char*, JPEGTablesIn> layouts[] = {{"each-strip", JPEGTablesIn::kEachStrip},
                                                          {"tables-tag", JPEGTablesIn::kTablesTag},
                                                          {"quantisers-tag", JPEGTablesIn::kTablesTagQuantisers},
                                                          {"huffman-tag", JPEGTablesIn::kTablesTagHuffman}};
  for (const char* subject : {"tiff_image", "read_negative"}) {
    for (const auto& [name, layout] : layouts) {
      seeds.Add(subject, std::string("tiff-12-bit-jpeg-") + name, test::TwelveBitJPEGTIFF(layout));
      seeds.Add(subject, std::string("dng-dct-jpeg-") + name, test::DCTCodedDNG(layout));
    }
    seeds.Add(subject, "dng-dct-jpeg-whole", test::DCTCodedDNG(std::nullopt));
    seeds.Add(subject, "dng-dct-jpeg-height-after-scan", test::HeightAfterScanDNG());
  }
}

/// A DNG of the four frames of a pixel shift, whose maker note flags the capture, with a transparency mask and an
/// opcode list, for the reader of any file and the target that reads a directory's image.
void AddPixelShiftDNG(Seeds& seeds) {
  const Bytes file = test::PixelShiftDNG(
      {.fOpcodeLists = {std::nullopt, test::ScalingOpcodeList(0.5, 6, 8), std::nullopt}, .fMask = true});
  for (const char* subject : {"tiff_image", "read_negative"}) seeds.Add(subject, "dng-pixel-shift", file);
}

/// Lens profiles as the tests write them: a rectilinear lens at two focal lengths, with every model at one and a
/// measured vignetting curve alone at the other, and a fisheye.
void AddLensProfiles(Seeds& seeds) {
  zv_lens_profile_node full = test::DistortionNode(35, -0.1, 0.02, 0.9);
  full.fDistortion.fTangentialParams[1] = 0.001;
  for (const uint32_t plane : {zv_lens_lateral_ca_profile::kRedGreen, zv_lens_lateral_ca_profile::kBlueGreen}) {
    full.fLateralCA.fPlaneModels[plane].fScaleFactor = 1 + (plane - 1.0) * 0.001;
  }
  full.fVignetting.fParams = dng_vector::Of({-0.3, 0, 0.05});
  zv_lens_profile_node curveOnly = test::DistortionNode(70, 0.05);
  for (const auto& [radius, gain] : {std::pair(0.0, 1.0), {0.5, 0.8}, {1.0, 0.5}}) {
    curveOnly.fVignetting.fPiecewiseGain.Add(radius, gain);
  }
  const auto fisheye = int32_t(LensModelKind::kFisheye);
  const std::pair<const char*, zv_lens_profile> profiles[] = {
      {"rectilinear", test::MakeLensProfile({full, curveOnly})},
      {"fisheye", test::MakeLensProfile({test::DistortionNode(8, 0.02, -0.001, 0.5, fisheye)}, fisheye)},
  };
  for (const auto& [name, profile] : profiles) {
    dng_xmp xmp(DefaultAllocator());
    WriteLensProfile(xmp, profile);
    const auto text = xmp.Serialize();
    seeds.Add("lens_profile", name, {text->Buffer(), text->Buffer() + text->LogicalSize()});
  }
}

/// Whole PEF files of each kind of data for the Pentax target, which the sample pictures lack, one of a pixel-shift
/// capture, one whose maker note has no crop entry, as the older bodies' have none, and one read with the crop entry
/// that its maker note holds. The target's header gives the maker note's values: zero codes for the built-in table,
/// the first camera, the *ist D, and a crop inside the frame.
void AddPentaxFiles(Seeds& seeds) {
  constexpr uint32_t kFileWidth = 70;
  constexpr uint32_t kFileHeight = 44;
  constexpr size_t kFileHeaderBytes = 42;
  constexpr size_t kCropByte = 35;
  constexpr size_t kPixelShiftByte = 39;
  constexpr size_t kCropEntryByte = 41;
  constexpr size_t kBodyByte = 34;
  const test::Mosaic mosaic = test::SceneMosaic(kFileWidth, kFileHeight, Maximum(12));
  enum : uint8_t { kHeaderCrop = 0, kNoCrop = 1, kFilesCrop = 3 };
  const auto add = [&](const std::string& name, const test::PefOptions& options, bool pixelShift,
                       uint8_t crop = kHeaderCrop, uint8_t body = 0) {
    // An even byte for a whole file; then the crop's left and top edges, its width and height, a choice of pixel
    // shift (a multiple of 3) that also leaves the previews alone (not a multiple of 5), and where the maker note's
    // crop entry comes from: the header, nowhere, or the file's own entry.
    Bytes input(kFileHeaderBytes);
    input[kCropByte] = 4;
    input[kCropByte + 1] = 2;
    input[kCropByte + 2] = kFileWidth - 9;
    input[kCropByte + 3] = kFileHeight - 5;
    input[kPixelShiftByte] = pixelShift ? 3 : 1;
    input[kCropEntryByte] = crop;
    input[kBodyByte] = body;
    const Bytes file = test::MakePEF(options);
    input.insert(input.end(), file.begin(), file.end());
    seeds.Add("pentax", name, input);
  };
  const std::pair<const char*, test::PefData> kinds[] = {
      {"huffman", test::PefData::kHuffman},
      {"uncompressed", test::PefData::kUncompressed},
      {"packbits", test::PefData::kPackBits},
  };
  for (const auto& [name, data] : kinds) {
    test::PefOptions options;
    options.fData = data;
    options.fFrames = {mosaic};
    add(std::string("pef-") + name, options, false);
  }
  test::PefOptions huffman;
  huffman.fFrames = {mosaic};
  add("pef-huffman-no-crop", huffman, false, kNoCrop);
  add("pef-huffman-crop-of-the-file", huffman, false, kFilesCrop);
  // And the Huffman codes of a few rows of each other body whose active area takes any height, as wide as the area
  // needs, with no crop entry, so that the picture is the active area: a mutation seldom reaches the body's byte.
  const std::span<const zv_pentax_body> bodies = PentaxBodies();
  for (size_t i = 1; i < bodies.size(); ++i) {
    const PentaxArea& area = bodies[i].fActive[0];
    if (area.fBottom != 0) continue;
    const uint32_t width = std::max({kFileWidth, area.fWidth, uint32_t(area.fRight)});
    test::PefOptions own;
    own.fFrames = {test::SceneMosaic(width, width > kFileWidth ? 8 : kFileHeight, Maximum(12))};
    std::string name = "pef-" + std::string(bodies[i].fModel) + "-huffman";
    std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '-'; }, '_');
    add(name, own, false, kNoCrop, uint8_t(i));
  }
  test::PefOptions shift;
  shift.fFrames.assign(4, mosaic);
  add("pef-pixel-shift", shift, true);
}

/// The Samsung target's decoders alone on a few rows of each coding whose data need no offsets of their rows: packed
/// 12-bit samples, the NX-F1's coding and the motion coding of 12 and 14 bits, with short vectors and with magnitudes.
void AddSamsungCodes(Seeds& seeds) {
  constexpr uint8_t kRows = 16;
  constexpr uint8_t kColumns = 64;
  enum : uint8_t { kPacked12 = 0, kNXF1 = 1, kMotion = 3 };
  const test::Mosaic mosaic = test::SceneMosaic(kColumns, kRows, Maximum(12));
  const test::MotionCoding shortVectors{.fOptions = 2};
  const test::MotionCoding magnitudes{.fMagnitudes = true};
  const std::tuple<const char*, uint8_t, Bytes> codings[] = {
      {"packed-12", kPacked12, test::EncodeSamsungPacked12(mosaic)},
      {"nx-f1", kNXF1, test::EncodeSamsungNXF1(mosaic)},
      {"motion-12", kMotion, test::EncodeSamsungMotion(mosaic, 12)},
      {"motion-14-short-vectors", kMotion, test::EncodeSamsungMotion(mosaic, 14, shortVectors)},
      {"motion-12-magnitudes", kMotion, test::EncodeSamsungMotion(mosaic, 12, magnitudes)},
  };
  for (const auto& [name, kind, codes] : codings) {
    // An odd byte for the decoders alone; then the width less one in nine bits, the height less one, the coding.
    Bytes input = {1, kColumns - 1, 0, kRows - 1, kind};
    input.insert(input.end(), codes.begin(), codes.end());
    seeds.Add("samsung", name, input);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: encoded_seeds OUT\n";
    return 2;
  }
  Seeds seeds{fs::path(argv[1])};
  AddNikonCodes(seeds);
  AddNikonFiles(seeds);
  AddCanonBlocks(seeds);
  AddCanonFiles(seeds);
  AddLosslessFrames(seeds);
  AddTiffImages(seeds);
  AddRefusedJPEGCodings(seeds);
  AddPixelShiftDNG(seeds);
  AddLensProfiles(seeds);
  AddPentaxFiles(seeds);
  AddSamsungCodes(seeds);
  std::cout << seeds.Count() << " inputs\n";
  return 0;
}
