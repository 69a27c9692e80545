/*
 * Merges the two planes of a mosaic into one image of about twice the height and width, and
 * demosaics it. The merge places the samples on a diagonal lattice with empty positions between
 * them. The demosaic balances the colours, works on square roots and gives red, green, blue and a
 * luma. The later stages turn the colours into logarithmic differences from the luma, clean those,
 * and turn them back. The last stage takes the balance out again, so the gains in the demosaic and
 * the scales in FujiMergeEXR_HR must come from the same neutral.
 */
#include "stages/demosaic/fuji_exr_merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "negative/engine_negative.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/log2.h"
#include "stages/demosaic/bayer_repair.h"
#include "stages/detail/area_filters.h"
#include "stages/noise/noise_curves.h"

namespace {

// Both logarithm conversions must take the same floor, or the second would not undo the first.
constexpr double kLogFloor = 1.0 / 4096;

// The values serve as indices into the gains, the roots and the neutral.
enum Colour : uint32_t { kRed = 0, kGreen = 1, kBlue = 2 };

/// Sites are where row + column is even. Within a 4 x 4 cell, red and blue lie where row and column agree modulo 4,
/// red in the first two rows; green elsewhere.
bool IsSite(int32_t r, int32_t c) { return ((r + c) & 1) == 0; }
// Such a position is always a site as well, because a difference that is a multiple of 4 makes the
// sum even. The masks also hold for the negative positions in the margin.
bool IsRedOrBlue(int32_t r, int32_t c) { return ((r - c) & 3) == 0; }
// A position between the sites comes out as green too. Balance can still call this for each
// position, since the merge left a 0 there and a 0 stays 0 whatever the gain.
Colour ColourOf(int32_t r, int32_t c) {
  if (!IsRedOrBlue(r, c)) return kGreen;
  return (r & 3) < 2 ? kRed : kBlue;
}

/// Interleaves the two lattices: odd rows and columns from the first, even ones from the second.
class zv_stage_fuji_exr_hr_merge final : public zv_pipe_stage {
 public:
  zv_stage_fuji_exr_hr_merge()
      : zv_pipe_stage({.fPlanes = 1,
                       .fSupports16 = Samples16::kUnsigned,
                       .fRangeMode = RangeMode::kUnitToUnit,
                       .fInPlace = false}) {}

  // The start rounds down and the end up. Output rows 3 to 7, an area from 3 to 8, need source
  // rows 1 to 3, an area from 1 to 4.
  dng_rect SrcArea(const dng_rect& d) const override {
    return dng_rect(d.t >> 1, d.l >> 1, (d.b + 1) >> 1, (d.r + 1) >> 1);
  }
  // The extra one is for tiles that start at an odd position: four rows from row 3 on touch source
  // rows 1, 2 and 3, though half of four is only two.
  dng_point SrcTileSize(dng_point size, const dng_rect&) const override {
    return {((size.v + 1) >> 1) + 1, ((size.h + 1) >> 1) + 1};
  }
  dng_rect DirtyArea(const dng_rect& s) const override { return dng_rect(2 * s.t, 2 * s.l, 2 * s.b, 2 * s.r); }

  void Process16(zv_pipe_worker&, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const dng_rect& area = dst.Area();
    for (int32_t i = area.t; i < area.b; ++i) {
      uint16_t* out = dst.Pixel<uint16_t>(i, area.l);
      for (int32_t j = area.l; j < area.r; ++j) {
        uint16_t value = 0;
        // Position (1, 1) takes sample (0, 0) of the first plane, and (0, 0) the same sample of
        // the second. Where row and column differ in parity, the value stays 0.
        if ((i & 1) == 1 && (j & 1) == 1) value = *src.Pixel<uint16_t>(i >> 1, j >> 1, 0);
        if ((i & 1) == 0 && (j & 1) == 0) value = *src.Pixel<uint16_t>(i >> 1, j >> 1, 1);
        out[j - area.l] = value;
      }
    }
  }
};

/// The scratch planes of the demosaic, over the source area, by absolute position.
class Planes {
 public:
  // Holds only a pointer, so the memory must outlive it and have room for every plane that is
  // used. Being const doesn't protect the samples: the access gives a writable reference.
  Planes(std::span<float> memory, const dng_rect& area)
      : fData(memory.data()), fArea(area), fRowStep(area.W()), fPlaneStep(size_t(area.H()) * area.W()) {}

  float& operator()(uint32_t plane, int32_t r, int32_t c) const {
    return fData[plane * fPlaneStep + size_t(r - fArea.t) * fRowStep + size_t(c - fArea.l)];
  }

