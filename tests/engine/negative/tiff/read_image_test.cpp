/*
 * Checks that TIFF images are decoded to the right samples, mostly against libtiff. The
 * TiffVariants fixture writes a source image, has tiffcp convert it to many layouts and
 * compressions, and expects each copy to give the samples libtiff reads from the source. Further
 * tests read sample files where these are installed, or tiny grey images built byte by byte with
 * GrayTiff, which show storage orders and damaged data that tiffcp would not produce. The last
 * tests parse the tags and embedded JPEG headers that zv_ifd adds.
 */
#include "negative/tiff/read_image.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../samples.h"
#include "../tiff_files.h"
#include "foundation/streams/memory_stream.h"
#include "negative/codecs/byte_compression.h"
#include "negative/jpeg_image.h"
#include "negative/tiff/engine_ifd.h"
#include "negative/writer/image_writer.h"
#include "support/images.h"
#include "support/raises.h"
#include "support/temporary_folder.h"
#include "support/tiff_builder.h"

namespace {

using test::Bytes;

/// Flat in places and noisy in others, so that the compressors make both runs and literals.
double Patchy(int32_t row, int32_t col, uint32_t plane) {
  // This makes a chequerboard of fields 9 rows high and 23 columns wide: row 0, column 23 gives 0
  // + 1, which is odd and so flat.
  return (row / 9 + col / 23) % 2 ? 0.25 : test::Noise(row, col, plane);
}

class TiffVariants : public testing::Test {
 protected:
  // The 83 rows and 141 columns are no multiples of the tile sizes used below, so the tiles at the
  // right and lower edges are only partly filled.
  static constexpr dng_point kSourceSize{83, 141};

  void WriteSource(PixelType type, const test::SampleFunction& function = Patchy) {
    zv_host host;
    dng_memory_stream stream;
    dng_image_writer().WriteTIFF(host, stream, *test::ImageOf(dng_rect(kSourceSize), 3, type, function), {});
    test::WriteFile(fSource, stream.AsVector());
  }

  Bytes Copy(const std::string& options) {
    std::vector<std::string> command = {"tiffcp"};
    std::istringstream words(options);
    for (std::string word; words >> word;) command.push_back(word);
    command.insert(command.end(), {fSource, fCopy});
    const auto result = test::RunCommand(command);
    EXPECT_EQ(result.status, 0) << result.output;
    return test::ReadFile(fCopy);
  }

  void ExpectSamplesOfLibtiff(PixelType type, std::initializer_list<const char*> variants, bool planar = false) {
    WriteSource(type);
    const Bytes expected = test::SampleBytesByLibtiff(fSource);
    // An empty result means that libtiff could not read the source, and no comparison below would
    // mean anything.
    ASSERT_FALSE(expected.empty());
    // tiffcp changes the planar layout of bytes only, and botches planar tiles of wider samples, so these copies
    // are made from planar strips.
    if (planar) {
      const auto bits = static_cast<uint16_t>(8 * PixelSize(type));
      ASSERT_TRUE(test::WritePlanarByLibtiff(fSource, expected, kSourceSize, 3, bits, type == PixelType::kFloat));
      ASSERT_TRUE(test::SampleBytesByLibtiff(fSource) == expected);
    }
    for (const char* options : variants) {
      const Bytes file = Copy(options);

      EXPECT_TRUE(test::ParsedTiff(file).fInfo.fIFD[0]->CanRead()) << options;
      EXPECT_TRUE(test::SampleBytes(*test::ReadFirstImage(file)) == expected) << options;
    }
  }

