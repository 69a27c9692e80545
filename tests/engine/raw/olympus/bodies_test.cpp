// Every body of the Olympus table at its raw size, in the codings that the reader takes for it, written by the tests'
// encoders and read beside LibRaw.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/host/engine_host.h"
#include "negative/sensor/linearization_info.h"
#include "raw/camera_data/olympus_bodies.h"
#include "raw/olympus/reader.h"
#include "support/bit_writer.h"
#include "support/orf_files.h"
#include "support/sensor_mosaics.h"

namespace {

enum class Coding { kCompressed, kWords, kPacked12, kPacked12InWords };

const char* NameOf(Coding coding) {
  switch (coding) {
    case Coding::kCompressed: return "compressed";
    case Coding::kWords: return "16-bit words";
    case Coding::kPacked12: return "packed 12-bit";
    case Coding::kPacked12InWords: return "12-bit in 32-bit words";
  }
  return "";
}

/// The parameters with which the coding is that of the cameras' compressed files, as LibRaw reads them: two extra
/// bits and a bias kept in 32nds, a threshold of 32, runs of 3 from magnitudes of 16 down, and a marker of 5 bytes.
constexpr std::array<uint16_t, 14> kCameraCoding = {0, 5, 0, 2, 5, 4, 3, 2, 3, 4, 7, 15, 12, 5};

test::Bytes Encode(Coding coding, const test::Mosaic& mosaic) {
  switch (coding) {
    case Coding::kCompressed: return test::EncodeOlympusCompressed(mosaic, OlympusCoding::From(kCameraCoding));
    case Coding::kPacked12: return test::EncodePacked12Blocks(mosaic);
    case Coding::kPacked12InWords: {
      // Eight samples in three little-endian words, the first sample in the first word's highest bits.
      test::BitWriter bits;
      for (const uint16_t sample : mosaic.fSamples) bits.Put(sample, 12);
      return bits.FinishLittleEndianWords();
    }
    case Coding::kWords: {
      // Twelve valid bits at the top of each little-endian word.
      test::Bytes words;
      for (const uint16_t sample : mosaic.fSamples) {
        words.insert(words.end(), {uint8_t(sample << 4), uint8_t(sample >> 4)});
      }
      return words;
    }
  }
  return {};
}

/// Rows that repeat a band of the mosaic, which is coded once: the sensors' sizes make coding every row slow in the
/// checked builds. The band's rows are even, so its mosaic goes on, and no multiple of the decoders' 16-row bands.
constexpr uint32_t kBandRows = 46;

struct Encoded {
  test::Bytes fData;
  test::Mosaic fMosaic;
};

Encoded EncodeRepeating(Coding coding, const test::Mosaic& band, uint32_t height) {
  if (coding == Coding::kCompressed) {
    return {test::EncodeOlympusCompressedRepeating(band, height, OlympusCoding::From(kCameraCoding)),
            test::RepeatBand(band, height)};
  }
  // The other layouts give each row bytes of its own, at the widths of the bodies that write them.
  return {test::RepeatBand(test::BandOfRows(Encode(coding, band), band.fHeight), height),
          test::RepeatBand(band, height)};
}

/// The packing mode of the maker note that leads the reader to the coding.
uint32_t PackingOf(Coding coding) {
  constexpr uint32_t kCompressedPacking = 3;
  constexpr uint32_t kPlain = 0;
  return coding == Coding::kCompressed ? kCompressedPacking : kPlain;
}

std::vector<Coding> CodingsOf(const zv_olympus_body& body) {
  // The bodies whose packing mode chooses the black write packed blocks for any mode but 1, which the reader takes
  // before the compressed coding; the others 16-bit words, or the SH-2's kind 12-bit samples in 32-bit words.
  if (body.fPacked12InWords) return {Coding::kCompressed, Coding::kPacked12InWords};
  if (body.fPackingChoosesBlack) return {Coding::kPacked12};
  return {Coding::kCompressed, Coding::kWords};
}

/// The note's crop: within the active area of every body, from the note's origin of 8, 8. The cameras give the origin
/// as two values, of which the reader takes the first.
constexpr uint32_t kCropMargin = 96;
constexpr uint32_t kCropOrigin = 8;

test::TiffDirectory ImageProcessing(uint32_t width, uint32_t height, uint32_t packing) {
  test::TiffDirectory directory;
  directory.Set(0x0611, kTypeShort, {12, 12})
      .Set(0x0612, kTypeShort, {kCropOrigin, 0})
      .Set(0x0613, kTypeShort, {kCropOrigin, 0})
      .Set(0x0614, kTypeLong, {double(width - kCropMargin)})
      .Set(0x0615, kTypeLong, {double(height - kCropMargin)})
      .Set(0x0620, kTypeShort, {double(packing)});
  for (uint16_t i = 0; i < 10; ++i) directory.Set(0x0640 + i, kTypeLong, {double(kCameraCoding[i])});
  for (uint16_t i = 0; i < 4; ++i) directory.Set(0x0650 + i, kTypeLong, {double(kCameraCoding[10 + i])});
  return directory;
}

TEST(OlympusBodies, EveryBodyOpensAtItsSizeInEachCodingAsLibRawReadsIt) {
  struct Case {
    const zv_olympus_body* fBody = nullptr;  ///< The first of the bodies, whose model the file names.
    std::string fBodies;
    uint32_t fCount = 0;
    bool fHighResolution = false;
  };
  std::map<std::tuple<int32_t, int32_t, Coding>, Case> cases;
  for (const zv_olympus_body& body : OlympusBodies()) {
    for (const Coding coding : CodingsOf(body)) {
      Case& c = cases[{body.fExpected.fWidth, body.fExpected.fHeight, coding}];
      if (!c.fBody) c.fBody = &body;
      c.fBodies += (c.fBodies.empty() ? "" : ", ") + std::string(body.fModel);
      ++c.fCount;
    }
    // The largest picture of a high-resolution mode, in packed blocks where the body packs it; else in 16-bit words,
    // as the compressed coding's reading depends on nothing that the body's usual size does not try.
    if (body.fHighResolution) {
      const Coding coding = body.fHighResolutionPacked12 ? Coding::kPacked12 : Coding::kWords;
      cases[{body.fHighResolution->fWidth, body.fHighResolution->fHeight, coding}] = {
          &body, std::string(body.fModel) + " in high resolution", 1, true};
    }
  }
  // The decoders know nothing of a body but its raw size and bytes, and the checks of a size that its directory,
  // crop and strip meet are made without the pixels too. So each coding is decoded at the size that most bodies
  // share, at its largest usual size and at every odd height, and its other sizes are opened without their pixels.
  std::map<Coding, std::tuple<int32_t, int32_t, Coding>> shared;
  std::map<Coding, std::tuple<int32_t, int32_t, Coding>> largest;
  for (const auto& [key, c] : cases) {
    const Coding coding = std::get<2>(key);
    if (c.fHighResolution) continue;
    if (!shared.contains(coding) || cases[shared[coding]].fCount < c.fCount) shared[coding] = key;
    const auto area = [](const auto& size) { return int64_t{std::get<0>(size)} * std::get<1>(size); };
    if (!largest.contains(coding) || area(largest[coding]) < area(key)) largest[coding] = key;
  }
  for (const auto& [key, c] : cases) {
    const auto& [width, height, coding] = key;
    const zv_olympus_body* body = c.fBody;
    const std::string& names = c.fBodies;
    const bool decoded = height % 2 != 0 || key == shared[coding] || key == largest[coding];
    SCOPED_TRACE(std::string(NameOf(coding)) + " " + std::to_string(width) + " x " + std::to_string(height) + ": " +
                 names);
    // A file that is opened without its pixels needs none.
    const Encoded encoded =
        decoded ? EncodeRepeating(coding, test::StepMosaic(width, kBandRows, 4095), height) : Encoded{};
    const test::Mosaic& mosaic = encoded.fMosaic;
    test::OrfOptions options{.fModel = std::string(body->fModel),
                             .fWidth = uint32_t(width),
                             .fHeight = uint32_t(height),
                             .fData = encoded.fData,
                             .fBits = coding == Coding::kPacked12 || coding == Coding::kPacked12InWords ? 12u : 16u};
    options.fDirectories[test::kOlympusImageProcessing] = ImageProcessing(width, height, PackingOf(coding));
    const test::Bytes file = test::MakeORF(options);
    zv_host host;
    host.SetNeedsImage(decoded);
    test::RawRead read;
    try {
      read = test::ReadRaw(file, ReadOlympus, [](zv_info&) {}, &host);
    } catch (const std::exception& refusal) {
      ADD_FAILURE() << refusal.what();
      continue;
    }
    ASSERT_TRUE(read.fNegative);
    if (!decoded) continue;
    EXPECT_TRUE(read.fSamples == mosaic.fSamples);
    // LibRaw takes the 16-bit words for compressed data.
    if (coding == Coding::kWords) continue;
    test::JudgedRaw judged = test::LibRawSamples(file);
    if (judged.fWidth != uint32_t(width) || judged.fHeight != uint32_t(height) + height % 2) {
      ADD_FAILURE() << "LibRaw reads " << judged.fWidth << " x " << judged.fHeight;
      continue;
    }
    // LibRaw reads a row more of the bodies whose height is odd, and clears the columns beyond the active area.
    const dng_linearization_info* linearization = read.fNegative->GetLinearizationInfo();
    const int32_t active =
        linearization && !linearization->fActiveArea.IsEmpty() ? linearization->fActiveArea.r : width;
    EXPECT_TRUE(test::SameWithin({judged.fSamples, judged.fWidth}, dng_rect(0, 0, height, active),
                                 {read.fSamples, uint32_t(width)}, {}));
  }
}

}  // namespace