 private:
  float* fData;
  dng_rect fArea;
  size_t fRowStep;
  size_t fPlaneStep;
};

// Plane 0 holds the balanced roots and 1 the green differences. Planes 2, 3 and 4 are red, green
// and blue of the first round, with its directions in 8 and 9. Planes 5, 6 and 7 are those of the
// second round, with directions in 10 and 11. Plane 12 is the temporary of Smooth.
constexpr uint32_t kScratchPlanes = 13;
// Process32 uses up 19 of these in its chain of filters. The last one serves the mean of four
// neighbours that fills the positions between the sites.
constexpr int32_t kBorder = 20;

class zv_stage_fuji_exr_hr_demosaic final : public zv_pipe_stage {
 public:
  zv_stage_fuji_exr_hr_demosaic(const zv_negative& negative, const dng_vector& neutral)
      : zv_pipe_stage({.fPlanes = 4,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kUnitToAny,
                       .fInPlace = false,
                       .fMargin = {kBorder, kBorder}}) {
    fGains = dng_vector_3(1, 1, 1);
    // The channel with the largest neutral gets a gain of 1 and the others more: a neutral of 0.4,
    // 0.8, 0.5 gives 2, 1, 1.6. An entry of 0 or less would make the division useless, so all
    // gains then stay 1.
    if (neutral.Count() == 3 && neutral.MaxEntry() > 0 && neutral.MinEntry() > 0) {
      const double largest = neutral.MaxEntry();
      for (uint32_t k = 0; k < 3; ++k) fGains[k] = largest / neutral[k];
    }
    // The largest balanced root that a source sample of 1 can reach, and so the upper limit for
    // the interpolated values of that colour.
    for (uint32_t k = 0; k < 3; ++k) fRoots[k] = std::sqrt(float(fGains[k]));
    const double offset =
        MakeRawNoiseCurve(negative, 1, negative.Stage3BlackLevelNormalized(), 0).fCurve.Noise().Offset();
    // An offset of 0 or less gives thresholds of 0. The tests in InterpolatedGreen are strict, so
    // its two blends for weak directions are then never chosen.
    fThreshold1 = fThreshold2 = float(70 * std::sqrt(std::max(0.0, offset)));
  }

  // Must reserve at least what Process32 takes from the worker: all scratch planes over the tile
  // with its margin.
  void Prepare(const zv_stage_setup& setup) override {
    const dng_point size = SrcTileSize(setup.fTileSize, setup.fArea);
    fScratchBytes = size_t(size.v) * size_t(size.h) * kScratchPlanes * sizeof(float);
    setup.fPipe.ReservePipeStageBuffer(fScratchBytes);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override;

 private:
  float Gain(Colour c) const { return float(fGains[c]); }
  void Balance(const Planes& p, const zv_pipe_buffer_32& src, const dng_rect& s) const;
  static void GreenDifferences(const Planes& p, const dng_rect& area);
  static void Directions(const Planes& p, uint32_t green, uint32_t first, const dng_rect& area, bool wide);
  static void Smooth(const Planes& p, uint32_t plane, const dng_rect& area);
  void RedAndBlue(const Planes& p, uint32_t green, uint32_t first, uint32_t red, uint32_t blue,
                  const dng_rect& area) const;
  void SmoothGreen(const Planes& p, const dng_rect& area) const;
  void InterpolatedGreen(const Planes& p, const dng_rect& area) const;

  size_t fScratchBytes = 0;
  dng_vector fGains;
  std::array<float, 3> fRoots{1, 1, 1};
  float fThreshold1 = 0;
  float fThreshold2 = 0;
};

void zv_stage_fuji_exr_hr_demosaic::Balance(const Planes& p, const zv_pipe_buffer_32& src, const dng_rect& s) const {
  for (int32_t r = s.t; r < s.b; ++r) {
    const float* in = src.Pixel<float>(r, s.l);
    for (int32_t c = s.l; c < s.r; ++c) {
      const float v = in[c - s.l];
      // The limit at 0 keeps negative samples out of the root, which would otherwise give a NaN
      // that spreads through the filters. Process32 squares the results at its end.
      p(0, r, c) = v == 0 ? 0 : std::sqrt(std::max(0.0f, v * Gain(ColourOf(r, c))));
    }
  }
}

/// Plane 1: at red and blue sites, green less the site's value, along the smoothest of four directions.
void zv_stage_fuji_exr_hr_demosaic::GreenDifferences(const Planes& p, const dng_rect& area) {
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsRedOrBlue(r, c)) {
        p(1, r, c) = 0;
        continue;
      }
      // Seen from a red or blue site, the sites two steps along the row or column and those on the
      // rising diagonal are green. Those four steps along the row or column have the site's own
      // colour. The falling diagonal has no green at all, which is why it isn't among the
      // directions.
      const auto x = [&](int32_t dr, int32_t dc) { return p(0, r + dr, c + dc); };
      const float pv = x(0, 0);
      const float vert = x(-2, 0) + x(2, 0);
      const float horz = x(0, -2) + x(0, 2);
      const float anti = x(-1, 1) + x(1, -1);
      // The last two measures weigh the distance between the site and the mean green four times as
      // much as the first two do. With a site of 0.3 among greens of 0.5 they are 0.2, 0.2, 0.8
      // and 0.8. The first of equal measures wins, so this takes the vertical.
      const std::array<float, 4> measures = {std::abs(2 * pv - vert) / 2, std::abs(2 * pv - horz) / 2,
                                             2 * std::abs(2 * pv - anti),
                                             std::abs(32 * pv - 5 * (vert + horz) - 6 * anti) / 8};
      const auto best = std::ranges::min_element(measures) - measures.begin();
      float estimate = 0;
      switch (best) {
        // The mean green above and below, less a mean of the site's own colour in which the site
        // counts half and the two far ones a quarter each. With greens of 0.5 and the own colour
        // at 0.3 this is (2 - 0.6 - 0.6) / 4 = 0.2.
        case 0: estimate = (2 * vert - 2 * pv - (x(-4, 0) + x(4, 0))) / 4; break;
        case 1: estimate = (2 * horz - 2 * pv - (x(0, -4) + x(0, 4))) / 4; break;
        case 2: estimate = (anti - 2 * pv) / 2; break;
        default:
          estimate = (5 * (vert + horz) - 16 * pv + 6 * anti - 4 * (x(-4, 0) + x(4, 0) + x(0, -4) + x(0, 4))) / 32;
          break;
      }
      p(1, r, c) = estimate;
    }
  }
}