  // Must stay ahead of the two paths, because members are initialised in the order of their
  // declaration and both paths are built from the folder.
  test::TemporaryFolder fFolder;
  std::filesystem::path fSource = fFolder.Path() / "source.tif";
  std::filesystem::path fCopy = fFolder.Path() / "copy.tif";
};

// In tiffcp's options, -r gives the rows of a strip, -t with -w and -l the size of tiles, -B
// big-endian output, and -p the planar layout. The number after a colon is the predictor: 2 for
// horizontal differences, 3 for floating point. A strip of 100 rows holds the whole image.
TEST_F(TiffVariants, EightBits) {
  ExpectSamplesOfLibtiff(
      PixelType::kUint8,
      {"-c none -r 2", "-c none -t -w 32 -l 48", "-c lzw -r 100", "-c lzw:2 -B -t -w 16 -l 16", "-c zip:2 -r 7",
       "-c packbits", "-c packbits -p separate", "-c none -p separate -r 50", "-c lzw:2 -p separate -t -w 64 -l 32"});
}

TEST_F(TiffVariants, SixteenBits) {
  ExpectSamplesOfLibtiff(PixelType::kUint16, {"-c none -B", "-c none -B -t -w 48 -l 16", "-c lzw -r 100", "-c lzw:2 -B",
                                              "-c zip -B -r 1", "-c zip:2 -t -w 32 -l 32", "-c packbits -B"});
  // Without -p, tiffcp keeps the separate planes of the source.
  ExpectSamplesOfLibtiff(PixelType::kUint16, {"-c none -B", "-c zip:2 -B -r 20", "-c lzw:2 -r 5", "-c packbits"}, true);
}

TEST_F(TiffVariants, Floats) {
  // libtiff cannot read back its own big-endian copies with the floating-point predictor.
  ExpectSamplesOfLibtiff(PixelType::kFloat, {"-c none -B", "-c lzw -B", "-c lzw:3", "-c zip:3 -t -w 32 -l 32"});
  ExpectSamplesOfLibtiff(PixelType::kFloat, {"-c none", "-c none -B", "-c lzw:3 -r 9", "-c zip:3 -r 20"}, true);
}

TEST_F(TiffVariants, BaselineJPEGWithSharedTables) {
  // JPEG loses detail, so the picture is a smooth one and is judged by its PSNR instead of by
  // equal bytes.
  WriteSource(PixelType::kUint8, test::SmoothScene);
  for (const char* options : {"-c jpeg:95 -r 16", "-c jpeg:95 -t -w 64 -l 32"}) {
    test::ParsedTiff tiff(Copy(options));
    const dng_ifd& ifd = *tiff.fInfo.fIFD[0];
    const auto image = tiff.fHost.Make_dng_image(ifd.Bounds(), 3, PixelType::kUint8);
    dng_jpeg_image kept;
    dng_fingerprint digest;
    ifd.ReadImage(tiff.fHost, tiff.fStream, *image, &kept, &digest);

    EXPECT_GT(test::PSNR(test::Pixels(*image), test::SmoothScene), 36) << options;
    EXPECT_EQ(kept.fTiles.size(), ifd.TilesPerImage());
    // The tiles leave out the tables they share, so the kept tiles could not be decoded without
    // these.
    EXPECT_NE(kept.fJPEGTables, nullptr);
    EXPECT_EQ(kept.FindDigest(tiff.fHost), digest);
    // Calling dng_read_image directly on baseline JPEG counts as a mistake of the caller; such
    // images go through the directory's ReadImage, as above.
    EXPECT_RAISES(kErrorProgram, dng_read_image().Read(tiff.fHost, ifd, tiff.fStream, *image));
  }
}

TEST(ReadImage, EveryDepthOfTheConformanceSetShowsTheSamePicture) {
  SKIP_WITHOUT_SAMPLES();
  for (const std::string layout : {"minisblack", "rgb-contig", "rgb-planar"}) {
    const auto read = [&](int bits) {
      const std::string name = "tiff/depth/flower-" + layout + (bits < 10 ? "-0" : "-") + std::to_string(bits) + ".tif";
      return test::Samples(*test::ReadFirstImage(test::ReadFile(test::Sample(name))));
    };
    const test::Samples reference = read(16);
    for (const int bits : {8, 10, 12, 14, 24, 32}) {
      if (bits == 32 && layout == "rgb-planar") continue;  // Holds floats, despite its name.
      // The 16-bit picture is scaled to each depth's own white: for 8 bits, 65535 becomes 255, and
      // a difference up to about 255 / 200 = 1.3 is allowed.
      const double white = std::exp2(bits) - 1;
      const auto expected = [&](int32_t row, int32_t col, uint32_t plane) {
        return reference(row, col, plane) / 65535 * white;
      };
      EXPECT_LT(read(bits).LargestDifferenceFrom(expected), white / 200) << layout << bits;
    }
  }
}

TEST(ReadImage, LibtiffsOwnFilesGiveItsSamples) {
  SKIP_WITHOUT_SAMPLES();
  int compared = 0;
  for (const auto& path : test::SamplesIn("tiff/libtiff")) {
    SCOPED_TRACE(path);
    const Bytes expected = test::SampleBytesByLibtiff(path);
    test::ParsedTiff tiff(test::ReadFile(path));
    const dng_ifd& ifd = *tiff.fInfo.fIFD[0];
    // JPEG decoders may differ in their last bit.
    if (expected.empty() || !ifd.CanRead() || ifd.IsBaselineJPEG()) continue;
    const auto read = [&] { return test::SampleBytes(*test::ReadDirectoryImage(tiff.fHost, ifd, tiff.fStream)); };
    // The LZW of early writers puts the bits of its codes in the other order.
    if (path.filename() == "quad-lzw-compat.tiff") {
      EXPECT_RAISES(kErrorUnsupportedCompression, read());
    } else {
      EXPECT_TRUE(read() == expected);
      ++compared;
    }
  }
  // Files may be skipped above for several reasons, so this keeps the test from passing after
  // comparing almost nothing.
  EXPECT_GE(compared, 10);
}

/// One strip of grey samples.
Bytes GrayTiff(double width, double height, double bits, const Bytes& data,
               const std::function<void(test::TiffDirectory&)>& change = {}) {
  // The data is added before the directory, which needs its offset. Tags left out take TIFF's
  // defaults: one sample a pixel, no compression, and one strip for the whole image.
  test::TiffBuilder builder;
  test::TiffDirectory directory;
  directory.Set(kTagImageWidth, kTypeLong, {width})
      .Set(kTagImageLength, kTypeLong, {height})
      .Set(kTagBitsPerSample, kTypeShort, {bits})
      .Set(kTagStripOffsets, kTypeLong, {static_cast<double>(builder.Add(data))})
      .Set(kTagStripByteCounts, kTypeLong, {static_cast<double>(data.size())});
  // Comes last, so that a change can replace what was set above, such as the strip's offset.
  if (change) change(directory);
  return builder.Finish(directory);
}

auto With(uint32_t code, std::vector<double> values) {
  // Captures by value, because the returned function is used after the parameters of With are
  // gone.
  return [=](test::TiffDirectory& directory) { directory.Set(code, kTypeLong, values); };
}

TEST(ReadImage, StoredOrders) {
  const auto samplesOf = [](const Bytes& file) { return test::SampleBytes(*test::ReadFirstImage(file)); };
  // With a factor of 2, the even rows 0, 2, 4 are stored first and the odd rows 1, 3 after them.
  EXPECT_EQ(samplesOf(GrayTiff(1, 5, 8, {0, 2, 4, 1, 3}, With(kTagRowInterleaveFactor, {2}))), Bytes({0, 1, 2, 3, 4}));
  // Each block of 2 by 2 is stored whole: 0, 1 and 4, 5 are the left halves of the two rows, and
  // 2, 3 and 6, 7 the right halves.
  EXPECT_EQ(samplesOf(GrayTiff(4, 2, 8, {0, 1, 4, 5, 2, 3, 6, 7}, With(kTagSubTileBlockSize, {2, 2}))),
            Bytes({0, 1, 2, 3, 4, 5, 6, 7}));
  // Each row of packed samples starts on a byte.
  EXPECT_EQ(samplesOf(GrayTiff(1, 2, 12, {0xAB, 0xCF, 0x12, 0x3F})), Bytes({0xBC, 0x0A, 0x23, 0x01}));
  // Clear, 7, then 300, which lies beyond the table's 259 entries: the previous string and its first byte, as the
  // next entry would be.
  EXPECT_EQ(samplesOf(GrayTiff(3, 1, 8, {0x80, 0x01, 0xE5, 0x90, 0x10}, With(kTagCompression, {kCompressionLZW}))),
            Bytes({7, 7, 7}));
  // Deflate data may hold more than the picture needs, such as a whole last strip, but not less.
  const auto deflated = [](const Bytes& samples) {
    Bytes data(MaxDeflatedSize(samples.size()));
    data.resize(Deflate(samples, data, 6).size());
    return data;
  };
  EXPECT_EQ(samplesOf(GrayTiff(2, 2, 8, deflated({1, 2, 3, 4, 5, 6}), With(kTagCompression, {kCompressionDeflate}))),
            Bytes({1, 2, 3, 4}));
  // Three samples for four pixels, where the six above were enough.
  EXPECT_RAISES(kErrorBadFormat,
                samplesOf(GrayTiff(2, 2, 8, deflated({1, 2, 3}), With(kTagCompression, {kCompressionDeflate}))));
  // -128 is no run.
  EXPECT_EQ(samplesOf(GrayTiff(4, 1, 8, {0x80, 0xFE, 7, 0, 9}, With(kTagCompression, {kCompressionPackBits}))),
            Bytes({7, 7, 7, 9}));
}

TEST(ReadImage, RefusesDamagedData) {
  const Bytes four = {1, 2, 3, 4};
  // The codes are nine bits wide and packed from the highest bit down: 256, 7 and 257.
  const Bytes lzwOfOneByte = {0x80, 0x01, 0xE0, 0x20};     // Clear, 7, end.
  const Bytes oldLZWOfOneByte = {0x00, 0x0F, 0x04, 0x04};  // The same, each code's lowest bit first.
  // In "strips not located", 40 strips of one row have a single offset between them. The PackBits
  // byte 0xFD is -3 and asks for four copies where two samples fit. The last case claims
  // 3,600,000,000 pixels for four bytes of data, which should be refused rather than allocated.
  const std::pair<const char*, Bytes> cases[] = {
      {"strip beyond the file", GrayTiff(4000, 1, 8, four)},
      {"offset beyond the file", GrayTiff(4, 1, 8, four, With(kTagStripOffsets, {4000}))},
      {"strips not located", GrayTiff(1, 40, 8, Bytes(40), With(kTagRowsPerStrip, {1}))},
      {"empty block", GrayTiff(2, 2, 8, four, With(kTagSubTileBlockSize, {0, 2}))},
      {"four bits", GrayTiff(2, 2, 4, four)},
      {"unknown compression", GrayTiff(2, 2, 8, four, With(kTagCompression, {4}))},
      {"LZW ends early", GrayTiff(2, 1, 8, lzwOfOneByte, With(kTagCompression, {kCompressionLZW}))},
      {"not deflate", GrayTiff(2, 2, 8, four, With(kTagCompression, {kCompressionDeflate}))},
      {"run too long", GrayTiff(2, 1, 8, {0xFD, 1}, With(kTagCompression, {kCompressionPackBits}))},
      {"vast for its data", GrayTiff(60000, 60000, 8, four, With(kTagCompression, {kCompressionDeflate}))},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    EXPECT_RAISES(kErrorBadFormat, test::ReadFirstImage(file));
  }
  // The same codes are fine for a single pixel, so the case above failed for its length alone.
  EXPECT_EQ(test::SampleBytes(*test::ReadFirstImage(GrayTiff(1, 1, 8, lzwOfOneByte, With(kTagCompression, {5})))),
            Bytes{7});
  EXPECT_RAISES(kErrorUnsupportedCompression,
                test::ReadFirstImage(GrayTiff(2, 2, 16, four, With(kTagCompression, {kCompressionVC5}))));
  EXPECT_RAISES(kErrorUnsupportedCompression,
                test::ReadFirstImage(GrayTiff(1, 1, 8, oldLZWOfOneByte, With(kTagCompression, {kCompressionLZW}))));
}

// The white point is given as shorts and is dropped, while the rational chromaticities are kept.
// The profile's count is in bytes, so three longs make 12, and three slice numbers leave the
// fourth at 0.
TEST(EngineIFD, KeepsColorTagsOfTheRightForm) {
  const test::ParsedTiff tiff(GrayTiff(1, 1, 8, {0}, [](test::TiffDirectory& directory) {
    directory.Set(kTagWhitePoint, kTypeShort, {1, 1})
        .Set(kTagPrimaryChromaticities, kTypeRational, {0.64, 0.33, 0.3, 0.6, 0.15, 0.06})
        .Set(kTagICCProfile, kTypeLong, {1, 2, 3})
        .Set(50752, kTypeShort, {2, 1728, 1904});
  }));
  // Checking a clone shows that copying keeps both the engine's own type and its fields.
  const auto copy = tiff.fInfo.fIFD[0]->Clone();
  const auto& ifd = dynamic_cast<const zv_ifd&>(*copy);
  EXPECT_FALSE(ifd.fWhitePoint[0].IsValid());
  EXPECT_DOUBLE_EQ(ifd.fPrimaryChromaticities[5].As_real64(), 0.06);
  EXPECT_EQ(ifd.fICCProfile.fCount, 12U);
  EXPECT_EQ(ifd.fCR2Slices, (std::array<uint32_t, 4>{2, 1728, 1904, 0}));
}

TEST(EngineIFD, DescribesAnEmbeddedJPEGStream) {
  // The first byte is 0 where a JPEG has 0xFF, so only the lenient parse takes it. A segment of
  // length 3, counting its two length bytes, has to be skipped before the frame header, which
  // gives 12 bits, 20 rows, 30 columns and 2 components.
  Bytes jpeg = {0, 0xD8, 0xFF, 0xE1, 0, 3, 9, 0xFF, 0xC3, 0, 14, 12, 0, 20, 0, 30, 2};
  dng_stream stream(jpeg);
  zv_ifd ifd;
  ifd.fJPEGInterchangeFormatLength = static_cast<uint32_t>(jpeg.size());
  ifd.fActiveArea = {0, 0, 1, 1};

  EXPECT_FALSE(ifd.ParseJPEGHeader(stream));
  ASSERT_TRUE(ifd.ParseJPEGHeader(stream, zv_ifd::FirstByte::kLenient));
  ifd.PostParse();
  EXPECT_EQ(ifd.fActiveArea, dng_rect(0, 0, 20, 30));
  EXPECT_EQ(ifd.fBitsPerSample[1], 12U);
  EXPECT_TRUE(ifd.CanRead());
}

}  // namespace
