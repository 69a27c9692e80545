// The three readers of Kodak's files, on files written here. The pixel codings are those of the decoders' tests.

#include "raw/kodak/readers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/read_negative.h"
#include "negative/codecs/lossless_jpeg.h"
#include "negative/sensor/linearization_info.h"
#include "negative/sensor/mosaic_info.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/kodak_bodies.h"
#include "settings/adjust/white_balance.h"
#include "support/files.h"
#include "support/kodak_files.h"
#include "support/raises.h"
#include "support/tiff_builder.h"

namespace {

using Samples = std::vector<uint16_t>;

Samples Noise(size_t count, uint32_t seed, uint32_t mask) {
  std::mt19937 random(seed);
  Samples samples(count);
  for (uint16_t& s : samples) s = uint16_t(random() & mask);
  return samples;
}

/// The 65000 coding: chunks of 256 samples of a row, or fewer at its end, each the differences of each parity as
/// 4-bit lengths and bits; where `packed` says so of a chunk (by its index), its samples packed eight to 12 bytes. A
/// row equal to the one two above it is coded as that one was, which keeps a sensor's size quick to write.
struct Coded65000 {
  std::vector<uint8_t> fData;
  std::vector<double> fEnds;
};

/// One row of `width` samples, in chunks.
void Encode65000Row(Coded65000& coded, const uint16_t* samples, uint32_t width,
                    const std::function<bool(size_t)>& packed) {
  for (uint32_t start = 0; start < width; start += 256) {
    const size_t chunkStart = coded.fData.size();
    const uint32_t len = std::min(256u, width - start);
    const uint16_t* s = &samples[start];
    // Packing leaves out the last samples of a chunk whose length is no multiple of eight: such a chunk is coded.
    if (packed && len % 8 == 0 && packed(coded.fEnds.size())) {
      for (uint32_t g = 0; g + 8 <= len; g += 8, s += 8) {
        const uint16_t w[6] = {uint16_t((s[0] & 0xF00) << 4 | s[2]), uint16_t((s[1] & 0xF00) << 4 | s[3]),
                               uint16_t((s[0] & 0xF0) << 8 | s[4]),  uint16_t((s[1] & 0xF0) << 8 | s[5]),
                               uint16_t((s[0] & 0xF) << 12 | s[6]),  uint16_t((s[1] & 0xF) << 12 | s[7])};
        for (const uint16_t word : w) coded.fData.insert(coded.fData.end(), {uint8_t(word >> 8), uint8_t(word)});
      }
      coded.fEnds.push_back(double(uint32_t(coded.fData.size()) | 0x80000000u));
      continue;
    }
    std::vector<int32_t> differences;
    std::array<int32_t, 2> pred{};
    for (uint32_t k = 0; k < len; ++k) {
      differences.push_back(s[k] - pred[k & 1]);
      pred[k & 1] = s[k];
    }
    std::vector<uint32_t> lengths;
    for (int32_t d : differences) lengths.push_back(d == 0 ? 0 : uint32_t(std::bit_width(uint32_t(std::abs(d)))));
    for (size_t k = 0; k < lengths.size(); k += 2) {
      coded.fData.push_back(uint8_t(lengths[k] | (k + 1 < lengths.size() ? lengths[k + 1] << 4 : 0)));
    }
    const size_t rest = lengths.size() % 4;
    coded.fData.insert(coded.fData.end(), rest == 0 ? 0 : rest == 3 ? 2 : 1, 0);
    uint64_t bits = 0;
    uint32_t count = 0;
    const auto flush = [&] {
      coded.fData.push_back(uint8_t(bits >> 8));
      coded.fData.push_back(uint8_t(bits));
      bits >>= 16;
      count -= 16;
    };
    for (size_t k = 0; k < differences.size(); ++k) {
      const int32_t d = differences[k];
      const uint32_t n = lengths[k];
      bits |= uint64_t(d > 0 ? uint32_t(d) : uint32_t(d - 1 + (1 << n))) << count;
      count += n;
      while (count >= 16) flush();
    }
    if (count > 0) {
      count = 16;
      flush();
    }
    // Each chunk starts on a 4-byte boundary.
    while ((coded.fData.size() - chunkStart) % 4 != 0) coded.fData.push_back(0);
    coded.fEnds.push_back(double(coded.fData.size()));
  }
}

Coded65000 Encode65000(const Samples& samples, uint32_t width, const std::function<bool(size_t)>& packed = {}) {
  Coded65000 coded;
  struct CodedRow {
    size_t fData;
    size_t fEnds;
  };
  std::vector<CodedRow> rows;
  for (size_t row = 0; row < samples.size() / width; ++row) {
    rows.push_back({coded.fData.size(), coded.fEnds.size()});
    const auto line = [&](size_t r) { return std::span(samples).subspan(r * width, width); };
    if (row >= 2 && std::ranges::equal(line(row), line(row - 2))) {
      const CodedRow from = rows[row - 2], to = rows[row - 1];
      const auto shift = double(coded.fData.size() - from.fData);
      coded.fData.insert(coded.fData.end(), coded.fData.begin() + std::ptrdiff_t(from.fData),
                         coded.fData.begin() + std::ptrdiff_t(to.fData));
      for (size_t e = from.fEnds; e < to.fEnds; ++e) {
        const auto end = uint32_t(coded.fEnds[e]);
        coded.fEnds.push_back(double((end & 0x80000000u) | ((end & 0x7FFFFFFu) + uint32_t(shift))));
      }
      continue;
    }
    Encode65000Row(coded, &samples[row * width], width, packed);
  }
  return coded;
}

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 32;  // LibRaw reads no fewer rows.

/// A DCR: a thumbnail directory first, with the raw directory beneath it.
/// Where given, a reduced RGB picture of 16-bit samples beneath it too, `reducedBytes` long.
test::Bytes WriteDCR(const Samples& samples, uint32_t width, uint32_t height, std::string_view model = "DCS720X",
                     uint32_t reducedBytes = 0, const std::function<bool(size_t)>& packed = {}) {
  const Coded65000 coded = Encode65000(samples, width, packed);
  test::TiffBuilder builder(/*bigEndian=*/true);
  const uint32_t data = builder.Add(coded.fData);
  std::vector<double> subs;
  if (reducedBytes != 0) {
    const uint32_t pixels = builder.Add(test::Bytes(reducedBytes, 0x40));
    test::TiffDirectory reduced;
    reduced.Set(kTagNewSubFileType, kTypeLong, {1})
        .Set(kTagImageWidth, kTypeLong, {24})
        .Set(kTagImageLength, kTypeLong, {16})
        .Set(kTagBitsPerSample, kTypeShort, {16, 16, 16})
        .Set(kTagCompression, kTypeShort, {1})
        .Set(kTagPhotometricInterpretation, kTypeShort, {2})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagRowsPerStrip, kTypeLong, {16})
        .Set(kTagStripOffsets, kTypeLong, {double(pixels)})
        .Set(kTagStripByteCounts, kTypeLong, {24.0 * 16 * 6});
    subs.push_back(builder.Add(reduced));
  }
  test::TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {double(width)})
      .Set(kTagImageLength, kTypeLong, {double(height)})
      .Set(kTagBitsPerSample, kTypeShort, {12})
      .Set(kTagCompression, kTypeShort, {65000})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(height)})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(coded.fData.size())})
      .Set(65001, kTypeLong, coded.fEnds);
  subs.insert(subs.begin(), builder.Add(raw));
  test::TiffDirectory first;
  first.SetText(kTagMake, "Kodak")
      .SetText(kTagModel, model)
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, subs);
  return builder.Finish(first);
}

