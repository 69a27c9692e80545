#include "raw/phaseone/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/stream.h"
#include "negative/opcodes/opcode.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/phase_one_bodies.h"
#include "raw/phaseone/decoders.h"
#include "support/files.h"
#include "support/iiq_files.h"
#include "support/raises.h"

namespace {

// The binned line of the IQ140, the smallest sensor that the reader knows.
constexpr uint32_t kWidth = 3712;
constexpr uint32_t kHeight = 2792;

test::Bytes Words(std::initializer_list<uint32_t> words) {
  test::Bytes bytes;
  for (const uint32_t w : words) {
    for (uint32_t i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  }
  return bytes;
}

uint32_t Float(float value) { return std::bit_cast<uint32_t>(value); }

std::vector<uint32_t> OpcodeIDs(const dng_opcode_list& list) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list.Entry(i).ID());
  return ids;
}

test::IiqOptions Binned(uint32_t format) { return {.fRawFormat = format, .fBinned = true}; }

TEST(ReadPhaseOne, DecodesEveryFormatAsItsEncoderAndLibRawDo) {
  // Samples in the range that each format's backs write, which for 0, 2 and 8 needs every length of the coding, and
  // a width that leaves samples after the last group of eight. LibRaw's raw samples of formats 3 and 5 are already
  // mapped as our opcodes map them: 14 bits times 4, and 8 bits through the square law first.
  const auto square = [](uint16_t v) { return uint16_t(std::trunc(v * v * 0.25195263290501385 + 0.5)); };
  for (const auto& [format, maximum] : {std::pair{0u, 65535}, {2u, 65535}, {3u, 16383}, {5u, 255}, {8u, 65535}}) {
    SCOPED_TRACE(format);
    const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, uint16_t(maximum));
    const test::Bytes file = test::MakeIIQ(mosaic, Binned(format));
    const auto read = test::ReadRaw(file, ReadPhaseOne, [](zv_info&) {});
    ASSERT_TRUE(read.fNegative);
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);

    const test::JudgedRaw judged = test::LibRawSamples(file);
    ASSERT_EQ(judged.fWidth, kWidth);
    ASSERT_EQ(judged.fSamples.size(), mosaic.fSamples.size());
    size_t differ = 0;
    for (size_t i = 0; i < mosaic.fSamples.size(); ++i) {
      uint16_t expected = mosaic.fSamples[i];
      if (format == 5) expected = square(expected);
      if (format == 3 || format == 5) expected = uint16_t(4 * expected);
      differ += judged.fSamples[i] != expected;
    }
    EXPECT_EQ(differ, 0u);
  }
}

TEST(ReadPhaseOne, RowsOfAnyWidthKeepTheirLastSamplesWhole) {
  const test::Mosaic mosaic = test::SceneMosaic(12, 3, 65535, 7);
  std::vector<uint32_t> offsets;
  const test::Bytes bytes = test::EncodePhaseOneRows(mosaic, offsets);
  for (uint32_t row = 0; row < 3; ++row) {
    std::vector<uint16_t> decoded(12);
    DecodePhaseOneRow(std::span(bytes).subspan(offsets[row]), false, decoded);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), mosaic.fSamples.begin() + row * 12));
  }
}

TEST(ReadPhaseOne, FormatsAddTheirMappingAndTheTrim) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 16383);
  const auto ids = [&](uint32_t format) {
    const auto read = test::ReadRaw(test::MakeIIQ(mosaic, Binned(format)), ReadPhaseOne, [](zv_info&) {});
    return OpcodeIDs(read.fNegative->OpcodeList1());
  };
  EXPECT_EQ(ids(5), (std::vector<uint32_t>{kOpcodeMapTable, kOpcodeMapPolynomial, kOpcodeTrimBounds}));
  EXPECT_EQ(ids(3), (std::vector<uint32_t>{kOpcodeMapPolynomial, kOpcodeTrimBounds}));
  EXPECT_EQ(ids(8), (std::vector<uint32_t>{kOpcodeTrimBounds}));
  EXPECT_EQ(ids(0), (std::vector<uint32_t>{kOpcodeTrimBounds}));
}

