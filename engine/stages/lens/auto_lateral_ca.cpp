/*
 * Measures how far the colour planes of a picture are shifted against one another, tile by tile,
 * and builds a warp from the result. MakeAutoLateralCAWarp asks the cache first and otherwise goes
 * through BuildAutoLateralCAWarp to AnalyzeLateralCA. There a single pipe run filters and encodes
 * the image and gathers the tile means, and StudyLateralCA then works on both, so the run has to
 * be complete before either is read. The shifts are smoothed across neighbouring tiles and stored
 * as fractions of the crop, which frees the warp from pixel sizes.
 */
#include "stages/lens/auto_lateral_ca.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "geometry/aberration/auto_ca_encoding.h"
#include "geometry/aberration/auto_ca_warp.h"
#include "geometry/aberration/ca_study.h"
#include "geometry/lens/lens_profile_manager.h"
#include "negative/engine_negative.h"
#include "render/pipe/image_io.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/functions.h"
#include "render/stages/log2.h"
#include "render/stages/range.h"
#include "render/stages/table.h"
#include "stages/noise/rank_filters.h"

namespace {

constexpr int32_t kSmallestSide = 32;
constexpr int32_t kStudyMargin = 8;  // Twice the largest shift that is measured, 4 pixels.
// Counted from 0, rank 4 is the middle one of the nine values in a 3 x 3 neighbourhood.
constexpr double kMedianRank = 4;
// A linear level with the black level already gone; it is encoded like the pixels before it is
// compared with them.
constexpr double kClipLevel = 0.98;
constexpr double kUnclippedEnough = 0.95;

/// The encoding of 16-bit levels, with the black level taken away first, as one table. A median commutes with every map
/// that never decreases, so the medians give the same levels before both maps as between them.
std::shared_ptr<const std::vector<uint16_t>> EncodedLevels(double blackLevel) {
  auto encode = FunctionLevels16(zv_function_log_encode_auto_ca::Get());
  // Without a black level the plain encoding table is shared as it is, and no second table is
  // built.
  if (!(blackLevel > 0)) return encode;
  const auto black = FunctionLevels16(zv_affine_to_linear_function(blackLevel, /*clamp=*/true));
  auto levels = std::make_shared<std::vector<uint16_t>>(UINT16_MAX + 1);
  // The counter is wider than 16 bits, because a uint16_t would wrap after 65535 and the loop
  // would not end.
  for (size_t level = 0; level <= UINT16_MAX; ++level) (*levels)[level] = (*encode)[(*black)[level]];
  return levels;
}

}  // namespace

void AppendStages_MedianAndEncode16(zv_pipe& pipe, uint32_t planes, double blackLevel) {
  const std::vector<double> ranks(planes, kMedianRank);
  AppendStage_Rank(pipe, ranks);
  AppendStage_Rank(pipe, ranks);
  AppendStage_Levels16(pipe, EncodedLevels(blackLevel), planes);
}

std::vector<int32_t> SplitAxisIntoTiles(int32_t start, int32_t end) {
  const int32_t n = end - start;
  // Below 400 pixels there are two tiles, or one when there are fewer than 4 pixels. 1003 pixels
  // give 1003 / 200 = 5 tiles of 200, with 3 pixels left over.
  const int32_t count = n < 4 ? 1 : n < 16 ? 2 : std::max(2, int32_t(n / 200.0));
  std::vector<int32_t> sizes(size_t(count), n / count);
  // The pixels left over go one at a time to the outer tiles first, alternating ends.
  int32_t remainder = n - count * (n / count);
  // The remainder is smaller than the number of tiles, so no tile gets more than one extra pixel.
  // With 5 tiles and 3 pixels left the indices are 0, 4 and 1, and the sizes become 201, 201, 200,
  // 200, 201.
  for (int32_t i = 0; remainder > 0; ++i) {
    const size_t index = i % 2 == 0 ? size_t(i / 2) : size_t(count - 1 - i / 2);
    ++sizes[index];
    --remainder;
  }
  std::vector<int32_t> boundaries = {start};
  // The sizes add up to n, so the last boundary is exactly `end`, and there is one boundary more
  // than there are tiles.
  for (const int32_t size : sizes) boundaries.push_back(boundaries.back() + size);
  return boundaries;
}