TEST(ReadKodakDCR, DecodesTheMosaicOfTheRawDirectory) {
  const Samples samples = Noise(kWidth * kHeight, 3, 0xFFF);
  const auto read = test::ReadRaw(WriteDCR(samples, kWidth, kHeight), ReadKodakDCR,
                                  [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS720X; });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(4, 4, kHeight - 4, kWidth - 4));
  // The largest sample, at most 4095.
  EXPECT_EQ(read.fNegative->WhiteLevel(), *std::ranges::max_element(samples));
  EXPECT_TRUE(read.fNegative->GetMosaicInfo()->IsColorFilterArray());
  EXPECT_TRUE(test::LibRawSamples(WriteDCR(samples, kWidth, kHeight)).fSamples == samples);

  // A dark picture still gets a white of 3500; the Pro bodies take theirs from the table, or 1023 without one.
  const Samples dark = Noise(kWidth * kHeight, 4, 0x3FF);
  const auto darkRead = test::ReadRaw(WriteDCR(dark, kWidth, kHeight), ReadKodakDCR,
                                      [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS720X; });
  ASSERT_TRUE(darkRead.fNegative);
  EXPECT_EQ(darkRead.fNegative->WhiteLevel(), 3500u);
  const auto pro = test::ReadRaw(WriteDCR(dark, kWidth, kHeight), ReadKodakDCR,
                                 [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCSPro14n; });
  ASSERT_TRUE(pro.fNegative);
  EXPECT_EQ(pro.fNegative->WhiteLevel(), 1023u);
  EXPECT_EQ(pro.fNegative->DefaultCropArea(), dng_rect(6, 8, kHeight - 2, kWidth));
}