TEST(ReadPhaseOne, RecognisesItsBacksBySize) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 100);
  const auto raised = [&](const test::IiqOptions& options) {
    return test::RaisedCode([&] { test::ReadRaw(test::MakeIIQ(mosaic, options), ReadPhaseOne, [](zv_info&) {}); });
  };
  // The binned line's size needs the binned mode, else the file is damaged; an unknown back, or a format that the
  // backs write and the reader does not decode, is refused as a raw file; a format that no back writes, or a file
  // that names no back, is damaged.
  auto options = Binned(0);
  options.fBinned = false;
  EXPECT_EQ(raised(options), kErrorBadFormat);
  EXPECT_EQ(raised(Binned(4)), kErrorUnsupportedRawFormat);
  EXPECT_EQ(raised(Binned(6)), kErrorUnsupportedRawFormat);
  EXPECT_EQ(raised(Binned(9)), kErrorBadFormat);
  // Format 6 is refused only where the pixels are wanted: a read of the metadata alone takes them.
  zv_host metadata;
  metadata.SetNeedsImage(false);
  const auto described = test::ReadRaw(test::MakeIIQ(mosaic, Binned(6)), ReadPhaseOne, [](zv_info&) {}, &metadata);
  ASSERT_TRUE(described.fNegative);
  EXPECT_FALSE(described.fNegative->Stage1Image());
  options = Binned(0);
  options.fModel = "IQ999";
  EXPECT_EQ(raised(options), kErrorUnsupportedRawFormat);
  options.fModel = "";
  EXPECT_EQ(raised(options), kErrorBadFormat);
  // A file without the block is not this reader's.
  EXPECT_FALSE(test::ReadRaw(test::MakeIIQ(mosaic, Binned(0)), ReadPhaseOne, [](zv_info& info) {
                 test::SharedOf(info).fPhaseOne.fPresent = false;
               }).fNegative);
}

TEST(ReadPhaseOne, TheISOGainFollowsTheGroup) {
  zv_phase_one_values values;
  values.fBaseISO = 35;
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kEarly, 50, values), 0);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kEarly, 400, values), 4);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kA, 50, values), 1.4);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kA, 100, values), 2.8);
  EXPECT_DOUBLE_EQ(PhaseOneISOGain(PhaseOneGroup::kB, 70, values), 1.06 * 2);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kC, 100, values), 2);  // the base limited to 50
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kC, 3200, values), 2);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kC, 6400, values), 4.3);
  EXPECT_EQ(PhaseOneISOGain(PhaseOneGroup::kD, 200, values), 1.7);

  // In binned mode ISO 200 counts as 50 (u = 1.4) and ISO 100 as 25 (u = 2.8): one stop apart.
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 100);
  const auto exposure = [&](uint32_t iso) {
    auto options = Binned(0);
    options.fISO = iso;
    const auto read = test::ReadRaw(test::MakeIIQ(mosaic, options), ReadPhaseOne, [](zv_info&) {});
    EXPECT_EQ(read.fNegative->NoiseScaleInfo().fMode, 1u);
    return read.fNegative->BaselineExposure();
  };
  EXPECT_NEAR(exposure(100) - exposure(200), 1, 0.01);
}

TEST(ReadPhaseOne, TheRawSizeMustBeTheBacksAndTheActiveAreaFromTheFileMustLieInside) {
  zv_phase_one_values values;
  values.fRawWidth = 8372;
  values.fRawHeight = 6316;
  values.fLeftMargin = 40;
  values.fTopMargin = 30;
  values.fWidth = 8300;
  values.fHeight = 6200;
  const auto model = PhaseOneModel(camera::kPhaseOneIQ150, values);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->fActiveArea, dng_rect(30, 40, 6230, 8340));
  values.fWidth = 8340;
  EXPECT_RAISES(kErrorBadFormat, PhaseOneModel(camera::kPhaseOneIQ150, values));
  // Any height from 6760 to 6784 for the IQ160's kin, and only that.
  values.fRawWidth = 9036;
  values.fRawHeight = 6770;
  EXPECT_TRUE(PhaseOneModel(camera::kPhaseOneIQ160, values));
  values.fRawHeight = 6759;
  EXPECT_RAISES(kErrorBadFormat, PhaseOneModel(camera::kPhaseOneIQ160, values));
  EXPECT_FALSE(PhaseOneModel(camera::kCanonEOS30D, values));
}

