#include <gtest/gtest.h>
#include <tiffio.h>

#include <array>
#include <bit>
#include <tuple>

#include "engine/ingest/pictures.h"
#include "support/raises.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace test {
namespace {

struct TIFFKind {
  uint16_t photometric;
  uint16_t samples;
  uint16_t bits = 8;
  uint16_t compression = COMPRESSION_NONE;
  void (*moreTags)(TIFF*) = nullptr;
};

/// A picture 16 pixels square in which every pixel has these bytes.
Bytes JudgeEncodeTIFF(const TIFFKind& kind, std::span<const uint8_t> pixel) {
  const TemporaryFolder folder;
  const std::string path = folder / "picture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "wl");
  for (const ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) TIFFSetField(tiff, tag, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, kind.photometric);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, kind.bits);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, kind.compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (kind.moreTags) kind.moreTags(tiff);
  Bytes strip;
  for (int i = 0; i < 16 * 16; ++i) strip.insert(strip.end(), pixel.begin(), pixel.end());
  TIFFWriteEncodedStrip(tiff, 0, strip.data(), TIFFStripSize(tiff));
  TIFFClose(tiff);
  return ReadFile(path);
}

void Floats(TIFF* tiff) { TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP); }

template <uint16_t kKind>
void Extra(TIFF* tiff) {
  TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, std::array{kKind}.data());
}

TEST(TIFFReader, KnowsEveryColourModel) {
  const auto palette = [](TIFF* tiff) {
    std::array<uint16_t, 256> red{}, green{}, blue{};
    red[7] = 200 * 257, green[7] = 100 * 257, blue[7] = 50 * 257;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  };
  BytePicture ink(1, 1, 4);
  ink.samples = {0, 255, 127, 55};
  const struct {
    TIFFKind kind;
    Bytes pixel;
    Bytes expected;
  } cases[] = {
      {{PHOTOMETRIC_RGB, 3, 8, COMPRESSION_LZW}, {200, 100, 50}, {200, 100, 50}},
      {{PHOTOMETRIC_RGB, 3, 16, COMPRESSION_LZW}, {200, 200, 100, 100, 50, 50}, {200, 100, 50}},
      {{PHOTOMETRIC_MINISWHITE, 1}, {55}, {200}},
      {{PHOTOMETRIC_MINISBLACK, 1, 12}, {0x88, 0x88, 0x88}, {136}},
      {{PHOTOMETRIC_MINISBLACK, 1, 24}, {0, 0, 136}, {136}},
      {{PHOTOMETRIC_MINISBLACK, 1, 32, COMPRESSION_NONE, Floats}, {0, 0, 0, 0x3F}, {188}},
      {{PHOTOMETRIC_PALETTE, 1, 8, COMPRESSION_PACKBITS, palette}, {7}, {200, 100, 50}},
      {{PHOTOMETRIC_SEPARATED, 4}, ink.samples, JudgePrint(ink).samples},
      // L* 50.2, a* 40 and b* -30.
      {{PHOTOMETRIC_CIELAB, 3}, {128, 40, 226}, {165, 92, 172}},
      {{PHOTOMETRIC_ICCLAB, 3}, {128, 168, 98}, {165, 92, 172}},
      {{PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, Extra<EXTRASAMPLE_UNASSALPHA>}, {255, 105, 5, 51}, {255, 225, 205}},
      {{PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, Extra<EXTRASAMPLE_ASSOCALPHA>}, {51, 21, 1, 51}, {255, 225, 205}},
      {{PHOTOMETRIC_RGB, 4, 8, COMPRESSION_NONE, Extra<EXTRASAMPLE_UNSPECIFIED>}, {200, 100, 50, 0}, {200, 100, 50}},
  };
  for (const auto& [kind, pixel, expected] : cases) {
    const BytePicture picture = ToSRGB(*Open(JudgeEncodeTIFF(kind, pixel)));
    ASSERT_EQ(picture.channels, expected.size());
    for (uint32_t k = 0; k < picture.channels; ++k) {
      EXPECT_NEAR(picture.At(9, 9, k), expected[k], 1) << kind.photometric << " " << kind.samples << " " << kind.bits;
    }
  }
}