TEST(ReadKodakDCR, TakesThePresetOrTheTemperatureOfTheCamerasBalance) {
  const test::Bytes file = WriteDCR(Noise(kWidth * kHeight, 3, 0xFFF), kWidth, kHeight);
  const auto balanced = [&](uint32_t preset, uint32_t temperature, bool needsImage = true) {
    zv_info info;
    zv_host host;
    host.SetNeedsImage(needsImage);
    dng_stream stream(file);
    info.Parse(host, stream);
    info.PostParse(host);
    zv_shared& shared = test::SharedOf(info);
    shared.fCameraCode = camera::kKodakDCS760C;
    shared.fKodak.fPreset = preset;
    shared.fKodak.fColorTemperature = temperature;
    for (uint32_t i = 0; i < 6; ++i) shared.fKodak.fPresetNeutrals[i] = dng_vector_3(0.5 + 0.01 * i, 1, 0.7);
    EXPECT_TRUE(ReadKodakDCR(host, stream, info));
    return std::pair(shared.fAsShotNeutral, shared.fAsShotWhiteXY);
  };
  EXPECT_NEAR(balanced(4, 5000).first[0], 0.54, 1e-12);
  EXPECT_NEAR(balanced(1, 0).first[0], 0.51, 1e-12);
  // The white is the shot's, whether the pixels are read or not.
  EXPECT_NEAR(balanced(1, 0, false).first[0], 0.51, 1e-12);
  const auto [neutral, white] = balanced(1, 3200);
  EXPECT_EQ(neutral.Count(), 0u);
  EXPECT_TRUE(white.IsValid());
  EXPECT_EQ(balanced(2, 4000).second, WhiteBalancePresetXY(WhiteBalanceMode::kFluorescent));
}

TEST(ReadKodakDCR, ReadsAReducedPictureForAPreviewAndTheRawWhereItCannot) {
  const Samples samples = Noise(kWidth * kHeight, 3, 0xFFF);
  const auto read = [&](uint32_t reducedBytes) {
    zv_host host;
    host.SetForPreview(true);
    host.SetPreferredSize(24);
    return test::ReadRaw(
        WriteDCR(samples, kWidth, kHeight, "DCS720X", reducedBytes), ReadKodakDCR,
        [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS720X; }, &host);
  };
  const auto reduced = read(24 * 16 * 6);
  ASSERT_TRUE(reduced.fNegative);
  EXPECT_FALSE(reduced.fNegative->Stage1Image());
  EXPECT_TRUE(reduced.fNegative->Facts().fAlreadyRendered);
  // A reduced picture whose data the file lacks: the raw data instead.
  const auto whole = read(8);
  ASSERT_TRUE(whole.fNegative);
  EXPECT_TRUE(whole.fSamples == samples);
  EXPECT_FALSE(whole.fNegative->Facts().fAlreadyRendered);
}

TEST(ReadKodakDCR, RefusesARawDirectoryThatIsTheFirst) {
  test::TiffBuilder builder(true);
  test::TiffDirectory only;
  only.SetText(kTagModel, "DCS720X").Set(kTagNewSubFileType, kTypeLong, {0}).Set(kTagImageWidth, kTypeLong, {64});
  const auto read = test::ReadRaw(builder.Finish(only), ReadKodakDCR,
                                  [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS720X; });
  EXPECT_FALSE(read.fNegative);
}

/// Twelve-bit samples, packed two to three bytes, the first's high bits first.
test::Bytes Pack12(const Samples& samples) {
  test::Bytes bytes;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    const uint32_t a = samples[i], b = samples[i + 1];
    bytes.insert(bytes.end(), {uint8_t(a >> 4), uint8_t((a & 15) << 4 | b >> 8), uint8_t(b)});
  }
  return bytes;
}

/// A compact camera's KDC: the mosaic packed where the first subdirectory's entry points, and the sizes of the sensor
/// and of the picture in the private directory.
test::Bytes WriteKDC(const Samples& samples, dng_point sensor, dng_point picture,
                     std::string_view model = "KODAK P850 ZOOM DIGITAL CAMERA") {
  test::TiffBuilder builder(false);
  const uint32_t data = builder.Add(Pack12(samples));
  // The entry's seventeenth value, plus its 64 bytes, is where the mosaic begins.
  std::vector<double> entry(20, 0);
  entry[16] = double(data) - 64;
  test::TiffDirectory raw;
  // LibRaw finds the mosaic by a strip's offset, which the reader does not take: the entry alone says where it is.
  raw.Set(kTagImageWidth, kTypeLong, {8})
      .Set(kTagImageLength, kTypeLong, {8})
      .Set(64772, kTypeLong, entry)
      .Set(kTagStripOffsets, kTypeLong, {double(data)});
  const uint32_t rawOffset = builder.Add(raw);
  test::TiffDirectory sizes;
  sizes.Set(0xFA13, kTypeShort, {double(sensor.h)})
      .Set(0xFA14, kTypeShort, {double(sensor.v)})
      .Set(0xFA31, kTypeShort, {double(picture.h)})
      .Set(0xFA32, kTypeShort, {double(picture.v)});
  const uint32_t sizesOffset = builder.Add(sizes);
  test::TiffDirectory first;
  first.SetText(kTagMake, "EASTMAN KODAK COMPANY")
      .SetText(kTagModel, model)
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {double(rawOffset)})
      .Set(kTagKodakDCRPrivateIFD, kTypeLong, {double(sizesOffset)});
  return builder.Finish(first);
}