TEST(ReadPhaseOne, CompressedFilesMustHoldTheirTables) {
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, kHeight, 100);
  const test::Bytes file = test::MakeIIQ(mosaic, Binned(3));
  EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(file, ReadPhaseOne, [](zv_info& info) {
                  test::SharedOf(info).fPhaseOne.fStripOffsets.fCount = 4 * (kHeight - 1);
                }));
  EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(file, ReadPhaseOne, [](zv_info& info) {
                  test::SharedOf(info).fPhaseOne.fStripOffsets.fOffset = 0;
                }));
  // Per-row blacks that the file says it holds fewer of than there are rows.
  EXPECT_RAISES(kErrorBadFormat, test::ReadRaw(file, ReadPhaseOne, [](zv_info& info) {
                  test::SharedOf(info).fPhaseOne.fRowBlacks = {100, 2 * (kHeight - 1)};
                }));
  // Rows that lie in the file but past the end of the raw data's block.
  EXPECT_RAISES(kErrorEndOfFile, test::ReadRaw(file, ReadPhaseOne, [](zv_info& info) {
                  test::SharedOf(info).fPhaseOne.fRawData.fCount /= 2;
                }));
}

TEST(ReadPhaseOne, SensorCorrectionsBecomeOpcodes) {
  // Two rows, repeated: only the opcodes count.
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, 2, 100);
  auto options = Binned(8);
  options.fRows = kHeight;
  const auto flatField = [](uint16_t spacing, uint32_t planes) {
    test::Bytes d;
    for (const uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(64), uint16_t(64), spacing, spacing}) {
      d.insert(d.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    d.resize(16 + 2 * 8 * 8 * planes, 0x80);
    return d;
  };
  const test::Bytes quadratic = [] {
    test::Bytes d = {0x49, 0x49, 1, 0};
    for (uint32_t i = 0; i < 20; ++i) {
      const test::Bytes w = Words({Float(i == 2 ? 0.01f : 0)});
      d.insert(d.end(), w.begin(), w.end());
    }
    return d;
  }();
  const test::Bytes nan = [&] {
    test::Bytes d = quadratic;
    const test::Bytes w = Words({Float(std::nanf(""))});
    std::copy(w.begin(), w.end(), d.begin() + 12);
    return d;
  }();
  test::Bytes curves;
  for (uint32_t i = 0; i < 64; ++i) {
    const test::Bytes w = Words({1000 + 100 * (i % 16) + i / 16});
    curves.insert(curves.end(), w.begin(), w.end());
  }
  curves.resize(260);
  test::Bytes zeroCurves = curves;
  std::fill(zeroCurves.begin() + 64, zeroCurves.begin() + 68, 0);  // quadrant 1 has a level of 0
  options.fValues = {{542, 1}, {546, 1800}, {548, 1400}};
  options.fCalibration = {
      // Kinds 129 and 131 are kept, 7 is not.
      {1024, Words({3 | 5 << 16, 129, 10 | 0 << 16, 131, 1 | 1 << 16, 7})},
      {1024, Words({3 | 5 << 16, 7})},
      // Spacing 1 makes nothing.
      {1040, flatField(8, 1)},
      {1040, flatField(1, 1)},
      {1035, flatField(8, 2)},
      // A grid whose values the entry does not hold.
      {1035, flatField(8, 1)},
      {1054, quadratic},
      {1054, nan},
      {1056, zeroCurves},
      {1056, curves},
  };
  auto read = test::ReadRaw(test::MakeIIQ(mosaic, options), ReadPhaseOne, [](zv_info&) {});
  // Only the later of two entries of 1054 counts, and it holds a NaN: no tables from it.
  std::vector<uint32_t> expected = {kOpcodeFixBadPixelsList, kOpcodeGainMap, kOpcodeGainMap, kOpcodeGainMap};
  for (uint32_t q = 0; q < 4; ++q) expected.push_back(kOpcodeMapTable);
  expected.push_back(kOpcodeTrimBounds);
  EXPECT_EQ(OpcodeIDs(read.fNegative->OpcodeList1()), expected);
  // The IQ140 gets both stitches across its seams when not binned; binned it has none.
  EXPECT_EQ(read.fNegative->OpcodeList2().Count(), 0u);

  // The later curve of the same tag with a level of 0 is skipped instead of dividing by it.
  options.fCalibration = {{1056, curves}, {1056, zeroCurves}, {1054, nan}, {1054, quadratic}};
  read = test::ReadRaw(test::MakeIIQ(mosaic, options), ReadPhaseOne, [](zv_info&) {});
  expected = {kOpcodeMapTable, kOpcodeMapTable, kOpcodeMapTable, kOpcodeMapTable, kOpcodeTrimBounds};
  EXPECT_EQ(OpcodeIDs(read.fNegative->OpcodeList1()), expected);
  // With set 2 and no entry of 1058, 1055 is not used either.
  options.fValues[523] = 2;
  options.fCalibration = {{1055, curves}};
  read = test::ReadRaw(test::MakeIIQ(mosaic, options), ReadPhaseOne, [](zv_info&) {});
  EXPECT_EQ(OpcodeIDs(read.fNegative->OpcodeList1()), std::vector<uint32_t>{kOpcodeTrimBounds});
}