TEST(TIFFReader, RefusesWhatItCannotShow) {
  const Bytes pixel = {1, 2, 3};
  EXPECT_RAISES(kErrorUnsupportedBitDepth, Open(JudgeEncodeTIFF({PHOTOMETRIC_MINISBLACK, 1, 4}, pixel)));
  // Samples of 64 bits, which would be misread as two of 32.
  const Bytes wide(8, 0x3F);
  EXPECT_RAISES(kErrorUnsupportedBitDepth, Open(JudgeEncodeTIFF({PHOTOMETRIC_MINISBLACK, 1, 64}, wide)));
  EXPECT_RAISES(kErrorUnsupportedBitDepth,
                Open(JudgeEncodeTIFF({PHOTOMETRIC_MINISBLACK, 1, 64, COMPRESSION_NONE, Floats}, wide)));
  EXPECT_RAISES(kErrorUnsupportedColorMode, Open(JudgeEncodeTIFF({PHOTOMETRIC_ITULAB, 3}, pixel)));
  // A colour mode that TIFF does not name is damage.
  EXPECT_RAISES(kErrorBadFormat, Open(JudgeEncodeTIFF({77, 3}, pixel)));
  EXPECT_RAISES(kErrorUnsupportedRawFormat, Open(JudgeEncodeTIFF({PHOTOMETRIC_CFA, 1}, pixel)));
  EXPECT_RAISES(kErrorBadFormat, Open(JudgeEncodeTIFF({PHOTOMETRIC_RGB, 1}, pixel)));
}

/// The text of the refusal, empty when the file opens.
std::string RefusalOf(const Bytes& file) {
  try {
    Open(file);
  } catch (const dng_exception& error) {
    return error.what();
  }
  return {};
}

TEST(TIFFReader, RefusesSignedSamplesForTheirSampleFormat) {
  const auto signedSamples = [](TIFF* tiff) { TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT); };
  for (const uint16_t bits : {8, 16}) {
    const Bytes file = JudgeEncodeTIFF({PHOTOMETRIC_MINISBLACK, 1, bits, COMPRESSION_NONE, signedSamples}, Bytes{1, 2});
    EXPECT_RAISES(kErrorUnsupportedBitDepth, Open(file)) << bits;
    EXPECT_NE(RefusalOf(file).find("Signed integer samples are not supported"), std::string::npos) << bits;
  }
}

/// A sound BigTIFF, of either byte order, is a kind that the engine does not read.
TEST(TIFFReader, RefusesBigTIFFAsAKindThatItDoesNotRead) {
  for (const char* mode : {"w8l", "w8b"}) {
    const TemporaryFolder folder;
    const std::string path = folder / "picture.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), mode);
    for (const ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) TIFFSetField(tiff, tag, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    Bytes strip(16, 100);
    TIFFWriteEncodedStrip(tiff, 0, strip.data(), TIFFStripSize(tiff));
    TIFFClose(tiff);
    const Bytes file = ReadFile(path);
    EXPECT_RAISES(kErrorUnsupportedCompression, Open(file)) << mode;
    EXPECT_NE(RefusalOf(file).find("BigTIFF files are not supported"), std::string::npos) << mode;
  }
}

/// A thumbnail of a quarter the size first, marked as reduced in resolution, and the picture itself after it, in a
/// sub-directory of the first or in the next directory, as film scanners write them.
Bytes ThumbnailFirst(const BytePicture& picture, bool inSubDirectory) {
  const TemporaryFolder folder;
  const std::string path = folder / "scan.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  const auto write = [tiff](const BytePicture& image, uint32_t kind) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, kind);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, image.height);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  };
  write(MakeScene(picture.width / 2, picture.height / 2), FILETYPE_REDUCEDIMAGE);
  std::array<uint64_t, 1> subDirectories{};
  if (inSubDirectory) TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, subDirectories.data());
  Bytes thumbnail(size_t{picture.width / 2} * (picture.height / 2) * 3, 0x80);
  TIFFWriteEncodedStrip(tiff, 0, thumbnail.data(), TIFFStripSize(tiff));
  TIFFWriteDirectory(tiff);
  write(picture, 0);
  Bytes samples = picture.samples;
  TIFFWriteEncodedStrip(tiff, 0, samples.data(), TIFFStripSize(tiff));
  TIFFWriteDirectory(tiff);
  TIFFClose(tiff);
  return ReadFile(path);
}

