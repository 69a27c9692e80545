/*
 * Checks that value masks drawn through the tile cache match those drawn directly, and that the
 * cache drops planes by its limits. The fixture draws the same settings under two render kinds:
 * kSave gives the direct result that serves as the reference, and kScreen the cached one. The
 * cache is found through the negative, so its tiles carry over from one drawing to the next within
 * a test. The later tests use zv_holder_cache by itself, with planes named by single letters and
 * tiles made on the spot.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "foundation/host/engine_host.h"
#include "render/context/render_context.h"
#include "render/pipe/pipe.h"
#include "stages/masks/mask_sources.h"
#include "support/masks.h"
#include "support/renders.h"

namespace test {
namespace {

/// Reaches beyond the picture on all sides.
constexpr dng_rect kArea(-20, -30, 220, 310);

class MaskCache : public testing::Test {
 protected:
  std::shared_ptr<const zv_mask_sources> Sources(RenderKind kind) {
    // This changes fParams and leaves the kind set, so sources must be made on one thread, before
    // others start to draw.
    fParams.fView.SetRenderKind(kind);
    zv_pipe pipe("MaskCache");
    return MaskSourcesOf(zv_render_pipe_context(fHost, pipe, *fNegative, fParams, fLevel));
  }

  // It is static and has a worker of its own, so threads that call it share nothing but the
  // sources.
  static Pixels Draw(const zv_mask_sources& sources, LocalValue slot) {
    zv_pipe_worker worker;
    // The fill of 9 is far from any mask value here, so a sample that just one of two drawings
    // leaves unwritten shows up as a difference.
    Pixels pixels(kArea, 1, Flat({9}));
    sources.RenderValueMask(worker, slot, kArea, {pixels.samples.data(), kArea.W()});
    return pixels;
  }

  double Random(double low = 0, double high = 1) { return std::uniform_real_distribution(low, high)(fRandom); }
  dng_point_real64 RandomPoint() { return {Random(), Random()}; }

  // A quarter of the masks are gradients, a quarter radials and half strokes.
  std::unique_ptr<zv_mask> RandomMask() {
    std::unique_ptr<zv_mask> mask;
    if (const double choice = Random(); choice < 0.25) {
      mask = Gradient(RandomPoint(), RandomPoint()).Clone();
    } else if (choice < 0.5) {
      mask = Radial(RandomPoint(), {Random(0.05, 0.3), Random(0.05, 0.3)}, Random() < 0.5).Clone();
    } else {
      zv_mask_paint stroke = Stroke({RandomPoint(), RandomPoint(), RandomPoint()}, 0.15f);
      // A negative flow takes away from what the stroke has painted so far.
      stroke.fDabs[1].fFlow = static_cast<float>(Random(-1, 1));
      stroke.fDabs[2].fAutoMask = Random() < 0.3;
      mask = stroke.Clone();
    }
    // Clamping makes the end values common: of the span of 2.3, 0.3 falls below 0 and 1 lies above
    // 1, so about 13% of masks get exactly 0 and 43% exactly 1.
    mask->fMaskValue = std::clamp(Random(-0.3, 2), 0.0, 1.0);
    return mask;
  }

  zv_host fHost;
  // Must stay above fLevel and fParams: members are initialised in the order of their declaration,
  // and both are made from the negative.
  const std::unique_ptr<zv_negative> fNegative = MakeTestNegative({200, 280}, [](int32_t row, int32_t col) {
    const auto sample = [&](uint32_t plane) { return static_cast<float>(SmoothScene(row, col, plane)); };
    return std::array{sample(0), sample(1), sample(2)};
  });
  const zv_level_geometry fLevel{*fNegative, 0};
  zv_params fParams = SettingsFor(*fNegative);
  // The fixed seed repeats the same masks on each run.
  std::mt19937 fRandom{7};
};

TEST_F(MaskCache, AgreesWithDirectDrawingOnEightThreadsAsCorrectionsChange) {
  for (int round = 0; round < 8; ++round) {
    // Corrections pile up over the rounds, so tiles cached for the earlier ones meet new settings
    // each time.
    zv_local_correction& added = AddCorrection(fParams, RandomMask(), LocalValue::kDehaze, 0.7f);
    added.SetValue(LocalValue::kLuminanceNoise, static_cast<float>(Random(-1, 1)));
    for (int more = round % 3; more > 0; --more) added.fMasks.push_back(RandomMask());
    if (round % 3 == 1) added.fRangeMask = {.fType = RangeMaskType::kLuminance, .fLumMin = 0.4f, .fModels = {}};
    // The warp changes once tiles are in the cache, and stays changed for rounds 6 and 7.
    if (round == 5) fParams[Setting::kPerspectiveVertical] = 30;
    // These limits also move the range masks added in rounds 1 and 4, whose own settings are
    // unchanged.
    if (round == 7) fParams.fAdjust.fRangeMaskMapInfo = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.8f, 1, 1}, {}};

    const auto direct = Sources(RenderKind::kSave), cached = Sources(RenderKind::kScreen);
    const std::array slots = {LocalValue::kDehaze, LocalValue::kLuminanceNoise};
    const std::array expected = {Draw(*direct, slots[0]), Draw(*direct, slots[1])};
    // Declared last, so it is destroyed first: the threads are joined before the sources and
    // expected pixels they refer to go away, and before the next round changes fParams.
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < 8; ++i) {
      // Four threads draw each slot, so several ask for the same tile at once. The index is
      // captured by value because the loop goes on while the thread runs.
      threads.emplace_back(
          [&, i] { EXPECT_LT(MaxDifference(Draw(*cached, slots[i % 2]), expected[i % 2]), 1e-6) << round; });
    }
  }
  // Without this, the comparisons would also pass if nothing had been cached.
  EXPECT_GT(GetMaskCache(*fNegative)->PixelBytes(), 0);
}

TEST_F(MaskCache, AGrowingStrokeKeepsItsTilesUnlessTheWarpHasChanged) {
  zv_mask_paint stroke = Stroke({{0.2, 0.2}, {0.2, 0.7}, {0.85, 0.2}}, 0.05f);
  zv_local_correction& correction = AddCorrection(fParams, stroke, LocalValue::kDehaze, 1);
  const auto bytesAfterDrawing = [&] {
    // Replaces the correction's mask by a fresh copy of the stroke, so reuse cannot depend on it
    // being the same object.
    correction.fMasks = {stroke};
    const Pixels direct = Draw(*Sources(RenderKind::kSave), LocalValue::kDehaze);
    EXPECT_EQ(Draw(*Sources(RenderKind::kScreen), LocalValue::kDehaze), direct);
    return GetMaskCache(*fNegative)->PixelBytes();
  };
  const uint64_t first = bytesAfterDrawing();
  EXPECT_EQ(bytesAfterDrawing(), first);

  stroke.fDabs.push_back({{0.2, 0.22}, 0.05f, -0.5f, 0});
  // Were the longer stroke to share nothing with the shorter one, its own tiles would come on top
  // of the old ones and about double the bytes.
  EXPECT_LT(bytesAfterDrawing(), 2 * first);
  stroke.fDabs.push_back({{0.2, 0.24}, 0.05f, 1, 0});
  fParams[Setting::kPerspectiveVertical] = 30;
  // The byte count does not matter here. The call is made for the comparison inside it, which
  // fails if tiles from before the warp are used.
  bytesAfterDrawing();
}

constexpr uint64_t kTileBytes = zv_mask_tile::kSide * zv_mask_tile::kSide * sizeof(float);

dng_fingerprint Name(uint8_t name) {
  dng_md5_printer printer;
  printer.ProcessValues(name);
  return printer.Result();
}

TEST(HolderCache, DropsThePlanesUnusedForLongestAndRetriesAFailedTile) {
  // What three planes take when two of them have a tile, pixels and records together.
  uint64_t twoPlanes = 0;
  {
    zv_holder_cache cache;
    // The third plane has no tile, as at the moment in the loop below when 'c' has been added but
    // not yet computed. The byte limit thus just holds until its tile arrives.
    cache.FindOrAdd(Name('c'));
    for (const uint8_t name : {'a', 'b'}) {
      cache.Obtain(*cache.FindOrAdd(Name(name)), {}, [&] { return std::make_shared<const zv_mask_tile>(cache); });
    }
    twoPlanes = cache.PixelBytes() + cache.BookkeepingBytes();
    EXPECT_EQ(cache.PixelBytes(), 2 * kTileBytes);
  }
  for (const zv_mask_cache_limits limits : {zv_mask_cache_limits{.fImages = 2}, {.fBytes = twoPlanes}}) {
    zv_holder_cache cache(limits);
    const auto holder = [&](uint8_t name) { return cache.FindOrAdd(Name(name)); };
    const auto compute = [&] { return std::make_shared<const zv_mask_tile>(cache); };
    // The return type is spelled out because a body that only throws would give void. The failure
    // must not stick: the next line computes the same tile of 'a' with success.
    EXPECT_ANY_THROW(cache.Obtain(*holder('a'), {}, []() -> zv_mask_tile_ref { throw std::bad_alloc(); }));
    for (const uint8_t name : {'a', 'b'}) cache.Obtain(*holder(name), {}, compute);
    // Looking up 'a' also marks it as used, which leaves 'b' as the plane unused for longest when
    // 'c' needs room.
    EXPECT_TRUE(cache.Find(*holder('a'), {}));
    cache.Obtain(*holder('c'), {}, compute);
    cache.PurgeOrphans();
    EXPECT_TRUE(cache.Find(*holder('a'), {}));
    EXPECT_FALSE(cache.Find(*holder('b'), {}));
    EXPECT_EQ(cache.PixelBytes(), 2 * kTileBytes);
    EXPECT_EQ(cache.ImageCount(), 2u);
  }
}

TEST(HolderCache, CountsTheRecordsOfTilesWithoutPixelsAndForgetsThemWithTheirPlanes) {
  // A plane of constant tiles holds no pixels, but each tile and cell is kept in memory all the same.
  constexpr int32_t kTiles = 2000;
  zv_holder_cache cache({.fBytes = 256 << 10});
  const zv_holder_ref flat = cache.FindOrAdd(Name('a'));
  for (int32_t i = 0; i < kTiles; ++i) {
    // Each tile starts one tile's width after the last, so the plane gets 2000 separate entries.
    cache.Obtain(*flat, {0, i * zv_mask_tile::kSide},
                 [&] { return std::make_shared<const zv_mask_tile>(cache, 0.5f); });
  }
  EXPECT_EQ(cache.PixelBytes(), 0u);
  EXPECT_GT(cache.BookkeepingBytes(), kTiles * (sizeof(zv_mask_tile) + 2 * sizeof(void*)));
  EXPECT_TRUE(cache.Find(*flat, {})) << "the plane was in use while it grew";

  const zv_holder_ref pixels = cache.FindOrAdd(Name('b'));
  cache.Obtain(*pixels, {}, [&] { return std::make_shared<const zv_mask_tile>(cache); });
  // The reference flat is still held, yet its tiles are gone: holding a reference does not keep a
  // plane, being in the midst of an Obtain does.
  EXPECT_FALSE(cache.Find(*flat, {}));
  EXPECT_TRUE(cache.Find(*pixels, {}));
  EXPECT_LT(cache.BookkeepingBytes(), 4096u);

  // A constant tile keeps every record that a tile of pixels keeps, but for the block of its pixels.
  const auto bookkeeping = [](bool constant) {
    zv_holder_cache one;
    const zv_holder_ref plane = one.FindOrAdd(Name('a'));
    for (int32_t i = 0; i < 64; ++i) {
      one.Obtain(*plane, {0, i * zv_mask_tile::kSide}, [&] {
        return constant ? std::make_shared<const zv_mask_tile>(one, 0.5f) : std::make_shared<const zv_mask_tile>(one);
      });
    }
    return one.BookkeepingBytes();
  };
  const uint64_t constant = bookkeeping(true);
  // The subtraction is unsigned, so if tiles of pixels counted fewer records than constant ones,
  // it would wrap to a huge number and fail too.
  EXPECT_LT(bookkeeping(false) - constant, constant / 2);
}

TEST(HolderCache, KeepsTheTilesOfPlanesThatAreInUseBeyondTheLimits) {
  // Each plane is made from the next: all are in use until the first is done, and only the last is not.
  zv_holder_cache cache({.fImages = 1});
  std::vector<zv_holder_ref> chain;
  for (const uint8_t name : {'a', 'b', 'c', 'd'}) chain.push_back(cache.FindOrAdd(Name(name)));
  // Each call computes the next plane from within its own Obtain, so the four calls are nested. It
  // is a std::function so that the lambda can call itself.
  std::function<zv_mask_tile_ref(size_t)> make = [&](size_t index) {
    return cache.Obtain(*chain[index], {}, [&, index] {
      if (index + 1 < chain.size()) make(index + 1);
      // The next plane, just made, kept its tile as long as it was in use; the planes beyond it have lost theirs.
      EXPECT_EQ(cache.ImageCount(), std::min(index + 2, chain.size())) << index;
      return std::make_shared<const zv_mask_tile>(cache);
    });
  };
  make(0);
  EXPECT_TRUE(cache.Find(*chain[0], {}));
  EXPECT_EQ(cache.ImageCount(), 1u);
}

}  // namespace
}  // namespace test
