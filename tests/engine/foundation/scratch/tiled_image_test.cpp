/*
 * Writes pixels that can be recomputed from their place and a seed, forces tiles out of memory,
 * and compares what is read back. The first tests check tile sizes, the grid and the settings
 * without starting a scratch system. The later ones use a fixture that starts one with 8192-byte
 * tiles in a temporary folder and stops it again. Settings, budget and the current system are
 * shared by the whole process, so a test that changes the settings has to put them back. Resident
 * bytes and memory statistics tell whether a tile is in memory or in the file.
 */
#include "foundation/scratch/tiled_image.h"

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <random>

#include "foundation/core/tile_iterator.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/parallel_for.h"
#include "foundation/image/simple_image.h"
#include "foundation/platform/folders.h"
#include "foundation/scratch/scratch.h"
#include "foundation/scratch/tile_list.h"
#include "support/raises.h"
#include "support/temporary_folder.h"

namespace {

using Samples = std::vector<uint16_t>;

// The buffer points into `samples`, which must outlive it and not be resized meanwhile. Samples
// that already have the right count keep their values, which is how PutPattern passes filled ones.
dng_pixel_buffer BufferOver(Samples& samples, const dng_image& image, const dng_rect& area) {
  samples.resize(area.PixelCount() * image.Planes());
  return {area, 0, image.Planes(), PixelType::kUint16, PlanarConfiguration::kInterleaved, samples.data()};
}

/// Samples that depend on their place and the seed alone.
Samples Pattern(const dng_image& image, const dng_rect& area, uint32_t seed) {
  Samples samples;
  for (int32_t row = area.t; row < area.b; ++row) {
    // Counts samples from column 0, not from the edge of the area, so a pixel has the same value
    // whichever area is read. The test is != because a negative left edge would wrap to a large
    // unsigned number and count up through zero.
    for (uint32_t i = area.l * image.Planes(); i != area.r * image.Planes(); ++i) {
      samples.push_back(static_cast<uint16_t>((row * 7919u + i + seed * 101) * 2654435761u >> 16));
    }
  }
  return samples;
}

void PutPattern(dng_image& image, const dng_rect& area, uint32_t seed) {
  Samples samples = Pattern(image, area, seed);
  image.Put(BufferOver(samples, image, area));
}

Samples Read(const dng_image& image, const dng_rect& area) {
  Samples samples;
  dng_pixel_buffer buffer = BufferOver(samples, image, area);
  image.Get(buffer);
  return samples;
}

bool HoldsPattern(const dng_image& image, const dng_rect& area, uint32_t seed) {
  return Read(image, area) == Pattern(image, area, seed);
}

TEST(TileList, TilesFitTheByteBudget) {
  // Settings go back to the defaults before the result is compared, so one size can't influence
  // the next or another test.
  const auto tileSize = [](dng_point size, const zv_scratch_settings& settings = {}) {
    zv_scratch::SetSettings(settings);
    const dng_point result = zv_tile_list(size, 3, 2).TileSize();
    zv_scratch::SetSettings({});
    return result;
  };
  // With 3 planes of 2 bytes, 211 * 208 * 6 is 263,328 bytes and 198 * 224 * 6 is 266,112, the
  // size that MemorySizeFor gives in the settings test below.
  EXPECT_EQ(tileSize({4000, 6000}), dng_point(211, 208));
  EXPECT_EQ(tileSize({6000, 4000}), dng_point(198, 224));
  EXPECT_EQ(tileSize({50, 100}), dng_point(50, 100));
  // A fixed size is cut down too: 512 * 512 * 6 is 1,572,864 bytes, and three halvings give
  // 196,608, where two would leave 393,216.
  EXPECT_EQ(tileSize({4000, 6000}, {.fixedTileSize = {512, 512}}), dng_point(128, 256));
  // A pixel of 6 bytes exceeds this budget, yet a tile has at least one pixel. An empty image gets
  // the same size, so its tile sides are not zero.
  EXPECT_EQ(tileSize({4, 6}, {.tileBytes = 1}), dng_point(1, 1));
  EXPECT_EQ(tileSize({0, 6}), dng_point(1, 1));
}

TEST(TiledImage, ItsGridFollowsTheView) {
  zv_image image({0, 0, 4000, 6000}, 3, PixelType::kUint16);
  // Tiles are 211 by 208 here, so two by three of them span 422 rows and 624 columns.
  EXPECT_EQ(image.AlignAreaToTiles({5, 5, 6, 6}, {2, 3}), dng_rect(0, 0, 422, 624));
  // Edges move outward on both sides of zero: row -1 goes down to -211, and column 209, one past a
  // tile's end, goes up to 416.
  EXPECT_EQ(image.AlignAreaToTiles({-1, -1, 211, 209}, {1, 1}), dng_rect(-211, -208, 211, 416));
  image.Trim({100, 100, 1000, 1000});
  // The trimmed view counts from its own corner while the tiles stay put, so the first one now
  // ends at 211 - 100 = 111 and 208 - 100 = 108.
  EXPECT_EQ(image.RepeatingTile(), dng_rect(-100, -100, 111, 108));
  // The view is 900 rows high, so 901 is outside it. The tile buffer below fails for another
  // reason: row 112 is past the first tile's end at 111, and a tile buffer can't span two tiles.
  EXPECT_RAISES(kErrorProgram, image.Trim({0, 0, 901, 10}));
  EXPECT_RAISES(kErrorProgram, dng_const_tile_buffer(image, {0, 0, 112, 10}));
  EXPECT_RAISES(kErrorBadFormat, zv_image({0, 0, 50000, 50000}, 1, PixelType::kUint8));
}

TEST(TiledImage, PixelsNeverWrittenAreZeroWhateverTheHeapHeldBefore) {
  constexpr dng_rect kArea{0, 0, 400, 600};
  for (int round = 0; round < 3; ++round) {
    {
      // Freed blocks of a tile's size, full of other pixels, for the tiles' memory to be cut from.
      std::vector<std::unique_ptr<dng_memory_block>> used;
      for (int i = 0; i < 24; ++i) {
        used.push_back(DefaultAllocator().Allocate(zv_scratch::Settings().tileBytes));
        std::ranges::fill(used.back()->Span(), 0xA5);
      }
    }
    zv_image image(kArea, 3, PixelType::kUint16);
    // Writes one row, so the tiles it touches are partly written and the rest of their memory has
    // to be cleared.
    PutPattern(image, {0, 0, 1, kArea.r}, round);
    EXPECT_TRUE(HoldsPattern(image, {0, 0, 1, kArea.r}, round));
    // Zeros, but for the marks in a partly written tile's corners.
    const Samples rest = Read(image, {1, 0, kArea.b, kArea.r});
    // Stale memory would show up as 0xA5A5, far above the 4 allowed for the marks.
    EXPECT_EQ(std::ranges::count_if(rest, [](uint16_t sample) { return sample > 4; }), 0) << round;
  }
}

TEST(ScratchSettings, GiveFewSizesAndHalfTheMemory) {
  const zv_scratch_settings settings;
  // Half of 4 GiB, less 48 bytes. The operand is 64 bits wide because 4 << 30 does not fit an int.
  // The next line shows the floor: 1 MiB of memory still gives a budget of 16 MiB.
  EXPECT_EQ(settings.DefaultBudget(uint64_t{4} << 30), 2147483600);
  EXPECT_EQ(settings.DefaultBudget(1 << 20), 16 << 20);
  // 133,056 is exactly half of 266,112, so one byte more takes the whole size, while sizes above
  // it stay as they are.
  EXPECT_EQ(settings.MemorySizeFor(133057), 266112u);
  EXPECT_EQ(settings.MemorySizeFor(133056), 133056u);
  EXPECT_EQ(settings.MemorySizeFor(300000), 300000u);
  // 135,168 is 33 * 4096, the half size 133,056 rounded up to whole blocks; 100,000 bytes alone
  // would need just 25.
  EXPECT_EQ(settings.SlotSizeFor(100000), 135168u);
  EXPECT_EQ(settings.SlotSizeFor(1), 4096u);
  EXPECT_EQ(settings.SlotSizeFor(300000), 303104u);
}

/// A scratch system with small tiles, so that small images have many.
class Scratch : public testing::Test {
 protected:
  static constexpr int64_t kTileBytes = 8192;
  static constexpr dng_rect kBounds{0, 0, 300, 400};