TEST(ReadKodak, ReadsTheSensorWhereTheKodakEntrySays) {
  constexpr uint32_t sensorWidth = 40, sensorHeight = 24;
  const Samples samples = Noise(sensorWidth * sensorHeight, 5, 0xFFF);
  const auto read = test::ReadRaw(WriteKDC(samples, dng_point(sensorHeight, sensorWidth), dng_point(20, 32)), ReadKodak,
                                  [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakP850; });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(2, 4, 22, 36));
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);
}

TEST(ReadKodak, TheCutSampleNamesItsCameraAndIsRefused) {
  SKIP_WITHOUT_SAMPLES();
  zv_host host;
  dng_file_stream stream(test::Sample("raw/kodak-easyshare-p850-cut.kdc"));
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const zv_kodak_values& kodak = info.Shared().fKodak;
  EXPECT_TRUE(kodak.fPresent);
  EXPECT_EQ(kodak.fSensorSize, dng_point(1950, 2608));
  EXPECT_EQ(kodak.fImageSize, dng_point(1944, 2592));
  // The mosaic lies beyond the cut.
  dng_file_stream again(test::Sample("raw/kodak-easyshare-p850-cut.kdc"));
  try {
    ReadNegative(host, again);
    ADD_FAILURE() << "opened";
  } catch (const dng_exception& error) {
    EXPECT_EQ(error.ErrorCode(), kErrorBadFormat);
    EXPECT_THAT(error.what(), testing::HasSubstr("past the end"));
  }
  EXPECT_EQ(host.fCameraName, "Kodak P850");
}

/// An 8-bit body's file: the mosaic, a colour thumbnail where asked, and the first directory's tone table.
test::Bytes WriteTIFFRaw(const Samples& samples, bool thumbnail, uint32_t photometric, bool tableInRaw,
                         std::string_view model = "DCS460", bool huffman = false, uint32_t width = kWidth) {
  const auto height = uint32_t(samples.size() / width);
  test::TiffBuilder builder(false);
  const uint32_t start = builder.NextOffset();
  const test::Bytes bytes = huffman ? test::WriteKodakHuffman(samples, int32_t(width), 2, start)
                                    : test::Bytes(samples.begin(), samples.end());
  // The band table follows a header of four bytes.
  const uint32_t data = builder.Add(bytes) + (huffman ? 4 : 0);
  std::vector<double> table(256);
  for (uint32_t i = 0; i < 256; ++i) table[i] = 4 * i;
  test::TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {double(width)})
      .Set(kTagImageLength, kTypeLong, {double(height)})
      .Set(kTagBitsPerSample, kTypeShort, {8})
      .Set(kTagCompression, kTypeShort, {huffman ? 262.0 : 1.0})
      .Set(kTagPhotometricInterpretation, kTypeShort, {double(photometric)})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(height)})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(bytes.size())});
  if (tableInRaw) raw.Set(kTagLinearizationTable, kTypeShort, table);
  std::vector<double> subs = {double(builder.Add(raw))};
  if (thumbnail) {
    test::TiffDirectory rgb;
    rgb.Set(kTagNewSubFileType, kTypeLong, {1})
        .Set(kTagImageWidth, kTypeLong, {2})
        .Set(kTagImageLength, kTypeLong, {2})
        .Set(kTagSamplesPerPixel, kTypeShort, {3});
    subs.push_back(builder.Add(rgb));
  }
  test::TiffDirectory first;
  first.SetText(kTagMake, "Kodak")
      .SetText(kTagModel, model)
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, subs);
  if (!tableInRaw) first.Set(kTagLinearizationTable, kTypeShort, table);
  return builder.Finish(first);
}