/// Planes `first` and `first` + 1 from the green of plane `green`: negative where the column, and where the
/// diagonal down to the right, is the smoother. The wide form weighs gradients over two steps too.
void zv_stage_fuji_exr_hr_demosaic::Directions(const Planes& p, uint32_t green, uint32_t first, const dng_rect& area,
                                               bool wide) {
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsSite(r, c)) {
        p(first, r, c) = p(first + 1, r, c) = 0;
        continue;
      }
      // All the offsets used here have an even sum and so lead from site to site. The green plane
      // must already be filled at red and blue sites too.
      const auto x = [&](int32_t dr, int32_t dc) { return p(green, r + dr, c + dc); };
      const float g = x(0, 0);
      // Second differences down the column, less those along the row. A centre of 0.5 with 0.5
      // above and below and 0.3 at either side gives (0 - 0.4) / 2 = -0.2, so the column is the
      // smoother.
      const float lines = (std::abs(2 * g - x(-2, 0) - x(2, 0)) - std::abs(2 * g - x(0, -2) - x(0, 2))) / 2;
      const float diagonals = (std::abs(2 * g - x(-1, -1) - x(1, 1)) - std::abs(2 * g - x(-1, 1) - x(1, -1))) / 2;
      if (!wide) {
        p(first, r, c) = lines;
        p(first + 1, r, c) = diagonals;
        continue;
      }
      const float farDiagonals = (std::abs(2 * g - x(-2, -2) - x(2, 2)) - std::abs(2 * g - x(-2, 2) - x(2, -2))) / 2;
      p(first, r, c) = 0.75f * lines + std::abs(x(-2, 0) - x(2, 0)) - std::abs(x(0, -2) - x(0, 2));
      p(first + 1, r, c) = 0.75f * (diagonals + farDiagonals) + std::abs(x(-1, -1) - x(1, 1)) -
                           std::abs(x(-1, 1) - x(1, -1)) + std::abs(x(-2, -2) - x(2, 2)) -
                           std::abs(x(-2, 2) - x(2, -2));
    }
  }
}