TEST(TIFFReader, OpensThePictureBehindAReducedFirstDirectory) {
  const BytePicture scene = MakeScene(24, 16);
  for (const bool inSubDirectory : {true, false}) {
    const BytePicture shown = ToSRGB(*Open(ThumbnailFirst(scene, inSubDirectory)));
    EXPECT_EQ(shown.width, scene.width) << inSubDirectory;
    EXPECT_LE(LargestDifference(shown, scene), 1) << inSubDirectory;
  }
}

/// An uncompressed RGB picture in one strip, whose directory stores these bits per sample and sample formats.
Bytes RGBWithSampleTags(const BytePicture& size, const Bytes& strip, const std::vector<double>& bits,
                        const std::vector<double>& formats = {}) {
  TiffBuilder builder;
  const double offset = builder.Add(strip);
  TiffDirectory tags;
  tags.Set(kTagImageWidth, kTypeShort, {static_cast<double>(size.width)})
      .Set(kTagImageLength, kTypeShort, {static_cast<double>(size.height)})
      .Set(kTagRowsPerStrip, kTypeShort, {static_cast<double>(size.height)})
      .Set(kTagBitsPerSample, kTypeShort, bits)
      .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
      .Set(kTagSamplesPerPixel, kTypeShort, {3})
      .Set(kTagStripOffsets, kTypeLong, {offset})
      .Set(kTagStripByteCounts, kTypeLong, {static_cast<double>(strip.size())});
  if (!formats.empty()) tags.Set(kTagSampleFormat, kTypeShort, formats);
  return builder.Finish(tags);
}

/// libtiff's reading of a picture as 8-bit RGB.
BytePicture JudgeDecodeRGB(const Bytes& file) {
  const TemporaryFolder folder;
  const std::string path = folder / "picture.tif";
  WriteFile(path, file);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> raster(size_t{width} * height);
  const int read = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
  TIFFClose(tiff);
  if (read == 0) return {};
  BytePicture picture(width, height, 3);
  for (size_t i = 0; i < raster.size(); ++i) {
    picture.samples[3 * i] = TIFFGetR(raster[i]);
    picture.samples[3 * i + 1] = TIFFGetG(raster[i]);
    picture.samples[3 * i + 2] = TIFFGetB(raster[i]);
  }
  return picture;
}

TEST(TIFFReader, OneBitDepthOrSampleFormatStandsForEverySample) {
  const BytePicture scene = MakeScene(6, 4);
  const Bytes bytes = RGBWithSampleTags(scene, scene.samples, {8});
  const BytePicture judged = JudgeDecodeRGB(bytes);
  ASSERT_EQ(judged, scene);
  EXPECT_LE(LargestDifference(ToSRGB(*Open(bytes)), judged), 1);

  // Linear floats 0.5, 0.25 and 0.125, which sRGB encodes as 188, 137 and 99.
  Bytes floats;
  for (int i = 0; i < 6 * 4; ++i) {
    for (const float sample : {0.5f, 0.25f, 0.125f}) {
      const auto four = std::bit_cast<std::array<uint8_t, 4>>(sample);
      floats.insert(floats.end(), four.begin(), four.end());
    }
  }
  const BytePicture shown = ToSRGB(*Open(RGBWithSampleTags(scene, floats, {32}, {SAMPLEFORMAT_IEEEFP})));
  EXPECT_EQ(Bytes(shown.samples.begin(), shown.samples.begin() + 3), (Bytes{188, 137, 99}));

  // Two values for three samples say nothing of the third; differing depths are refused as such.
  EXPECT_RAISES(kErrorUnsupportedBitDepth, Open(RGBWithSampleTags(scene, scene.samples, {8, 8})));
  Bytes mixed;
  for (int i = 0; i < 6 * 4; ++i) mixed.insert(mixed.end(), {1, 2, 3, 4});
  EXPECT_RAISES(kErrorUnsupportedBitDepth, Open(RGBWithSampleTags(scene, mixed, {8, 16, 8})));
}