TEST(ReadPhaseOne, ADirectoryOutsideTheBlockIsIgnored) {
  // Two rows, repeated: only the opcodes count.
  const test::Mosaic mosaic = test::SceneMosaic(kWidth, 2, 100);
  auto options = Binned(8);
  options.fRows = kHeight;
  options.fCalibration = {{1024, Words({3 | 5 << 16, 129})}};
  const test::Bytes file = test::MakeIIQ(mosaic, options);
  const auto read = test::ReadRaw(file, ReadPhaseOne, [&](zv_info& info) {
    // The block cut to its header, beyond which its directory now lies.
    test::SharedOf(info).fPhaseOne.fCalibration.fCount = 12;
  });
  EXPECT_EQ(OpcodeIDs(read.fNegative->OpcodeList1()), std::vector<uint32_t>{kOpcodeTrimBounds});
}

/// The backs of the table's lines: each its own, and its binned one where it has one.
struct BackLine {
  const zv_phase_one_body* fBody;
  bool fBinned;
  const PhaseOneLine& Line() const { return fBinned ? *fBody->fBinnedLine : fBody->fLine; }
};

std::vector<BackLine> BackLines() {
  std::vector<BackLine> lines;
  for (const zv_phase_one_body& body : PhaseOneBodies()) {
    lines.push_back({&body, false});
    if (body.fBinnedLine) lines.push_back({&body, true});
  }
  return lines;
}

bool SameLine(const PhaseOneLine& a, const PhaseOneLine& b) {
  const auto area = [](const PhaseOneArea& r) { return std::tuple(r.fTop, r.fLeft, r.fBottom, r.fRight); };
  return a.fWidth == b.fWidth && a.fHeight == b.fHeight && a.fLeastHeight == b.fLeastHeight &&
         area(a.fActiveArea) == area(b.fActiveArea) && a.fCropOrigin == b.fCropOrigin &&
         a.fCropAdjustment == b.fCropAdjustment;
}

/// The active area of a back whose line takes it from the file: the margins that such a file gives.
constexpr uint32_t kFileLeft = 36, kFileTop = 6, kFileMargin = 52;