/// A weighted mean of the sites around each site, through plane 12.
void zv_stage_fuji_exr_hr_demosaic::Smooth(const Planes& p, uint32_t plane, const dng_rect& area) {
  // The result goes through a plane of its own because each site needs the unsmoothed values of
  // its neighbours, some of which have already been visited.
  constexpr uint32_t kTemporary = 12;
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsSite(r, c)) {
        p(kTemporary, r, c) = 0;
        continue;
      }
      const auto x = [&](int32_t dr, int32_t dc) { return p(plane, r + dr, c + dc); };
      // The weights add up to 1/4 + 8/8 + 4/16 = 1.5, so a constant 0.2 comes out as 0.3. Signs
      // and the ratio between two directions don't change by that, but the thresholds in
      // InterpolatedGreen are compared with values on this scale.
      p(kTemporary, r, c) = x(0, 0) / 4 +
                            (x(0, -2) + x(0, 2) + x(-2, 0) + x(2, 0) + x(-1, -1) + x(-1, 1) + x(1, -1) + x(1, 1)) / 8 +
                            (x(-2, -2) + x(-2, 2) + x(2, -2) + x(2, 2)) / 16;
    }
  }
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) p(plane, r, c) = p(kTemporary, r, c);
  }
}

/// Red and blue at every site, as green plus the colour differences of a pair of sites of that colour, chosen by the
/// directions in planes `first` and `first` + 1.
void zv_stage_fuji_exr_hr_demosaic::RedAndBlue(const Planes& p, uint32_t green, uint32_t first, uint32_t red,
                                               uint32_t blue, const dng_rect& area) const {
  for (int32_t r = area.t; r < area.b; ++r) {
    const bool even = (r & 1) == 0;
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsSite(r, c)) {
        p(red, r, c) = p(blue, r, c) = 0;
        continue;
      }
      const auto x = [&](int32_t dr, int32_t dc) { return p(0, r + dr, c + dc); };
      const auto d = [&](int32_t dr, int32_t dc) { return p(0, r + dr, c + dc) - p(green, r + dr, c + dc); };
      const float g = p(green, r, c);
      // Interpolates the difference to green instead of the colour itself, so that detail in the
      // green carries over. A green of 0.5 with differences of -0.1 and -0.06 gives 0.42. The
      // plane of greens must be valid up to three positions away.
      const auto pair = [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) { return g + (d(r1, c1) + d(r2, c2)) / 2; };
      const float m8 = p(first, r, c);
      const float m9 = p(first + 1, r, c);
      // The factor favours rows and columns over diagonals when both are about as clear. If both
      // directions are 0 the test fails, and the diagonal branches apply.
      const bool alongLines = std::abs(m8) > 0.75f * std::abs(m9);
      float redValue = 0;
      float blueValue = 0;
      if (IsRedOrBlue(r, c)) {
        float other = 0;
        if (alongLines && m8 < 0) {
          // The nearest sites of the other colour lie up and to the left of an even row, and down
          // and to the right of an odd one. The pair is that site and the next one of its colour,
          // four steps on in the chosen direction. From red at (0, 0) these are the blues at (-1,
          // -1) and (3, -1).
          other = even ? pair(-1, -1, 3, -1) : pair(1, 1, -3, 1);
        } else if (alongLines) {
          other = even ? pair(-1, -1, -1, 3) : pair(1, 1, 1, -3);
        } else {
          other = m9 >= 0 ? pair(-2, 2, 2, -2) : pair(-2, -2, 2, 2);
        }
        const bool isRed = ColourOf(r, c) == kRed;
        redValue = isRed ? x(0, 0) : other;
        blueValue = isRed ? other : x(0, 0);
      } else {
        float h = 0;
        float v = 0;
        if (alongLines && m8 < 0) {
          // Along the smooth column the two neighbours are averaged directly, without green. The
          // other colour isn't in this column, so it comes from a vertical pair in the column
          // beside it.
          v = (x(-2, 0) + x(2, 0)) / 2;
          h = even ? pair(-3, -1, 1, -1) : pair(3, 1, -1, 1);
        } else if (alongLines) {
          h = (x(0, -2) + x(0, 2)) / 2;
          v = even ? pair(-1, -3, -1, 1) : pair(1, 3, 1, -1);
        } else {
          h = pair(0, -2, 0, 2);
          v = pair(-2, 0, 2, 0);
        }
        // At a green site, the neighbours in the row have one colour and those in the column the
        // other. Rows 0 and 1 of the cell hold the reds, so there the horizontal value is red and
        // the vertical one blue.
        const bool horizontalIsRed = (r & 3) < 2;
        redValue = horizontalIsRed ? h : v;
        blueValue = horizontalIsRed ? v : h;
      }
      p(red, r, c) = std::clamp(redValue, 0.0f, fRoots[kRed]);
      p(blue, r, c) = std::clamp(blueValue, 0.0f, fRoots[kBlue]);
    }
  }
}