TEST(ReadKodakTIFFRaw, GivesTheMaskedBlackAsTheMeanOfTheTablesLevels) {
  Samples samples = Noise(kWidth * kHeight, 6, 0xFF);
  // The two columns at each side hold levels 10 to 13.
  for (uint32_t row = 0; row < kHeight; ++row) {
    for (const uint32_t col : {0u, 1u, kWidth - 2, kWidth - 1}) samples[row * kWidth + col] = uint16_t(10 + col % 4);
  }
  for (const bool thumbnail : {true, false}) {
    SCOPED_TRACE(thumbnail ? "colour" : "monochrome");
    const auto read = test::ReadRaw(WriteTIFFRaw(samples, thumbnail, 1, false), ReadKodakTIFFRaw,
                                    [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS460; });
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == samples);
    const auto* linearization = read.fNegative->GetLinearizationInfo();
    ASSERT_TRUE(linearization);
    // Levels 40, 44, 48 and 52 of the table in every row: a mean of 46, not that divided again by the rows.
    EXPECT_DOUBLE_EQ(linearization->fBlackLevel[0][0][0], 46);
    EXPECT_EQ(read.fNegative->WhiteLevel(), 1020u);
    EXPECT_EQ(linearization->fActiveArea, dng_rect(0, 2, kHeight, kWidth - 2));
    ASSERT_EQ(linearization->fMaskedAreas.size(), 2u);
    EXPECT_EQ(linearization->fMaskedAreas[1], dng_rect(0, kWidth - 2, kHeight, kWidth));
    const bool mosaic = read.fNegative->GetMosaicInfo() && read.fNegative->GetMosaicInfo()->IsColorFilterArray();
    EXPECT_EQ(mosaic, thumbnail);
  }
  // LibRaw gives the samples through the table.
  const test::JudgedRaw judged = test::LibRawSamples(WriteTIFFRaw(samples, true, 1, false));
  ASSERT_EQ(judged.fSamples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(judged.fSamples[i], 4 * samples[i]) << i;
  // The DCS420's and EOS DCS 3's monochrome forms, which write no colour thumbnail, are not read.
  for (const uint32_t code : {camera::kKodakDCS420, camera::kKodakEOSDCS3}) {
    EXPECT_RAISES(kErrorUnsupportedRawFormat,
                  test::ReadRaw(WriteTIFFRaw(samples, false, 1, false), ReadKodakTIFFRaw,
                                [&](zv_info& info) { test::SharedOf(info).fCameraCode = code; }));
  }
}

/// A file without its colour thumbnail is read as the body's monochrome form, whose data must be of the same kind.
TEST(ReadKodakTIFFRaw, ReadsAMonochromeFormLikeItsBody) {
  for (const zv_kodak_body& body : KodakBodies()) {
    if (body.fMonochromeForm == kNoCameraCode) continue;
    const zv_kodak_body* form = FindKodakBody(body.fMonochromeForm);
    ASSERT_NE(form, nullptr) << body.fModel;
    EXPECT_TRUE(form->fMonochrome && !body.fMonochrome) << body.fModel;
    EXPECT_TRUE(form->fReader == body.fReader && form->fBits == body.fBits &&
                form->fMaskedColumns == body.fMaskedColumns && form->fFixedBlack == body.fFixedBlack)
        << body.fModel;
  }
}

TEST(ReadKodakTIFFRaw, GivesTheDCS315CItsFixedLevels) {
  const Samples samples = Noise(kWidth * kHeight, 7, 0xFF);
  const auto read = test::ReadRaw(WriteTIFFRaw(samples, true, 32803, true), ReadKodakTIFFRaw,
                                  [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS315C; });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->WhiteLevel(), 1023u);
  EXPECT_DOUBLE_EQ(read.fNegative->GetLinearizationInfo()->fBlackLevel[0][0][0], 32);
  EXPECT_EQ(read.fNegative->GetLinearizationInfo()->fLinearizationTable.size(), 256u);
  const test::JudgedRaw judged = test::LibRawSamples(WriteTIFFRaw(samples, true, 32803, true, "DCS315C"));
  ASSERT_EQ(judged.fSamples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(judged.fSamples[i], 4 * samples[i]) << i;
}