std::vector<dng_vector> FillClippedTileMeans(int32_t rows, int32_t cols, uint32_t planes,
                                             const std::vector<double>& fractions,
                                             const std::vector<dng_vector>& means) {
  // Results go into a copy while the neighbours are read from `means`, so a tile that was filled
  // earlier does not influence the next one.
  std::vector<dng_vector> filled = means;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      const size_t index = size_t(r) * size_t(cols) + size_t(c);
      const double own = fractions[index];
      if (!(own < kUnclippedEnough)) continue;
      dng_vector sum(planes);
      double weights = 0;
      for (int32_t nr = std::max(r - 1, 0); nr <= std::min(r + 1, rows - 1); ++nr) {
        for (int32_t nc = std::max(c - 1, 0); nc <= std::min(c + 1, cols - 1); ++nc) {
          if (nr == r && nc == c) continue;
          const size_t neighbour = size_t(nr) * size_t(cols) + size_t(nc);
          // Neighbours count by their unclipped fraction, so one that is wholly clipped adds
          // nothing.
          for (uint32_t p = 0; p < planes; ++p) sum[p] += means[neighbour][p] * fractions[neighbour];
          weights += fractions[neighbour];
        }
      }
      Require(means[index].Count() == planes, "Mismatch vector sizes");
      for (uint32_t p = 0; p < planes; ++p) {
        // The small terms avoid a division by zero: weights of 1 give a factor of 1, and weights
        // of 0 give an average of 0.
        const double average = sum[p] * (1.00000001 / (weights + 1e-8));
        // The tile's own fraction decides how much of its mean stays. With a fraction of 0.5, a
        // mean of 0.6 and an average of 0.4, the result is 0.4 + 0.2 * 0.5 = 0.5.
        filled[index][p] = average + (means[index][p] - average) * own;
      }
    }
  }
  return filled;
}

std::vector<float> SmoothShiftGrid(const std::vector<float>& shifts, const std::vector<float>& weights, int32_t rows,
                                   int32_t cols) {
  Require(shifts.size() == size_t(rows) * size_t(cols), "Expected deltas to have same size as tileRows * tileCols.");
  Require(weights.size() == shifts.size(), "Expected deltas to have same number of weights.");
  std::vector<float> smoothed(shifts.size());
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      std::array<float, 9> s, w;
      size_t k = 0;
      for (const int32_t dr : {-1, 0, 1}) {
        for (const int32_t dc : {-1, 0, 1}) {
          // Beyond the border the nearest tile is repeated, so nine entries exist everywhere; a
          // corner tile enters its own neighbourhood four times.
          const size_t at = size_t(Clamp(r + dr, 0, rows - 1)) * size_t(cols) + size_t(Clamp(c + dc, 0, cols - 1));
          s[k] = shifts[at];
          w[k++] = weights[at];
        }
      }
      // The extremes are left out.
      w[size_t(std::min_element(s.begin(), s.end()) - s.begin())] = 0;
      // Both searches return the first match, so only one copy of a repeated extreme is dropped.
      // When all nine shifts are equal both find index 0, and eight weights remain.
      w[size_t(std::max_element(s.begin(), s.end()) - s.begin())] = 0;
      float sum = 0, total = 0;
      for (size_t i = 0; i < 9; ++i) {
        sum += w[i] * s[i];
        total += w[i];
      }
      // The small constant turns a total weight of 0 into a shift of 0 and pulls weakly supported
      // shifts towards 0: a total of 0.0001 halves the shift.
      smoothed[size_t(r) * size_t(cols) + size_t(c)] = sum / (total + 0.0001f);
    }
  }
  return smoothed;
}