/// Plane 6: a second, smoother green at red and blue sites, from the differences of the same colour around.
void zv_stage_fuji_exr_hr_demosaic::SmoothGreen(const Planes& p, const dng_rect& area) const {
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsRedOrBlue(r, c)) {
        p(6, r, c) = p(0, r, c);
        continue;
      }
      float sum = 0;
      for (int32_t a = -1; a <= 1; ++a) {
        for (int32_t b = -1; b <= 1; ++b) {
          // The centre is left out of both groups, so 16 differences are added, which the division
          // by 16 below turns into a mean. The offsets reach from -4 to +5, so plane 1 must be
          // valid five positions beyond the area.
          if (a != 0 || b != 0) sum += p(1, r + 4 * a, c + 4 * b);
          if (a != 0 || b != 0) sum += p(1, r + 4 * a + 1, c + 4 * b + 1);
        }
      }
      p(6, r, c) = std::clamp(p(0, r, c) + sum / 16, 0.0f, fRoots[kGreen]);
    }
  }
}

/// Plane 6 at red and blue sites: green from the green sites around, along the smoothest direction.
void zv_stage_fuji_exr_hr_demosaic::InterpolatedGreen(const Planes& p, const dng_rect& area) const {
  // Replaces the green of SmoothGreen, which has done its work once the directions in planes 10
  // and 11 are computed from it. This reads only measured greens from plane 0, so the order of the
  // sites doesn't matter.
  for (int32_t r = area.t; r < area.b; ++r) {
    for (int32_t c = area.l; c < area.r; ++c) {
      if (!IsRedOrBlue(r, c)) {
        p(6, r, c) = p(0, r, c);
        continue;
      }
      const auto x = [&](int32_t dr, int32_t dc) { return p(0, r + dr, c + dc); };
      const float m10 = p(10, r, c);
      const float m11 = p(11, r, c);
      const float u = x(-2, 0) + x(2, 0) + x(0, -2) + x(0, 2);
      const float k = x(1, -1) + x(-1, 1);
      float green = 0;
      // Where neither direction stands out from the noise, all six greens around take part. The
      // four in the row and column count once and the two on the diagonal twice, eight in all.
      if (fThreshold1 > std::abs(m10) + std::abs(m11)) {
        green = (u + 2 * k) / 8;
      } else if (std::abs(m10) > 0.75f * std::abs(m11)) {
        green = m10 < 0 ? (x(-2, 0) + x(2, 0)) / 2 : (x(0, -2) + x(0, 2)) / 2;
      } else if (m11 >= 0) {
        // The rising diagonal is the smoother and has green on both sides.
        green = k / 2;
      } else if (fThreshold2 > std::abs(m10)) {
        // The falling diagonal is the smoother but has no green. Without a clear lean to row or
        // column, this blends the six greens around; the weights add up to 4 * 5 + 2 * 6 = 32.
        green = (5 * u + 6 * k) / 32;
      } else {
        // With a clear lean, the greens nearest to the falling diagonal on that side serve
        // instead: (3, 1) and (-3, -1) for the column, (1, 3) and (-1, -3) for the row.
        green = m10 < 0 ? (x(3, 1) + x(-3, -1)) / 2 : (x(1, 3) + x(-1, -3)) / 2;
      }
      p(6, r, c) = green;
    }
  }
}