TEST(ReadKodakTIFFRaw, DecodesKodaksHuffmanCodingAsLibRawDoes) {
  const Samples samples = Noise(kWidth * kHeight, 8, 0xFF);
  const test::Bytes file = WriteTIFFRaw(samples, true, 1, false, "DCS460", true);
  const auto read = test::ReadRaw(file, ReadKodakTIFFRaw,
                                  [](zv_info& info) { test::SharedOf(info).fCameraCode = camera::kKodakDCS460; });
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  const test::JudgedRaw judged = test::LibRawSamples(file);
  ASSERT_EQ(judged.fSamples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(judged.fSamples[i], 4 * samples[i]) << i;
}

/// A twelve-bit body's file: the mosaic as one lossless JPEG frame, and tables of row and column black offsets, each
/// stored negated. Their offsets go to `blacks`: columns, then rows.
struct TwelveBitLayout {
  uint32_t fWidth = kWidth;
  /// Of the JPEG frame, each of a column in turn: LibRaw reads a frame of two, of half the raw width, alone.
  uint32_t fComponents = 1;
  std::string_view fMake = "Kodak";
  std::string_view fModel = "DCS520C";
};

test::Bytes WriteTwelveBitRaw(const Samples& samples, uint32_t height, std::array<uint32_t, 2>& blacks,
                              const TwelveBitLayout& layout = {}) {
  const uint32_t width = layout.fWidth;
  test::TiffBuilder builder(false);
  Samples copy = samples;
  const dng_pixel_buffer pixels(dng_rect::OfSize(height, width / layout.fComponents), 0, layout.fComponents,
                                PixelType::kUint16, PlanarConfiguration::kInterleaved, copy.data());
  dng_memory_stream out;
  LosslessJPEGEncode(pixels, 12, out);
  out.Flush();
  const test::Bytes jpeg = out.AsVector();
  const uint32_t data = builder.Add(jpeg);
  // Columns rise by one, rows stay at 3: lines that the smoothing keeps as they are.
  const auto offsets = [](uint32_t count, int32_t step) {
    test::Bytes bytes;
    for (uint32_t i = 0; i < count; ++i) {
      const auto value = static_cast<uint16_t>(-(step == 0 ? 3 : int32_t(i)));
      bytes.insert(bytes.end(), {uint8_t(value), uint8_t(value >> 8)});
    }
    return bytes;
  };
  blacks = {builder.Add(offsets(width, 1)), builder.Add(offsets(height, 0))};
  test::TiffDirectory raw;
  raw.Set(kTagNewSubFileType, kTypeLong, {0})
      .Set(kTagImageWidth, kTypeLong, {double(width)})
      .Set(kTagImageLength, kTypeLong, {double(height)})
      .Set(kTagBitsPerSample, kTypeShort, {12})
      .Set(kTagCompression, kTypeShort, {7})
      .Set(kTagPhotometricInterpretation, kTypeShort, {32803})
      .Set(kTagSamplesPerPixel, kTypeShort, {1})
      .Set(kTagRowsPerStrip, kTypeLong, {double(height)})
      .Set(kTagStripOffsets, kTypeLong, {double(data)})
      .Set(kTagStripByteCounts, kTypeLong, {double(jpeg.size())})
      .Set(kTagCFARepeatPatternDim, kTypeShort, {2, 2})
      .SetBytes(kTagCFAPattern, kTypeByte, {1, 0, 2, 1});
  const double rawOffset = builder.Add(raw);
  test::TiffDirectory first;
  first.SetText(kTagMake, layout.fMake)
      .SetText(kTagModel, layout.fModel)
      .Set(kTagNewSubFileType, kTypeLong, {1})
      .Set(kTagImageWidth, kTypeShort, {1})
      .Set(kTagImageLength, kTypeShort, {1})
      .Set(kTagSubIFDs, kTypeLong, {rawOffset});
  return builder.Finish(first);
}

TEST(ReadKodakTIFFRaw, SmoothsTheBlackOffsetsOfTheTwelveBitBodies) {
  constexpr uint32_t height = 40;  // Enough rows to smooth.
  const Samples samples = Noise(kWidth * height, 9, 0xFFF);
  std::array<uint32_t, 2> blacks{};
  const test::Bytes file = WriteTwelveBitRaw(samples, height, blacks);
  const auto readWith = [&](bool offsets) {
    return test::ReadRaw(file, ReadKodakTIFFRaw, [&](zv_info& info) {
      zv_shared& shared = test::SharedOf(info);
      shared.fCameraCode = camera::kKodakDCS520C;
      if (offsets) shared.fKodak.fColumnBlacks = blacks[0], shared.fKodak.fRowBlacks = blacks[1];
    });
  };
  const auto read = readWith(true);
  ASSERT_TRUE(read.fNegative);
  EXPECT_TRUE(read.fSamples == samples);
  EXPECT_EQ(read.fNegative->WhiteLevel(), 4095u);
  const auto* linearization = read.fNegative->GetLinearizationInfo();
  ASSERT_TRUE(linearization);
  ASSERT_EQ(linearization->fBlackDeltaV.size(), height);
  EXPECT_NEAR(linearization->fBlackDeltaV[height / 2], 3, 1e-3);
  ASSERT_EQ(linearization->fBlackDeltaH.size(), kWidth);
  constexpr uint32_t middle = kWidth / 2;
  EXPECT_NEAR(linearization->fBlackDeltaH[middle], middle, 1e-3);
  // Without the tables the file is not read.
  EXPECT_FALSE(readWith(false).fNegative);
}

}  // namespace

/// One body's file in one coding, as the test writes it and as each reader must give it.
struct BodyFile {
  std::string fName;  ///< The bodies, coding and size, for a failure to say.
  test::Bytes fFile;
  Samples fSamples;  ///< What the sensor holds, before any table.
  /// The codes of the bodies that write it; the first one's is read with its pixels.
  std::vector<uint32_t> fCodes;
  test::RawReader fReader = nullptr;
  uint32_t fScale = 1;  ///< LibRaw gives the 8-bit bodies' samples through their table of four levels a step.
  dng_point fSensor;    ///< Of the compact cameras, with their picture's size.
  dng_point fPicture;
  bool fJudged = true;  ///< LibRaw reads the file.
  dng_rect fCrop;
  bool fMonochrome = false;  ///< The picture is no mosaic.
};

