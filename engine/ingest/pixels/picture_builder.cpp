/*
 * Converts decoded samples into the 16-bit image of a negative and, on the way, into an image of
 * half its size. Put cuts what it gets into pieces of at most 16 rows by 512 columns; each is
 * converted directly in the image's tiles or, where their layout does not allow it, through a copy
 * on the stack. Opacity goes to an image of its own, and a shared atomic flag remembers whether
 * any of it was less than full. Install has to come last, since it gives the images away.
 */
#include "ingest/pixels/picture_builder.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/core/clones.h"
#include "foundation/core/tile_iterator.h"
#include "foundation/host/host.h"
#include "foundation/host/parallel_for.h"
#include "negative/engine_negative.h"
#include "render/pyramid/negative_levels.h"

namespace {

/// Small enough for the processor's nearest caches.
constexpr dng_point kPieceSize(16, 512);
// Sizes the arrays on the stack: 8192 samples a plane. A quarter is enough for the halved piece
// even when sides are odd, as 15 x 511 becomes 8 x 256.
constexpr size_t kPieceSamples = size_t{kMaxColorPlanes} * kPieceSize.v * kPieceSize.h;
constexpr int32_t kStaggerCycle = 8;

AVX2_CLONES
void HalveRow(const uint16_t* upper, const uint16_t* lower, uint16_t* __restrict out, size_t width) {
  // Adding 2 before the shift rounds to nearest: 1, 2, 2 and 2 sum to 7, and 9 >> 2 is 2. The sum
  // is an int, so four samples of 65535 do not overflow.
  for (size_t i = 0; i < width / 2; ++i) {
    out[i] = static_cast<uint16_t>((upper[2 * i] + upper[2 * i + 1] + lower[2 * i] + lower[2 * i + 1] + 2) >> 2);
  }
  // The last column of an odd width has no right neighbour, so only its two rows are averaged.
  if (width % 2 != 0) out[width / 2] = static_cast<uint16_t>((upper[width - 1] + lower[width - 1] + 1) >> 1);
}

// Rows are paired from the top of the area, which must be even for `row / 2` to be exact. With an
// odd height the last row is paired with itself.
void Halve(const dng_pixel_buffer& full, dng_pixel_buffer& half) {
  const dng_rect area = full.Area();
  for (int32_t row = area.t; row < area.b; row += 2) {
    for (uint32_t plane = 0; plane < full.Planes(); ++plane) {
      HalveRow(full.Pixel<uint16_t>(row, area.l, plane),
               full.Pixel<uint16_t>(std::min(row + 1, area.b - 1), area.l, plane),
               half.Pixel<uint16_t>(row / 2, area.l / 2, plane), area.W());
    }
  }
}

// The far edges are rounded up, so that an odd last row or column still gets a sample: 5 x 7
// becomes 3 x 4.
dng_rect HalfOf(const dng_rect& area) { return {area.t / 2, area.l / 2, (area.b + 1) / 2, (area.r + 1) / 2}; }

// ANDs all samples together: the result keeps every bit only if each sample is at full range. A
// single 254 among 8-bit samples clears the lowest bit for good.
template <class Sample>
bool IsOpaque(const dng_pixel_buffer& alpha) {
  const dng_rect area = alpha.Area();
  Sample all = static_cast<Sample>(alpha.PixelRange());
  for (int32_t row = area.t; row < area.b; ++row) {
    const Sample* samples = alpha.Pixel<Sample>(row, area.l);
    for (ptrdiff_t col = 0; col < area.r - area.l; ++col) all &= samples[col * alpha.ColStep()];
  }
  return all == alpha.PixelRange();
}

}  // namespace

zv_picture_builder::zv_picture_builder(dng_host& host, dng_point size, std::unique_ptr<zv_linearizer> linearizer,
                                       std::optional<PixelType> alphaType)
    : fHost(host), fLinearizer(std::move(linearizer)) {
  const dng_rect bounds(size);
  fImage = MakeImage(host, bounds, fLinearizer->OutputPlanes(), PixelType::kUint16);
  // A deferred linearizer leaves unconverted samples in the image until Finish, so there is
  // nothing yet that could be halved for level 1.
  if (const auto half = NextLevelBounds(bounds); half && !fLinearizer->IsDeferred())
    fLevel1 = MakeImage(host, *half, fImage->Planes(), PixelType::kUint16);
  if (alphaType) fAlpha = MakeImage(host, bounds, 1, *alphaType);
}

void zv_picture_builder::Put(const dng_pixel_buffer& samples) {
  // Neighbouring strips are put at the same time and share the image's tiles. Each begins at another column, or all
  // threads would wait while one of them gives a new tile its memory.
  const dng_tile_iterator pieces(kPieceSize, samples.Area());
  const uint64_t count = pieces.TileCount();
  // Strips 16 rows high get eight different starts. With 16 pieces, the strip at row 48 is number
  // 3 and begins at piece 16 * 3 / 8 = 6; the modulo below wraps round to the pieces before it.
  const uint64_t first = count * (samples.Area().t / kPieceSize.v % kStaggerCycle) / kStaggerCycle;
  for (uint64_t i = 0; i < count; ++i) PutPiece(samples, pieces.Tile((first + i) % count));
  if (fAlpha) PutAlpha(samples);
}