void zv_stage_fuji_exr_hr_demosaic::Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) {
  const dng_rect& d = dst.Area();
  const dng_rect s = d.Padded(kBorder, kBorder);
  const auto shrunk = [&](int32_t k) { return s.Padded(-k, -k); };
  const zv_pipe_scratch_mark mark(worker);
  const std::span<float> memory = worker.Scratch<float>(size_t(s.H()) * s.W() * kScratchPlanes);
  // Smooth reads two positions beyond the area that Directions has filled, and must find zeros
  // there, not leftovers. The sites in that rim come out too weak, but the steps that follow use
  // smaller areas and don't read them.
  std::fill(memory.begin(), memory.end(), 0.0f);
  const Planes p(memory, s);

  Balance(p, src, s);
  GreenDifferences(p, shrunk(4));
  for (int32_t r = shrunk(4).t; r < shrunk(4).b; ++r) {
    for (int32_t c = shrunk(4).l; c < shrunk(4).r; ++c) {
      // Green sites have a difference of 0 and so keep their own value, within the limits.
      p(3, r, c) = std::clamp(p(0, r, c) + p(1, r, c), 0.0f, fRoots[kGreen]);
    }
  }
  Directions(p, 3, 8, shrunk(8), false);
  Smooth(p, 8, shrunk(8));
  Smooth(p, 9, shrunk(8));
  // The areas shrink by at least what each step reads around a site. Here the differences reach
  // three positions, so green that is valid from 8 on serves from 11 on. Anyone who widens a
  // filter must recount the chain, and kBorder with it.
  RedAndBlue(p, 3, 8, 2, 4, shrunk(11));
  SmoothGreen(p, shrunk(9));
  Directions(p, 6, 10, shrunk(13), true);
  Smooth(p, 10, shrunk(13));
  Smooth(p, 11, shrunk(13));
  InterpolatedGreen(p, shrunk(16));
  RedAndBlue(p, 6, 10, 5, 7, shrunk(19));
  for (int32_t r = shrunk(19).t; r < shrunk(19).b; ++r) {
    for (int32_t c = shrunk(19).l; c < shrunk(19).r; ++c) {
      // Overwrites the second green with the luma, so it must follow the last use of plane 6 as
      // green. The weights add up to 1, which leaves a grey as it is. Planes 5 and 7 serve only
      // this sum, since the colours put out are those of the first round.
      p(6, r, c) = 0.299f * p(5, r, c) + 0.587f * p(6, r, c) + 0.11399996f * p(7, r, c);
    }
  }
  // The positions between the sites take the mean of their four neighbours, which are sites.
  constexpr std::array<uint32_t, 4> kOutputs = {2, 3, 4, 6};
  for (const uint32_t plane : kOutputs) {
    for (int32_t r = d.t; r < d.b; ++r) {
      for (int32_t c = d.l; c < d.r; ++c) {
        if (!IsSite(r, c)) {
          // Can work in place, because it changes only the positions between the sites and reads
          // only sites. At the edge of the output it needs the one position of margin that is
          // left.
          p(plane, r, c) = (p(plane, r - 1, c) + p(plane, r + 1, c) + p(plane, r, c - 1) + p(plane, r, c + 1)) / 4;
        }
      }
    }
  }
  for (uint32_t k = 0; k < kOutputs.size(); ++k) {
    for (int32_t r = d.t; r < d.b; ++r) {
      float* out = dst.Pixel<float>(r, d.l, k);
      for (int32_t c = d.l; c < d.r; ++c) {
        const float v = p(kOutputs[k], r, c);
        // Undoes the root of Balance. The gains stay in the result until zv_stage_scale3 removes
        // them at the end of the pipe.
        out[c - d.l] = v * v;
      }
    }
  }
}

/// Y less each colour, and back: the same map either way. Built with three planes, it leaves the luma behind.
class zv_stage_rgby_to_cccy final : public zv_pipe_stage {
 public:
  explicit zv_stage_rgby_to_cccy(uint32_t planes)
      : zv_pipe_stage({.fPlanes = planes, .fSupports32 = true, .fRangeMode = RangeMode::kAnyToAny}) {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (int32_t r = area.t; r < area.b; ++r) {
      const float* y = buffer.Pixel<float>(r, area.l, 3);
      for (uint32_t k = 0; k < 3; ++k) {
        float* c = buffer.Pixel<float>(r, area.l, k);
        // Applying it twice with the same luma restores the colour: 5 - 3 = 2, and 5 - 2 = 3.
        // Plane 3 is never written here, and the source must have it even when the stage is built
        // with three planes.
        for (uint32_t i = 0; i < area.W(); ++i) c[i] = y[i] - c[i];
      }
    }
  }
};

/// Moves the colour differences towards 0 where the luma has structure that a demosaic turns into false colour.
class zv_stage_suppress_false_colors_cccy final : public zv_pipe_stage {
 public:
  zv_stage_suppress_false_colors_cccy()
      : zv_pipe_stage({.fPlanes = 4, .fSupports32 = true, .fRangeMode = RangeMode::kAnyToAny, .fMargin = {2, 2}}) {}

