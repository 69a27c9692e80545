#include "render/pyramid/negative_levels.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "foundation/platform/folders.h"
#include "foundation/scratch/scratch.h"
#include "foundation/scratch/tiled_image.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/engine_negative.h"
#include "render/pyramid/box_pyramid.h"
#include "support/dng_files.h"
#include "support/images.h"
#include "support/temporary_folder.h"

namespace test {
namespace {

/// A mosaic with detail in every pixel, so that a misplaced block shows, and a crop with odd corners and sides that
/// reaches the picture's right edge, which its level then repeats.
Bytes MosaicDNG() {
  zv_host host;
  auto negative = Photograph(host, {603, 905}, Noise);
  negative->SetDefaultCropOrigin(6, 3);
  negative->SetDefaultCropSize(899, 597);
  return DNGOf(*negative);
}

class NegativeLevels : public testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    SetApplicationFolders({.temporary = fFolder.Path().c_str()});
    zv_scratch::Start();
    fHost.SetThreadCount(GetParam());
  }

  void TearDown() override {
    zv_scratch::SetMemoryBudget(0);
    zv_scratch::Stop();
    SetApplicationFolders({});
  }

  const TemporaryFolder fFolder;
  zv_host fHost;
};

TEST_P(NegativeLevels, AreTheMeansOfTheLevelBeforeWhereTilesGoToTheScratchFileThread) {
  const Bytes file = MosaicDNG();
  // A tenth of the picture, so that most of its tiles are written out while it is made and read back for the levels.
  zv_scratch::SetMemoryBudget(603 * 905 * 3 * 2 / 10);
  dng_stream stream(file);
  const auto negative = ReadNegative(fHost, stream);
  ASSERT_TRUE(negative->HasLevel(3));
  EXPECT_GT(static_cast<const zv_image*>(negative->FullImage())->MemoryStats().fDiskBytes, 0u);

  for (uint32_t level = 1; negative->HasLevel(level); ++level) {
    SCOPED_TRACE(level);
    const dng_image& finer = *negative->LevelImage(level - 1);
    const dng_rect area = negative->LevelBounds(level - 1);
    const dng_rect bounds = negative->LevelBounds(level);
    ASSERT_EQ(NextLevelBounds(area), bounds);
    // One thread, in order, from a copy in memory.
    zv_host plain;
    plain.SetThreadCount(1);
    const auto copy = ImageOf(
        finer.Bounds(), finer.Planes(), finer.GetPixelType(),
        [&, pixels = Pixels(finer)](int32_t row, int32_t col, uint32_t plane) { return pixels(row, col, plane); });
    const auto expected = MakeImage(plain, bounds, finer.Planes(), finer.GetPixelType());
    BuildPyramidLevel(plain, *copy, *expected, {2, 2}, bounds, {.fOrigin = area.TL()});
    EXPECT_EQ(Pixels(*negative->LevelImage(level)), Pixels(*expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, NegativeLevels, testing::Values(1u, 8u));

}  // namespace
}  // namespace test