void zv_picture_builder::Put(const dng_image& samples) {
  // 128 rows by 512 columns, which the other Put cuts into eight pieces.
  const dng_rect cell = dng_rect::OfSize(8 * kPieceSize.v, kPieceSize.h);
  std::vector<std::unique_ptr<dng_memory_block>> blocks(fHost.PerformAreaTaskThreads());
  ParallelForTiles(fHost, samples.Bounds(), cell, [&](const dng_rect& area, uint32_t thread) {
    // Each thread allocates its block on first use and keeps it for later cells. It has the size
    // of a whole cell, so the smaller ones at the edges fit too.
    if (!blocks[thread]) blocks[thread] = fHost.Allocate(cell.PixelCount() * samples.Planes() * samples.PixelSize());
    dng_pixel_buffer buffer(area, 0, samples.Planes(), samples.GetPixelType(), PlanarConfiguration::kRowInterleaved,
                            blocks[thread]->Buffer());
    samples.Get(buffer);
    Put(buffer);
  });
}

void zv_picture_builder::PutPiece(const dng_pixel_buffer& samples, const dng_rect& area) {
  // The samples are converted straight into the image's tiles, and level 1 is halved from there, unless a tile's
  // layout or an odd column where two tiles meet keeps the halving from following the tiles.
  std::deque<dng_dirty_tile_buffer> tiles;
  for (const dng_rect& part : dng_tile_iterator(*fImage, area)) {
    if (part.l % 2 == 0 && tiles.emplace_back(*fImage, part).ColStep() == 1) continue;
    // Nothing has been converted so far. The tiles are let go before the copy is put into the same
    // image.
    tiles.clear();
    return PutPieceThroughCopy(samples, area);
  }

  for (dng_dirty_tile_buffer& tile : tiles) fLinearizer->Convert(samples, tile);
  if (!fLevel1) return;

  // The two rows of a pair can lie in different tiles. The row asked for is clamped to the piece,
  // so one of the gathered tiles contains it.
  const auto tileAt = [&](int32_t row, int32_t col) -> const dng_pixel_buffer& {
    return *std::ranges::find_if(tiles, [&](const dng_pixel_buffer& tile) { return tile.Area().Contains({row, col}); });
  };
  std::array<uint16_t, kPieceSamples / 4> halfSamples;
  dng_pixel_buffer half(HalfOf(area), 0, fImage->Planes(), PixelType::kUint16, PlanarConfiguration::kRowInterleaved,
                        halfSamples.data());
  for (const dng_pixel_buffer& upper : tiles) {
    const dng_rect part = upper.Area();
    // A part that begins an odd number of rows below the piece's top skips its first row, which
    // the tile above has already used as its lower row. In a piece from row 16, a part from row 21
    // starts at 22.
    for (int32_t row = part.t + (part.t - area.t) % 2; row < part.b; row += 2) {
      const dng_pixel_buffer& lower = tileAt(std::min(row + 1, area.b - 1), part.l);
      for (uint32_t plane = 0; plane < half.Planes(); ++plane) {
        HalveRow(upper.ConstPixel<uint16_t>(row, part.l, plane),
                 lower.ConstPixel<uint16_t>(std::min(row + 1, area.b - 1), part.l, plane),
                 half.Pixel<uint16_t>(row / 2, part.l / 2, plane), part.W());
      }
    }
  }
  fLevel1->Put(half);
}

// The buffer is contiguous with a column step of 1, as Convert demands, and fImage->Put spreads it
// over the tiles. Halving reads the copy, so tile borders do not matter.
void zv_picture_builder::PutPieceThroughCopy(const dng_pixel_buffer& samples, const dng_rect& area) {
  const auto describe = [this](const dng_rect& where, uint16_t* data) {
    return dng_pixel_buffer(where, 0, fImage->Planes(), PixelType::kUint16, PlanarConfiguration::kRowInterleaved, data);
  };

  std::array<uint16_t, kPieceSamples> fullSamples;
  dng_pixel_buffer full = describe(area, fullSamples.data());
  fLinearizer->Convert(samples, full);
  fImage->Put(full);
  if (!fLevel1) return;

  std::array<uint16_t, kPieceSamples / 4> halfSamples;
  dng_pixel_buffer half = describe(HalfOf(area), halfSamples.data());
  Halve(full, half);
  fLevel1->Put(half);
}

void zv_picture_builder::PutAlpha(const dng_pixel_buffer& samples) {
  dng_pixel_buffer alpha = samples.View(samples.Area(), samples.Planes() - 1, 1);
  // The opacity image has a single plane, so plane 3 of RGBA, for instance, has to be put as plane
  // 0.
  alpha.fPlane = 0;
  fAlpha->Put(alpha);
  // The flag only ever goes from false to true, so threads may set it in any order, and later
  // strips are spared the scan.
  if (fSawTransparency) return;
  if (!(alpha.PixelSize() == 1 ? IsOpaque<uint8_t>(alpha) : IsOpaque<uint16_t>(alpha))) fSawTransparency = true;
}

void zv_picture_builder::Install(zv_negative& negative) && {
  // Must precede the hand-over, because a deferred linearizer replaces fImage here.
  fLinearizer->Finish(fHost, fImage);
  negative.SetNonRawImage(std::move(fImage), std::move(fLevel1));
  negative.SetTransparencyMask(fSawTransparency ? std::move(fAlpha) : nullptr);
}