  // Can work in place although it looks at neighbours, because it reads those only from the luma
  // and changes only the three other planes.
  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (int32_t r = area.t; r < area.b; ++r) {
      for (int32_t c = area.l; c < area.r; ++c) {
        const auto y = [&](int32_t dr, int32_t dc) { return *buffer.Pixel<float>(r + dr, c + dc, 3); };
        const float p1 = y(0, 0) + y(-1, 1) + y(1, -1);
        const float p2 = y(0, 0) + y(-1, -1) + y(1, 1);
        const float m = y(-2, -1) + y(-1, -2) + y(1, 2) + y(2, 1);
        const float n = y(-2, 1) + y(-1, 2) + y(1, -2) + y(2, -1);
        // The positive and negative weights cancel in each of the four sums, so a constant luma
        // gives 0. They respond to edges and slopes as well as to fine patterns.
        const float t1 = std::abs(2 * p1 - 2 * (y(2, 0) + y(1, 1) + y(0, 2) + y(0, -1) + y(-1, 0)) + m);
        const float t2 = std::abs(2 * p1 - 2 * (y(-1, -1) + y(-2, 0) + y(0, -2) + y(0, 1) + y(1, 0)) + m);
        const float t3 = std::abs(2 * p2 - 2 * (y(-1, 1) + y(-2, 0) + y(0, 2) + y(0, -1) + y(1, 0)) + n);
        const float t4 = std::abs(2 * p2 - 2 * (y(2, 0) + y(1, -1) + y(0, -2) + y(0, 1) + y(-1, 0)) + n);
        // Structure up to 0.5 has no effect, and the shift ends at 0.25. A luma that rises by 0.3
        // a row gives 1.2 in each sum, so w is 4.8 / 8 - 0.5 = 0.1. A difference of 0.3 then
        // becomes 0.2, and one of -0.05 becomes 0.
        const float w = std::clamp((t1 + t2 + t3 + t4) / 8 - 0.5f, 0.0f, 0.25f);
        for (uint32_t k = 0; k < 3; ++k) {
          float& v = *buffer.Pixel<float>(r, c, k);
          v = v < 0 ? std::min(v + w, 0.0f) : std::max(v - w, 0.0f);
        }
      }
    }
  }
};

float Median5(float a, float b, float c, float d, float e) {
  std::array<float, 5> v = {a, b, c, d, e};
  std::ranges::nth_element(v, v.begin() + 2);
  return v[2];
}

/// Medians and a blur of the colour differences, and a sharpening blur of the luma.
class zv_stage_cleanup_cccy final : public zv_pipe_stage {
 public:
  zv_stage_cleanup_cccy()
      : zv_pipe_stage({.fPlanes = 4,
                       .fSupports32 = true,
                       .fRangeMode = RangeMode::kAnyToAny,
                       .fInPlace = false,
                       .fMargin = {4, 4}}) {
    constexpr std::array<double, 4> kLumaSides = {148, -103, 55, -19};
    float sides = 0;
    fLumaTaps[0] = 0;
    for (size_t i = 0; i < kLumaSides.size(); ++i) {
      fLumaTaps[i + 1] = static_cast<float>(kLumaSides[i] / 826);
      sides += fLumaTaps[i + 1];
    }
    // The centre is chosen so that the taps, with those at the sides counted twice, add up to 1
    // and a constant luma stays the same. The sides add up to 81 / 826, so the centre is 664 /
    // 826, about 0.8. The negative taps are what sharpens.
    fLumaTaps[0] = 1 - 2 * sides;
  }

  void Prepare(const zv_stage_setup& setup) override {
    const dng_point size = SrcTileSize(setup.fTileSize, setup.fArea);
    fScratchBytes = size_t(size.v) * size_t(size.h) * 4 * sizeof(float);
    setup.fPipe.ReservePipeStageBuffer(fScratchBytes);
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    // The centre and one side. With the side taps counted twice they add up to 1.
    static constexpr std::array<float, 3> kColourTaps = {0.2752460f, 0.2001790f, 0.1621980f};
    const dng_rect& d = dst.Area();
    const dng_rect s = d.Padded(4, 4);
    const zv_pipe_scratch_mark mark(worker);
    const std::span<float> memory = worker.Scratch<float>(size_t(s.H()) * s.W() * 4);
    const Planes scratch(memory, s);
    // The margin of four is shared out backwards. The blur needs two positions around the output,
    // the vertical medians two more rows, and the horizontal medians two more columns, which they
    // read from the source. Scratch plane 3 holds the horizontal medians of one colour at a time.
    const dng_rect rows = d.Padded(4, 2);
    const dng_rect columns = d.Padded(2, 2);
    for (uint32_t k = 0; k < 3; ++k) {
      const auto x = [&](int32_t r, int32_t c) { return *src.Pixel<float>(r, c, k); };
      for (int32_t r = rows.t; r < rows.b; ++r) {
        for (int32_t c = rows.l; c < rows.r; ++c) {
          scratch(3, r, c) = Median5(x(r, c - 2), x(r, c - 1), x(r, c), x(r, c + 1), x(r, c + 2));
        }
      }
      for (int32_t r = columns.t; r < columns.b; ++r) {
        for (int32_t c = columns.l; c < columns.r; ++c) {
          scratch(k, r, c) = Median5(scratch(3, r - 2, c), scratch(3, r - 1, c), scratch(3, r, c), scratch(3, r + 1, c),
                                     scratch(3, r + 2, c));
        }
      }
    }
    // Points at the first output position in scratch plane 0, so that the blur finds its margin
    // before and after it. The step to the next plane must match the layout in Planes.
    const PlaneView<float> view{&scratch(0, d.t, d.l), ptrdiff_t(s.W())};
    const size_t planeStep = size_t(s.H()) * s.W();
    for (uint32_t k = 0; k < 3; ++k) {
      const PlaneView<const float> from{view.fData + k * planeStep, view.fRowStep};
      SeparableBlur32(worker, from, dst.Samples(d)[k], SizeOf(d), kColourTaps);
    }
    SeparableBlur32(worker, src.Samples(d)[3], dst.Samples(d)[3], SizeOf(d), fLumaTaps);
  }