/// A host that stops a read at its first band of samples: what a file's size can fail, its directories, strips and
/// byte counts, is checked before it, and the decoders are tried at every width apart. It keeps a read of a back's
/// full size light.
class StopAtTheSamples : public zv_host {
 public:
  void SniffForAbort() override { ThrowDngError(kErrorCancelled, "stopped"); }
};

/// Every back at each raw size of each of its lines, at both ends of a range of heights, in a compressed format: an
/// uncompressed file of a back's size is hundreds of megabytes. Backs of one line are one case.
TEST(PhaseOneBodies, EveryBackOpensAtEachRawSizeOfItsLines) {
  const std::vector<BackLine> lines = BackLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const PhaseOneLine& line = lines[i].Line();
    std::string names;
    bool first = true;
    for (size_t j = 0; j < lines.size(); ++j) {
      if (lines[j].fBinned != lines[i].fBinned || !SameLine(lines[j].Line(), line)) continue;
      first = first && j >= i;
      names += (names.empty() ? "" : ", ") + std::string(lines[j].fBody->fModel);
    }
    if (!first) continue;
    for (const uint32_t height : {line.fHeight, line.fLeastHeight}) {
      if (height == 0) continue;
      SCOPED_TRACE(names + (lines[i].fBinned ? ", binned," : "") + " at " + std::to_string(line.fWidth) + " x " +
                   std::to_string(height));
      const zv_phase_one_body& body = *lines[i].fBody;
      test::IiqOptions options{.fMake = std::string(body.fMake),
                               .fModel = std::string(body.fModel),
                               .fRawFormat = 3,
                               .fBinned = lines[i].fBinned,
                               .fRows = height};
      const PhaseOneArea& a = line.fActiveArea;
      dng_rect active(a.fTop, a.fLeft, a.fBottom, a.fRight);
      if (active.IsZero()) {
        options.fValues = {
            {266, kFileLeft}, {267, kFileTop}, {268, line.fWidth - kFileMargin}, {269, height - kFileMargin}};
        active = dng_rect(int32_t(kFileTop), int32_t(kFileLeft), int32_t(height - kFileMargin + kFileTop),
                          int32_t(line.fWidth - kFileMargin + kFileLeft));
      }
      const test::Bytes file = test::MakeIIQ(test::SceneMosaic(line.fWidth, 2, 16383, height), options);
      zv_host host;
      host.SetNeedsImage(false);
      const auto read = test::ReadRaw(file, ReadPhaseOne, [](zv_info&) {}, &host);
      ASSERT_TRUE(read.fNegative);
      const auto origin = int32_t(line.fCropOrigin);
      EXPECT_EQ(read.fNegative->DefaultCropArea(), dng_rect(origin, origin, origin + active.H() + line.fCropAdjustment,
                                                            origin + active.W() + line.fCropAdjustment));
      StopAtTheSamples stopping;
      EXPECT_RAISES(kErrorCancelled, test::ReadRaw(file, ReadPhaseOne, [](zv_info&) {}, &stopping));
      // A strip table of a row less than the back has is refused before the samples.
      EXPECT_RAISES(kErrorBadFormat,
                    test::ReadRaw(
                        file, ReadPhaseOne,
                        [](zv_info& info) { test::SharedOf(info).fPhaseOne.fStripOffsets.fCount -= 4; }, &stopping));
    }
  }
}