namespace {

void AnalyzeLateralCA(zv_auto_lateral_ca_warp::Measurement& measured, dng_host& host, const dng_image& image,
                      const dng_rect& crop, double levelScale, double linearRange, double blackLevel) {
  Require((crop & image.Bounds()) == crop, "defaultCropArea extends beyond source image.");
  const uint32_t planes = image.Planes();
  Require(planes == 3 || planes == 4, "Expected 3 or 4 color planes.");
  // The margin is cut off at the image's edge, so the tiles can reach beyond the crop by up to 8
  // pixels on each side.
  const dng_rect study = crop.Padded(kStudyMargin) & image.Bounds();
  const std::vector<int32_t> colB = SplitAxisIntoTiles(study.l, study.r);
  const std::vector<int32_t> rowB = SplitAxisIntoTiles(study.t, study.b);
  Require(colB.size() >= 2, "Expected at least 2 tiles across.");
  Require(rowB.size() >= 2, "Expected at least 2 tiles down.");
  const auto rows = int32_t(rowB.size() - 1), cols = int32_t(colB.size() - 1);
  std::vector<dng_rect> tiles;
  for (size_t r = 0; r + 1 < rowB.size(); ++r) {
    // Row by row, so that tile (r, c) has index r * cols + c, as FillClippedTileMeans and
    // SmoothShiftGrid expect.
    for (size_t c = 0; c + 1 < colB.size(); ++c) tiles.emplace_back(rowB[r], colB[c], rowB[r + 1], colB[c + 1]);
  }

  // Two medians take out noise and single bright pixels; the measurement then works on logarithms.
  const bool isFloat = image.GetPixelType() == PixelType::kFloat;
  const std::unique_ptr<dng_image> encoded =
      MakeImage(host, study, planes, isFloat ? PixelType::kFloat : PixelType::kUint16);
  // The means stage comes after the encoding in the pipe, so it needs the clip level in the same
  // encoded terms, which differ between float and 16-bit images.
  const double clip =
      isFloat ? std::log2(kClipLevel + linearRange) : zv_function_log_encode_auto_ca::Get().Evaluate(kClipLevel);
  // Declared outside the pipe's block, because its results are read after the pipe is gone.
  zv_stage_non_clip_means tileMeans(planes, tiles, rows, cols, clip, isFloat);
  {
    zv_pipe pipe("AutoCA RankAndLog");
    AppendStage_GetImage(pipe, image);
    if (isFloat) {
      const std::vector<double> ranks(planes, kMedianRank);
      // Here the black level goes before the medians, while the 16-bit path takes it away in its
      // table after them.
      double pendingBlack = blackLevel;
      bool pendingPin = true;
      AppendPendingStages(pipe, pendingBlack, pendingPin, planes);
      AppendStage_Rank(pipe, ranks);
      AppendStage_Rank(pipe, ranks);
      // The black level has gone already.
      AppendStage_LinearToLog2(pipe, planes, float(linearRange), 0);
    } else {
      AppendStages_MedianAndEncode16(pipe, planes, blackLevel);
    }
    // Placed between encoding and output, so the means describe the same values that are stored in
    // `encoded`.
    pipe.AppendStage(tileMeans);
    AppendStage_PutImage(pipe, *encoded, Dither::kOff);
    pipe.PrepareAndRun(host, study, isFloat ? BufferType::k32 : BufferType::k16);
  }

  const zv_tile_means means = tileMeans.GetResults();
  const zv_ca_study_results results =
      StudyLateralCA(host, *encoded,
                     {.fFloat = isFloat,
                      .fLinearRange = float(linearRange),
                      .fRows = rows,
                      .fCols = cols,
                      .fTiles = tiles,
                      .fMeans = FillClippedTileMeans(rows, cols, planes, means.fFractions, means.fMeans),
                      .fLevelScale = levelScale});

  // Turns pixel shifts into fractions of the crop: 2 pixels on a crop 4000 wide become 0.0005. An
  // empty side gives 0 instead of a division by zero.
  const auto kH = float(crop.W() > 0 ? 1.0 / crop.W() : 0), kV = float(crop.H() > 0 ? 1.0 / crop.H() : 0);
  for (uint32_t plane = 0; plane < planes; ++plane) {
    std::vector<float> h = results.fShiftsH[plane], v = results.fShiftsV[plane];
    // The reference plane keeps the study's values as they come, neither smoothed nor scaled.
    if (int32_t(plane) != zv_auto_lateral_ca_warp::kReferencePlane) {
      h = SmoothShiftGrid(h, results.fWeightsH[plane], rows, cols);
      v = SmoothShiftGrid(v, results.fWeightsV[plane], rows, cols);
      for (float& shift : h) shift *= kH;
      for (float& shift : v) shift *= kV;
    }
    measured.fShiftsH[plane] = std::move(h);
    measured.fShiftsV[plane] = std::move(v);
  }
  const double tH = crop.W() > 0 ? 1.0 / crop.W() : 0, tV = crop.H() > 0 ? 1.0 / crop.H() : 0;
  measured.fTiles.clear();
  for (const dng_rect& tile : tiles) {
    // Top, left, bottom and right relative to the crop. Tiles in the margin fall outside 0..1: one
    // that starts 8 pixels left of a crop 1000 wide has its left at -0.008.
    measured.fTiles.push_back(
        {(tile.t - crop.t) * tV, (tile.l - crop.l) * tH, (tile.b - crop.t) * tV, (tile.r - crop.l) * tH});
  }
  measured.fRows = rows;
  measured.fCols = cols;
}

}  // namespace