/// Baseline JPEG of photometric RGB, in strips of 16 rows or tiles of 16 x 16 pixels, that share their tables: the
/// samples are coded as they are, with no transform to YCbCr.
Bytes JudgeEncodeJPEGTIFF(const BytePicture& picture, bool inTiles) {
  const TemporaryFolder folder;
  const std::string path = folder / "picture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
  constexpr uint32_t kSide = 16;
  const size_t rowBytes = size_t{picture.width} * 3;
  if (inTiles) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kSide);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kSide);
    Bytes tile(kSide * kSide * 3);
    for (uint32_t y = 0; y < picture.height; y += kSide) {
      for (uint32_t x = 0; x < picture.width; x += kSide) {
        std::ranges::fill(tile, 0);
        for (uint32_t row = 0; row < kSide && y + row < picture.height; ++row) {
          const auto start = picture.samples.begin() + ptrdiff_t((y + row) * rowBytes + x * 3);
          std::copy_n(start, std::min(kSide, picture.width - x) * 3, tile.begin() + ptrdiff_t(row * kSide * 3));
        }
        TIFFWriteTile(tiff, tile.data(), x, y, 0, 0);
      }
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide);
    Bytes samples = picture.samples;
    for (uint32_t row = 0; row < picture.height; ++row) TIFFWriteScanline(tiff, &samples[row * rowBytes], row);
  }
  TIFFClose(tiff);
  return ReadFile(path);
}

/// Numbers the components of every frame and scan 1, 2 and 3, as many writers do, in place of the letters R, G and B
/// that tell a decoder that no colour transform was made.
void NumberJPEGComponents(Bytes& file) {
  constexpr std::array<uint8_t, 2> kFrame = {0xFF, 0xC0}, kScan = {0xFF, 0xDA};
  // From each marker: the offset of the component count, and the step from one component's identifier to the next.
  for (const auto& [marker, count, step] : {std::tuple(kFrame, 9, 3), std::tuple(kScan, 4, 2)}) {
    for (auto at = file.begin(); (at = std::search(at, file.end(), marker.begin(), marker.end())) != file.end(); ++at) {
      for (uint8_t component = 0; component < at[count]; ++component) at[count + 1 + step * component] = component + 1;
    }
  }
}

TEST(TIFFReader, OpensJPEGCompressedRGBAsLibtiffDecodesIt) {
  // Of sizes that leave the last strip and the tiles of the edges partly filled.
  const BytePicture scene = MakeScene(40, 36);
  for (const bool inTiles : {false, true}) {
    for (const bool numbered : {false, true}) {
      SCOPED_TRACE(std::string(inTiles ? "tiles" : "strips") + (numbered ? ", numbered components" : ""));
      Bytes file = JudgeEncodeJPEGTIFF(scene, inTiles);
      if (numbered) NumberJPEGComponents(file);
      const BytePicture judged = JudgeDecodeRGB(file);
      ASSERT_EQ(judged.width, scene.width);
      // The coding's loss, which a transform taken for the samples' own would far exceed.
      ASSERT_GT(PSNR(judged, scene), 30);
      EXPECT_LE(LargestDifference(ToSRGB(*Open(file)), judged), 2);
    }
  }
}

/// ImageMagick's reading of the first page, in sRGB over white.
BytePicture JudgeDecodeTIFF(const std::string& path, const BytePicture& like) {
  const TemporaryFolder folder;
  const std::string out = folder / "samples";
  if (path.find("separated") != path.npos) {
    RunCommand({"convert", path, "-depth", "8", "cmyk:" + out});
    BytePicture inks(like.width, like.height, 4);
    inks.samples = ReadFile(out);
    return JudgePrint(inks);
  }
  RunCommand({"convert", path + "[0]", "-colorspace", "sRGB", "-background", "white", "-alpha", "remove", "-depth", "8",
              (like.channels == 1 ? "gray:" : "rgb:") + out});
  BytePicture picture = like;
  picture.samples = ReadFile(out);
  return picture;
}

TEST(TIFFReader, OpensTheSamplesCorrectlyOrNotAtAll) {
  SKIP_WITHOUT_SAMPLES();
  int opened = 0;
  for (const auto& path : SamplesIn("tiff")) {
    std::unique_ptr<zv_negative> negative;
    if (ErrorCodeOf([&] { negative = Open(ReadFile(path)); }) != kErrorNone) continue;
    // The one sample with a profile, which the judge would not apply.
    if (path.filename() == "flower-rgb-planar-32.tif") continue;
    const BytePicture picture = ToSRGB(*negative);
    // The judge misreads 24 bits, but the set has the same pictures in 8.
    std::string twin = path;
    if (twin.ends_with("-24.tif")) twin.replace(twin.size() - 6, 2, "08");
    EXPECT_GT(PSNR(picture, JudgeDecodeTIFF(twin, picture)), 40) << path;
    ++opened;
  }
  EXPECT_GE(opened, 30);
}

}  // namespace
}  // namespace test