 private:
  size_t fScratchBytes = 0;
  std::array<float, 5> fLumaTaps{};
};

class zv_stage_scale3 final : public zv_pipe_stage {
 public:
  explicit zv_stage_scale3(const dng_vector& scales)
      : zv_pipe_stage({.fPlanes = 3, .fSupports32 = true, .fRangeMode = RangeMode::kAnyToAny}),
        fScales{float(scales[0]), float(scales[1]), float(scales[2])} {}

  void Process32InPlace(zv_pipe_worker&, zv_pipe_buffer_32& buffer, const dng_rect& area) override {
    for (int32_t r = area.t; r < area.b; ++r) {
      for (uint32_t k = 0; k < 3; ++k) {
        float* samples = buffer.Pixel<float>(r, area.l, k);
        for (uint32_t i = 0; i < area.W(); ++i) samples[i] *= fScales[k];
      }
    }
  }

 private:
  std::array<float, 3> fScales;
};

}  // namespace

// The negative must be a `zv_negative`, as the cast below doesn't check it. The source needs two
// planes, and a position in the output is about twice that in the source.
void FujiMergeEXR_HR(dng_host& host, dng_negative& negative, const dng_image& src, dng_image& dst) {
  const dng_vector first = GetMeanBayer(host, src, 0);
  const dng_vector second = GetMeanBayer(host, src, 1);
  Require(first.Count() != 0, "Bad neutral count");
  Require(first.Count() == second.Count(), "Mismatch neutral count");
  dng_vector neutral(first.Count());
  // Both planes end up in one lattice with a single set of gains, so they share the mean of their
  // neutrals.
  for (uint32_t k = 0; k < first.Count(); ++k) neutral[k] = (first[k] + second[k]) / 2;
  Require(neutral.Count() == 3, "Bad scale count");
  dng_vector scales = neutral;
  // With a neutral of positive entries these are the inverses of the demosaic's gains: 0.4, 0.8,
  // 0.5 becomes 0.5, 1, 0.625, against gains of 2, 1, 1.6. The test avoids a division by 0.
  if (neutral.MaxEntry() > 0) scales.Scale(1 / neutral.MaxEntry());

  zv_pipe pipe("FujiMergeEXR_HR");
  AppendStage_GetMosaic(pipe, src, 0, 2, {2, 2});
  pipe.Append<zv_stage_fuji_exr_hr_merge>();
  pipe.Append<zv_stage_fuji_exr_hr_demosaic>(static_cast<const zv_negative&>(negative), neutral);
  AppendStage_LinearToLog2(pipe, 4, kLogFloor, 0);
  pipe.Append<zv_stage_rgby_to_cccy>(4);
  pipe.Append<zv_stage_suppress_false_colors_cccy>();
  pipe.Append<zv_stage_cleanup_cccy>();
  // Needs the luma for the last time, and passes on only the three colours that the remaining
  // stages expect.
  pipe.Append<zv_stage_rgby_to_cccy>(3);
  AppendStage_Log2ToLinear(pipe, 3, kLogFloor, 0, false);
  pipe.Append<zv_stage_scale3>(scales);
  AppendStage_PutImage(pipe, dst);
  pipe.PrepareAndRun(host, dst.Bounds());
}