/// The decoders' samples of a file's raw data, at any size: the reader takes only the backs' own.
std::vector<uint16_t> DecodedSamples(const test::Bytes& file) {
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const zv_phase_one_values& p = test::SharedOf(info).fPhaseOne;
  auto image = host.Make_dng_image(dng_rect::OfSize(p.fRawHeight, p.fRawWidth), 1, PixelType::kUint16);
  const auto block = std::span(file).subspan(p.fRawData.fOffset, p.fRawData.fCount);
  if (p.fRawFormat == 0 || p.fRawFormat == 2) {
    ReadPhaseOneUncompressed(host, block, false, p, *image);
  } else {
    std::vector<uint32_t> offsets(p.fRawHeight);
    for (size_t row = 0; row < offsets.size(); ++row) {
      for (uint32_t b = 0; b < 4; ++b) offsets[row] |= uint32_t(file[p.fStripOffsets.fOffset + 4 * row + b]) << 8 * b;
    }
    ReadPhaseOneRows(host, block, offsets, false, *image);
  }
  std::vector<uint16_t> samples(size_t{p.fRawWidth} * p.fRawHeight);
  dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved, samples.data());
  image->Get(buffer);
  return samples;
}

/// Each format at each width of the table's lines, and at widths that end part way through a group of eight or are
/// odd (but for format 2, whose samples come in pairs and whose backs are all of even widths), beside LibRaw, which
/// reads no picture narrower than 32 samples.
TEST(PhaseOneBodies, EachFormatDecodesEveryWidthAsLibRawDoes) {
  std::set<uint32_t> widths = {12, 17, 33, 255, 1001};
  for (const BackLine& line : BackLines()) widths.insert(line.Line().fWidth);
  const auto square = [](uint16_t v) { return uint16_t(std::trunc(v * v * 0.25195263290501385 + 0.5)); };
  for (const uint32_t width : widths) {
    for (const auto& [format, maximum] : {std::pair{0u, 65535}, {2u, 65535}, {3u, 16383}, {5u, 255}, {8u, 65535}}) {
      if (format == 2 && width % 2 != 0) continue;
      SCOPED_TRACE("format " + std::to_string(format) + " at " + std::to_string(width) + " x 25");
      const test::Mosaic mosaic = test::SceneMosaic(width, 25, uint16_t(maximum), width);
      const test::Bytes file = test::MakeIIQ(mosaic, {.fRawFormat = format});
      EXPECT_TRUE(DecodedSamples(file) == mosaic.fSamples);
      if (width < 32) continue;
      const test::JudgedRaw judged = test::LibRawSamples(file);
      ASSERT_EQ(judged.fSamples.size(), mosaic.fSamples.size());
      std::vector<uint16_t> expected = mosaic.fSamples;
      if (format == 3 || format == 5) {
        for (uint16_t& v : expected) v = uint16_t(4 * (format == 5 ? square(v) : v));
      }
      EXPECT_TRUE(judged.fSamples == expected);
    }
  }
}

}  // namespace

namespace {

// The values of a real back's block, as its maker wrote them.
TEST(PhaseOneBlock, GivesTheValuesOfALeafCredo) {
  SKIP_WITHOUT_SAMPLES();
  zv_host host;
  dng_file_stream stream(test::Sample("raw/leaf-credo-40-header.iiq"));
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  const zv_shared& shared = test::SharedOf(info);
  const zv_phase_one_values& p = shared.fPhaseOne;
  EXPECT_TRUE(p.fPresent);
  EXPECT_EQ(shared.fCameraCode, camera::kLeafCredo40);
  EXPECT_EQ(p.fRawWidth, 7372u);
  EXPECT_EQ(p.fRawHeight, 5536u);
  EXPECT_EQ(p.fRawFormat, 3u);
  EXPECT_EQ(p.fBlackLevel, 1024u);
  EXPECT_EQ(p.fSplitColumn, 3696u);
  EXPECT_EQ(p.fSplitRow, 2748u);
  EXPECT_EQ(p.fSensorTemperature, 37);
  EXPECT_EQ(p.fCalibration.fOffset, 0x138u);
  EXPECT_EQ(p.fCalibration.fCount, 1320u);
  ASSERT_EQ(shared.fAsShotNeutral.Count(), 3u);
  EXPECT_NEAR(shared.fAsShotNeutral[0], 1 / 1.30548, 1e-4);
  EXPECT_NEAR(shared.fAsShotNeutral[2], 1 / 1.41912, 1e-4);
}

}  // namespace