  void SetUp() override {
    // The folder and the tile size must be set before Start, so that the system begins with them.
    SetApplicationFolders({.temporary = fFolder.Path().c_str()});
    zv_scratch::SetSettings({.tileBytes = kTileBytes});
    zv_scratch::Start();
    ASSERT_NE(zv_scratch::Current(), nullptr);
    fHost.SetThreadCount(8);
  }

  void TearDown() override {
    // The images are locals of the test body and are gone by now, so a byte still resident means
    // that a tile was not given back.
    EXPECT_EQ(zv_scratch::ResidentBytes(), 0);
    zv_scratch::Stop();
    zv_scratch::SetSettings({});
    SetApplicationFolders({});
  }

  const test::TemporaryFolder fFolder;
  zv_host fHost;
};

TEST_F(Scratch, ViewsBehaveLikeAnImageInOneBlock) {
  std::mt19937 random(1);
  const auto partOf = [&](const dng_rect& area) {
    // Takes at most an eighth off each edge: a side of 150 loses 0 to 18 at either end and keeps
    // at least 114. Areas therefore stay large enough for the padding of -10 below.
    const auto inset = [&](uint32_t side) { return static_cast<int32_t>(random() % (side / 8 + 1)); };
    return dng_rect(area.t + inset(area.H()), area.l + inset(area.W()), area.b - inset(area.H()),
                    area.r - inset(area.W()));
  };
  for (uint32_t round = 0; round < 16; ++round) {
    const dng_rect bounds(10, 20, 160, 220);
    zv_image tiled(bounds, 2, PixelType::kUint16);
    dng_simple_image plain(bounds, 2, PixelType::kUint16);
    const auto both = [&](auto action) {
      action(tiled);
      action(plain);
      // A failed ASSERT leaves just this lambda, skipping the pixel comparison, and the rounds go
      // on.
      ASSERT_EQ(tiled.Bounds(), plain.Bounds());
      EXPECT_TRUE(Read(tiled, tiled.Bounds()) == Read(plain, plain.Bounds())) << "round " << round;
    };
    both([&](dng_image& image) { PutPattern(image, bounds, 0); });
    // The first code goes through all eight orientations twice in 16 rounds; the second adds a
    // random one on top of the trimmed view.
    for (const uint32_t code : {round % 8, static_cast<uint32_t>(random() % 8)}) {
      both([&](dng_image& image) { image.Rotate(dng_orientation(code)); });
      // The area is drawn in the capture, once for both images. Drawn in the body, it would differ
      // between them.
      both([area = partOf(plain.Bounds())](dng_image& image) { image.SetConstant(0x1234, area); });
      both([area = partOf(plain.Bounds())](dng_image& image) { PutPattern(image, area.Padded(-10), 1); });
      both([area = partOf(plain.Bounds())](dng_image& image) { image.Trim(area); });
    }
  }
}

TEST_F(Scratch, ClonesAreIndependentAndViewsAreNot) {
  zv_image image(kBounds, 1, PixelType::kUint16);
  PutPattern(image, kBounds, 0);
  const int64_t resident = zv_scratch::ResidentBytes();
  const auto filled = image.Clone();
  const auto kept = image.Clone();
  // Filling a clone releases its share of the tiles and takes no memory for the constant, while
  // `image` and `kept` still hold the pixels, so the resident bytes don't move.
  filled->SetConstant(5, kBounds);
  EXPECT_EQ(zv_scratch::ResidentBytes(), resident);
  EXPECT_TRUE(HoldsPattern(image, kBounds, 0));

  // `kept` shares these tiles and did not mark them discardable, so the purge must save them
  // instead of dropping them.
  image.SetAllDiscardable(true);
  zv_scratch::PurgeToPercent(0);
  // Copying the image object makes a view of the same pixels, unlike Clone, so writing through it
  // changes `image` but not `kept`.
  zv_image view(image);
  PutPattern(view, kBounds, 1);
  EXPECT_TRUE(HoldsPattern(image, kBounds, 1));
  EXPECT_TRUE(HoldsPattern(*kept, kBounds, 0));
}

TEST_F(Scratch, UniformTilesTakeNoMemory) {
  zv_image image(kBounds, 1, PixelType::kUint16);
  Samples white(kBounds.PixelCount(), 0xFFFF);
  image.Put(BufferOver(white, image, kBounds));
  EXPECT_EQ(image.IsConstantArea(kBounds), 0xFFFFu);
  EXPECT_EQ(image.MemoryStats().fMemoryBytes, 0u);

  float sample = 0;
  dng_pixel_buffer buffer({9, 9, 10, 10}, 0, 1, PixelType::kFloat, PlanarConfiguration::kInterleaved, &sample);
  image.Get(buffer);
  EXPECT_EQ(sample, 1.0f);

  // One differing pixel ends the uniformity of its tile. Filling the whole tile below makes it
  // uniform again, though not the image, whose other tiles are still white.
  image.SetConstant(0, {9, 9, 10, 10});
  EXPECT_EQ(image.IsConstantArea(kBounds), std::nullopt);
  EXPECT_EQ(Read(image, {9, 8, 10, 11}), (Samples{0xFFFF, 0, 0xFFFF}));
  image.SetConstant(0, image.RepeatingTile());
  EXPECT_EQ(image.IsConstantArea(image.RepeatingTile()), 0u);
  EXPECT_EQ(image.IsConstantArea(kBounds), std::nullopt);
}

TEST_F(Scratch, DiscardableTilesAreDroppedAndOthersSaved) {
  zv_image image(kBounds, 1, PixelType::kUint16);
  const dng_rect first = image.RepeatingTile();
  const dng_rect second = first + dng_point(first.b, 0);
  EXPECT_FALSE(image.AreaTilesReady(first));
  PutPattern(image, first | second, 0);
  image.SetAllDiscardable(true);
  image.SetDiscardable(second, false);
  EXPECT_TRUE(image.AreaTilesReady(first | second));

  EXPECT_TRUE(zv_scratch::PurgeToPercent(0));
  // One tile's worth on disk: the second was saved, and the first, still discardable, was dropped
  // without being written.
  EXPECT_EQ(image.MemoryStats().fDiskBytes, kTileBytes);
  EXPECT_FALSE(image.AreaTilesReady(first));
  EXPECT_TRUE(HoldsPattern(image, second, 0));
  image.EmptyTiles(second);
  EXPECT_FALSE(image.AreaTilesReady(second));
}

TEST_F(Scratch, LockedAndRecentlyUsedTilesStayInMemory) {
  const dng_rect area(0, 0, 64, 64);
  zv_image locked(area, 1, PixelType::kUint16), used(area, 1, PixelType::kUint16), idle(area, 1, PixelType::kUint16);
  // The loan locks its tile until the end of the test. It is declared after the images so that it
  // is released before them.
  const dng_dirty_tile_buffer loan(locked, area);
  PutPattern(used, area, 0);
  PutPattern(idle, area, 0);
  // Reading makes `used` more recent than `idle`, which was written later. Two percent of 100
  // tiles leaves room for two: the locked one and this one.
  Read(used, area);
  zv_scratch::SetMemoryBudget(100 * kTileBytes);
  EXPECT_TRUE(zv_scratch::PurgeToPercent(2));
  EXPECT_EQ(used.MemoryStats().fMemoryBytes, kTileBytes);
  EXPECT_EQ(idle.MemoryStats().fMemoryBytes, 0u);
  // The locked tile can't go, so the purge reports failure and exactly that tile stays.
  EXPECT_FALSE(zv_scratch::PurgeToPercent(0));
  EXPECT_EQ(zv_scratch::ResidentBytes(), kTileBytes);
}

TEST_F(Scratch, ImagesLargerThanTheBudgetAreReadAgainWithoutBeingWrittenAgain) {
  // Without the writer in the background, each tile goes out when one more comes in.
  zv_scratch::SetSettings({.tileBytes = kTileBytes, .lowPercent = 100});
  constexpr int32_t kTiles = 16;
  const dng_rect bounds(0, 0, kTiles * 64, 64);
  zv_image image(bounds, 1, PixelType::kUint16);
  // The counts below rest on this size: 64 * 64 * 2 is 8192 bytes, so the image has 16 tiles and
  // the budget holds 8.
  ASSERT_EQ(image.RepeatingTile().Size(), dng_point(64, 64));
  zv_scratch::SetMemoryBudget(kTiles / 2 * kTileBytes);
  PutPattern(image, bounds, 0);
  // The writer may still be at work from before, and then writes one more while a tile goes out.
  const uint64_t written = image.MemoryStats().fDiskBytes;
  EXPECT_GE(written, kTiles / 2 * kTileBytes);
  EXPECT_LE(written, (kTiles / 2 + 1) * kTileBytes);

  // Read in order, the tiles that came back from the file make room for the rest, which are never written: only the
  // first few make room before there are enough of them.
  const auto readInOrder = [&](uint32_t seed) {
    for (int32_t top = 0; top < bounds.b; top += 64) EXPECT_TRUE(HoldsPattern(image, {top, 0, top + 64, 64}, seed));
  };
  for (int pass = 0; pass < 3; ++pass) readInOrder(0);
  EXPECT_LE(image.MemoryStats().fDiskBytes, written + 3 * kTileBytes);

  // A tile written after it came back is saved anew.
  PutPattern(image, bounds, 1);
  // Pushes everything out, so the reads below would show seed 0 if a tile's old copy in the file
  // were still used.
  EXPECT_TRUE(zv_scratch::PurgeToPercent(0));
  readInOrder(1);
}

TEST_F(Scratch, ThreadsShareAnImageTenTimesTheBudget) {
  const dng_rect bounds(0, 0, 600, 1100);
  // 600 * 1100 pixels of 6 bytes are 3,960,000 bytes, so the budget is 396,000 and at least nine
  // tenths of the image must be on disk.
  const int64_t budget = bounds.PixelCount() * 3 * 2 / 10;
  zv_scratch::SetMemoryBudget(budget);
  zv_image image(bounds, 3, PixelType::kUint16);
  // Pieces that do not match the tiles make the threads meet in them.
  const auto forEachPiece = [&](auto action) {
    ParallelForTiles(fHost, bounds, {0, 0, 25, 70}, [&](const dng_rect& piece, uint32_t) { action(piece); });
  };
  forEachPiece([&](const dng_rect& piece) { PutPattern(image, piece, 0); });
  EXPECT_LE(zv_scratch::ResidentBytes(), budget);
  EXPECT_GT(image.MemoryStats().fDiskBytes, 8u * budget);

  const auto clone = image.Clone();
  // The clone shares its tiles with the image at first. Each piece writes to one and then the
  // other, with a check between, so threads split shared tiles while others use them. Pieces don't
  // overlap, so each check sees its own writes.
  forEachPiece([&](const dng_rect& piece) {
    PutPattern(*clone, piece, 1);
    EXPECT_TRUE(HoldsPattern(image, piece, 0));
    PutPattern(image, piece, 2);
  });
  forEachPiece(
      [&](const dng_rect& piece) { EXPECT_TRUE(HoldsPattern(*clone, piece, 1) && HoldsPattern(image, piece, 2)); });
  // Although tiles are on disk at this point, the scratch file shows no name in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(fFolder.Path()));
}

TEST_F(Scratch, AFullDiskIsAnErrorAndLosesNoPixels) {
  zv_image image(kBounds, 1, PixelType::kUint16);
  PutPattern(image, kBounds, 0);

  rlimit usual;
  getrlimit(RLIMIT_FSIZE, &usual);
  // Room for three tiles and 100 bytes, so a fourth tile in a file would cross the limit partway.
  const rlimit small = {3 * kTileBytes + 100, usual.rlim_max};
  // By default this signal ends the process; ignored, it lets the write fail with an error
  // instead.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  zv_scratch::SetMemoryBudget(4 * kTileBytes);
  // Larger than what every stream of the scratch file can take within the limit.
  const dng_rect larger(0, 0, 8 * kBounds.b, kBounds.r);
  zv_image another(larger, 1, PixelType::kUint16);
  const dng_error_code error = test::RaisedCode([&] { PutPattern(another, larger, 0); });
  // The limit holds for every file the process writes, so it is lifted before anything is checked
  // or reported.
  setrlimit(RLIMIT_FSIZE, &usual);

  EXPECT_EQ(error, kErrorMemoryFull);
  // Tiles that could not be written out must have stayed in memory.
  EXPECT_TRUE(HoldsPattern(image, kBounds, 0));
}

TEST_F(Scratch, ImagesOutliveTheSystemAndWorkWithoutOne) {
  zv_image before(kBounds, 1, PixelType::kUint16);
  PutPattern(before, kBounds, 0);
  // Moves the tiles to the first system's file, which `before` must still be able to read after
  // the next Start replaces that system.
  zv_scratch::PurgeToPercent(0);
  // /dev/null is not a folder, so no scratch file can be made below it and Start leaves no current
  // system.
  SetApplicationFolders({.temporary = "/dev/null/nowhere"});
  zv_scratch::Start();
  EXPECT_EQ(zv_scratch::Current(), nullptr);

  zv_image after(kBounds, 1, PixelType::kUint16);
  after.CopyArea(before, kBounds, 0, 1);
  EXPECT_TRUE(HoldsPattern(after, kBounds, 0));
}

}  // namespace