/// Reads the file as the body's, the maker note's values set as the camera would, and gives LibRaw's samples too.
void ExpectReadAsLibRawDoes(const BodyFile& body) {
  SCOPED_TRACE(body.fName);
  for (const uint32_t code : body.fCodes) {
    zv_host host;
    host.SetNeedsImage(code == body.fCodes.front());
    const auto read = test::ReadRaw(
        body.fFile, body.fReader,
        [&](zv_info& info) {
          zv_shared& shared = test::SharedOf(info);
          shared.fCameraCode = code;
          // The twelve-bit bodies' black offsets: any values in the file do.
          shared.fKodak.fColumnBlacks = shared.fKodak.fRowBlacks = 8;
          if (body.fSensor.h != 0) {
            shared.fKodak.fPresent = true;
            shared.fKodak.fSensorSize = body.fSensor;
            shared.fKodak.fImageSize = body.fPicture;
          }
        },
        &host);
    ASSERT_TRUE(read.fNegative) << "code " << code;
    EXPECT_EQ(read.fNegative->DefaultCropArea(), body.fCrop) << "code " << code;
    if (!host.NeedsImage()) continue;
    EXPECT_TRUE(read.fSamples == body.fSamples);
    const auto* mosaic = read.fNegative->GetMosaicInfo();
    EXPECT_EQ(!mosaic || !mosaic->IsColorFilterArray(), body.fMonochrome) << "code " << code;
  }
  if (!body.fJudged) return;
  const test::JudgedRaw judged = test::LibRawSamples(body.fFile);
  ASSERT_EQ(judged.fSamples.size(), body.fSamples.size()) << "LibRaw read " << judged.fWidth << " x " << judged.fHeight;
  if (body.fScale == 1 && judged.fSamples == body.fSamples) return;
  const auto [theirs, ours] = std::ranges::mismatch(judged.fSamples, body.fSamples, {}, {},
                                                    [&](uint16_t s) { return uint16_t(body.fScale * s); });
  if (theirs != judged.fSamples.end()) {
    ADD_FAILURE() << "LibRaw's sample " << theirs - judged.fSamples.begin() << " of " << body.fSamples.size() << " is "
                  << *theirs << ", not " << body.fScale * *ours;
  }
}

/// The body's file at `size` in each coding that its reader takes, as it writes it; the first of `codes` names it.
std::vector<BodyFile> BodyFiles(const zv_kodak_body& body, dng_point size, const std::vector<uint32_t>& codes) {
  // The monochrome forms' files name their colour body, without its thumbnail.
  const auto bodies = KodakBodies();
  const auto colour = std::ranges::find(bodies, body.fCode, &zv_kodak_body::fMonochromeForm);
  const bool form = colour != bodies.end();
  const zv_kodak_body& named = form ? *colour : body;
  const auto width = uint32_t(size.h), height = uint32_t(size.v);
  BodyFile file{.fCodes = {named.fCode}, .fMonochrome = body.fMonochrome};
  for (const uint32_t code : codes) {
    file.fName += std::string(FindKodakBody(code)->fModel) + ", ";
    if (code != body.fCode) file.fCodes.push_back(code);
  }
  const std::string at = " at " + std::to_string(width) + " x " + std::to_string(height);
  // The masked columns at either side are no part of the active area, which the crop lies within.
  const uint32_t active = body.fMaskedColumns ? width - 4 : width;
  file.fCrop = dng_rect(int32_t(body.fCropTop), int32_t(body.fCropLeft), int32_t(height - 8 + body.fCropTop),
                        int32_t(active - 8 + body.fCropLeft));
  for (const KodakRoundCrop& round : body.fRoundCrops) {
    if (size == dng_point(round.fRawHeight, round.fRawWidth)) {
      file.fCrop = dng_rect(int32_t(body.fCropTop), int32_t(body.fCropLeft), int32_t(body.fCropTop + round.fHeight),
                            int32_t(body.fCropLeft + round.fWidth));
    }
  }
  const std::string name = file.fName;
  // LibRaw refuses some of these codings below 32 rows or columns.
  file.fJudged = width >= 32 && height >= 32;
  std::vector<BodyFile> files;
  switch (body.fReader) {
    case KodakReader::kDCR:
      // A chunk in seven packed; the rest coded. A sensor's size repeats two rows, which are quick to write.
      file.fSamples = Noise(size_t(width) * std::min(height, 64u), body.fCode, 0xFFF);
      file.fSamples.resize(size_t(width) * height);
      for (size_t row = 64; row < height; ++row) {
        std::copy_n(file.fSamples.begin() + std::ptrdiff_t((row - 2) * width), width,
                    file.fSamples.begin() + std::ptrdiff_t(row * width));
      }
      file.fFile = WriteDCR(file.fSamples, width, height, named.fModel, 0, [](size_t i) { return i % 7 == 3; });
      file.fReader = ReadKodakDCR;
      file.fName = name + "65000 coding" + at;
      // A chunk of 4n + 3 samples, which only an odd width ends with, LibRaw reads with less padding than the coding
      // gives it; no body's sensor is of an odd width.
      file.fJudged = file.fJudged && width % 256 % 4 != 3;
      files.push_back(file);
      break;
    case KodakReader::kTIFFRaw:
      file.fReader = ReadKodakTIFFRaw;
      if (body.fBits == 12) {
        file.fSamples = Noise(size_t(width) * height, body.fCode, 0xFFF);
        std::array<uint32_t, 2> blacks{};
        // Canon's names end in a C.
        const std::string model = std::string(named.fModel) + (named.fMake == "Canon" ? "C" : "");
        for (const uint32_t components : {1u, 2u}) {
          if (width % components != 0) continue;
          file.fFile = WriteTwelveBitRaw(file.fSamples, height, blacks, {width, components, named.fMake, model});
          file.fName = name + "lossless JPEG of " + std::to_string(components) + " components" + at;
          file.fJudged = components == 2 && width >= 32 && height >= 32;
          files.push_back(file);
        }
        break;
      }
      file.fScale = 4;
      file.fSamples = Noise(size_t(width) * height, body.fCode, 0xFF);
      for (const bool huffman : {false, true}) {
        file.fFile = WriteTIFFRaw(file.fSamples, !form && !body.fMonochrome, body.fMaskedColumns ? 1 : 32803,
                                  !body.fMaskedColumns, named.fModel, huffman, width);
        file.fName = name + (huffman ? "Kodak's Huffman coding" : "8-bit samples") + at;
        files.push_back(file);
      }
      break;
    case KodakReader::kKDC:
      // The picture lies centred in the sensor.
      file.fSensor = size;
      file.fPicture = dng_point(size.v - 6, size.h - 8);
      file.fCrop = dng_rect(3, 4, int32_t(height) - 3, int32_t(width) - 4);
      file.fSamples = Noise(size_t(width) * height, body.fCode, 0xFFF);
      file.fFile = WriteKDC(file.fSamples, file.fSensor, file.fPicture, "KODAK " + std::string(body.fModel));
      file.fReader = ReadKodak;
      file.fName = name + "packed 12-bit samples" + at;
      // LibRaw gives a compact camera's mosaic of an odd height a row more than the sensor has.
      file.fJudged = file.fJudged && height % 2 == 0;
      files.push_back(file);
      break;
  }
  return files;
}

