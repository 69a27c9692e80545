// The raw samples that are cut short or have lost their data: a file of a kind that the engine reads is damaged, never
// of a kind that it does not read. Padded with zeros to the end of the data that its own directories give, it is
// accepted, and fails, if at all, on the zeros, as damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "support/files.h"

namespace {

enum class Outcome { kOpens, kDamaged, kNotRead };

/// What becomes of reading the bytes, with the pixels or without.
Outcome Read(const test::Bytes& bytes, bool pixels, std::string& failure) {
  zv_host host;
  host.SetNeedsImage(pixels);
  dng_stream stream(bytes);
  try {
    ReadNegative(host, stream);
    return Outcome::kOpens;
  } catch (const dng_exception& error) {
    failure = error.what();
    const bool damaged = error.ErrorCode() == kErrorBadFormat || error.ErrorCode() == kErrorEndOfFile;
    return damaged ? Outcome::kDamaged : Outcome::kNotRead;
  }
}

TEST(CutRawSamples, AreDamagedAsTheyAreAndAcceptedWhenPadded) {
  SKIP_WITHOUT_SAMPLES();
  struct Case {
    const char* name;
    /// The end of the last block of data that the file's directories give (ExifTool's offsets and lengths, or the
    /// maker's own), where it lies beyond the file; 0 where the file holds all that its directories give.
    uint64_t dataEnd;
    /// Whether the padded file opens without its pixels: not where the cut fell inside the directories or their values,
    /// or the zeros hold what the reader must see to know the file.
    bool opensPadded = true;
  };
  const Case cases[] = {
      {"apple-iphone-12-pro-stripped.dng", 0},
      {"canon-eos-300d-stripped.crw", 0},
      {"canon-eos-350d-stripped.cr2", 0},
      // The header of its raw data's lossless JPEG, which tells the frame, is among the zeros.
      {"canon-eos-700d-cut.cr2", 22331531, false},
      // Cut inside its first directory, whose values and the directories after it are lost.
      {"canon-eos-70d-cut.cr2", 2447595, false},
      {"canon-eos-m50-stripped.cr3", 0},
      {"canon-powershot-s40-stripped.crw", 0},
      {"contax-n-digital-header.raw", 0},
      {"fujifilm-s5pro-stripped.raf", 0},
      {"kodak-easyshare-p850-cut.kdc", 8909517},
      {"leaf-credo-40-header.iiq", 0},
      // Cut among the values of its directory.
      {"leica-m10-cut.dng", 27426038, false},
      {"minolta-dimage-a2-header.mrw", 0},
      {"nikon-coolpix-b700-cut.nrw", 32701231},
      {"nikon-d70-stripped.nef", 0},
      // The raw data's offset, and two bytes for each sample of its 4060 x 3018 sensor.
      {"panasonic-dmc-fz38-cut.rw2", 684032 + 4060 * 3018 * 2},
      {"panasonic-dmc-lx3-stripped.rw2", 12322 + 20511792},
      // Its directories end inside the eight kilobytes that are left: its maker note is whole, its raw directory lost.
      {"sony-ilce-7m3-cut.arw", 527447, false},
      {"sony-slt-a55v-cut.arw", 17474560},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Bytes bytes = test::ReadFile(test::Sample(std::filesystem::path("raw") / c.name));
    std::string failure;
    EXPECT_NE(Read(bytes, true, failure), Outcome::kNotRead) << failure;
    if (c.dataEnd == 0) continue;
    ASSERT_GT(c.dataEnd, bytes.size());
    bytes.resize(c.dataEnd);
    EXPECT_EQ(Read(bytes, false, failure), c.opensPadded ? Outcome::kOpens : Outcome::kDamaged) << failure;
    EXPECT_NE(Read(bytes, true, failure), Outcome::kNotRead) << failure;
  }
}

/// Every raw sample of a kind, coding and camera that the engine reads, cut at a tenth and at a half of its length.
TEST(CutRawSamples, AreDamagedWhereverTheCutFalls) {
  SKIP_WITHOUT_SAMPLES();
  // Refused whole, for their coding, their kind or their camera.
  const std::string_view refused[] = {"gopro-hero6.gpr", "gopro-hero7.gpr", "kodak-easyshare-c330.raw",
                                      "canon-eos-r6-pruned.cr3"};
  for (const auto& path : test::SamplesIn("raw")) {
    const std::string name = path.filename().string();
    if (std::ranges::find(refused, name) != std::end(refused)) continue;
    const test::Bytes whole = test::ReadFile(path);
    for (const size_t parts : {10, 2}) {
      SCOPED_TRACE(name + " cut to 1/" + std::to_string(parts));
      const test::Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / parts));
      std::string failure;
      EXPECT_NE(Read(cut, true, failure), Outcome::kNotRead) << failure;
    }
  }
}

/// The D2H's raw directory gives 1648 rows, which the camera's frame needs: with fewer the file is damaged, and says
/// whose it is.
TEST(CutRawSamples, ANefWhoseStoredHeightWasMadeSmallerIsDamaged) {
  SKIP_WITHOUT_SAMPLES();
  test::Bytes bytes = test::ReadFile(test::Sample("raw/nikon-d2h.nef"));
  // The raw directory's ImageLength entry, big-endian: tag 0x0101, a long, one value, 1648.
  constexpr std::array<uint8_t, 12> kHeight = {0x01, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x06, 0x70};
  const auto entry = std::search(bytes.begin(), bytes.end(), kHeight.begin(), kHeight.end());
  ASSERT_NE(entry, bytes.end());
  // 1600 rows.
  entry[10] = 0x06;
  entry[11] = 0x40;
  zv_host host;
  dng_stream stream(bytes);
  try {
    ReadNegative(host, stream);
    ADD_FAILURE() << "opened";
  } catch (const dng_exception& error) {
    EXPECT_EQ(error.ErrorCode(), kErrorBadFormat) << error.what();
  }
  EXPECT_EQ(host.fCameraName, "Nikon D2H");
}

}  // namespace