std::unique_ptr<zv_auto_lateral_ca_warp> BuildAutoLateralCAWarp(dng_host& host, const dng_image& image,
                                                                const dng_rect& crop, double aspect, double levelScale,
                                                                double linearRange, double blackLevel) {
  // The test is on the whole image, not on the crop.
  if (image.Bounds().W() < kSmallestSide || image.Bounds().H() < kSmallestSide) return nullptr;
  zv_auto_lateral_ca_warp::Measurement measured;
  AnalyzeLateralCA(measured, host, image, crop, levelScale, linearRange, blackLevel);
  return std::make_unique<zv_auto_lateral_ca_warp>(aspect, image.Planes(), std::move(measured));
}

std::unique_ptr<zv_warp_transform> MakeAutoLateralCAWarp(dng_host& host, const zv_negative& negative) {
  // AnalyzeLateralCA requires 3 or 4 planes; other pictures leave here with null before they reach
  // that check.
  if (negative.ColorChannels() != 3 && negative.ColorChannels() != 4) return nullptr;
  // The warps outlive their pictures. Everything that the measurement reads (the full level, the crop, the flare and
  // the black level) follows from the picture, which its identity settles; pictures without one would share warps.
  const bool cached = negative.UniqueID().IsValid() && zv_lens_profile_manager::IsInitialized();
  const zv_auto_ca_key key(negative.UniqueID());
  if (cached) {
    if (auto warp = zv_lens_profile_manager::Get().FindAutoCAWarp(key)) return warp;
  }
  // Asked for only after the cache has missed, so a cached warp needs no level image.
  const dng_image* image = negative.LevelImage(0);
  if (!image) return nullptr;
  auto warp = BuildAutoLateralCAWarp(host, *image, negative.DefaultCropArea(), negative.DefaultCropAspectRatio(),
                                     negative.LevelToOriginalScale(0), negative.FlareForLog(),
                                     negative.Stage3BlackLevelNormalized());
  // A null result is not stored, so a picture that is too small is tested again on the next call.
  if (warp && cached) zv_lens_profile_manager::Get().AddAutoCAWarp(key, *warp);
  return warp;
}