/// Every body of the table, in each coding that its reader takes, at each raw size that the table gives for it (or
/// else at one whose chunks and bands end short), beside LibRaw.
TEST(KodakBodies, EachBodysFileOpensInEveryCodingOfItsReaderAsLibRawReadsIt) {
  const auto bodies = KodakBodies();
  for (const zv_kodak_body& body : bodies) {
    // The bodies of one sensor, whose sizes the table gives, are one case: the first of them writes it.
    std::vector<uint32_t> codes;
    for (const zv_kodak_body& other : bodies) {
      if (!body.fRoundCrops.empty() && other.fRoundCrops.data() == body.fRoundCrops.data()) {
        codes.push_back(other.fCode);
      }
    }
    if (codes.empty()) codes.push_back(body.fCode);
    if (codes.front() != body.fCode) continue;
    std::vector<dng_point> sizes;
    for (const KodakRoundCrop& round : body.fRoundCrops) sizes.emplace_back(round.fRawHeight, round.fRawWidth);
    if (sizes.empty()) sizes.emplace_back(34, 300);  // chunks, bands and groups that end short
    for (const dng_point size : sizes) {
      for (const BodyFile& file : BodyFiles(body, size, codes)) ExpectReadAsLibRawDoes(file);
    }
  }
}

/// Each coding at sizes that end part way through its chunks, bands, groups or bytes, beside LibRaw.
TEST(KodakBodies, EachCodingHoldsSizesThatAreNoMultipleOfItsGroups) {
  const struct {
    uint32_t fCode;  ///< A body of the coding's.
    std::vector<dng_point> fSizes;
  } cases[] = {
      // Chunks of 256 samples, packed groups of eight.
      {camera::kKodakDCS760C, {{33, 23}, {32, 255}, {35, 257}, {33, 258}, {32, 260}, {33, 513}, {17, 16}}},
      // Bands of 32 rows, predictions from two rows and two columns away.
      {camera::kKodakDCS460, {{33, 23}, {63, 33}, {65, 257}, {16, 17}}},
      {camera::kKodakDCS315C, {{33, 23}, {95, 63}}},
      // Lines of the JPEG frame, of one component or two.
      {camera::kKodakDCS520C, {{33, 23}, {33, 46}, {17, 258}}},
      // Twelve-bit samples packed two to three bytes, in rows of an even number of them: at an odd width the reader
      // starts each row on a byte of its own, as a strip's rows do, and LibRaw reads the rows otherwise again.
      {camera::kKodakP850, {{33, 22}, {35, 302}, {34, 46}, {24, 40}}},
  };
  for (const auto& [code, sizes] : cases) {
    for (const dng_point size : sizes) {
      for (const BodyFile& file : BodyFiles(*FindKodakBody(code), size, {code})) ExpectReadAsLibRawDoes(file);
    }
  }
}
