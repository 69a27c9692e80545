/*
 * Resamples an image through a prepared warp: the transform turns output positions into source
 * positions, and a bicubic kernel weighs the source pixels around them. Prepare comes before the
 * tiles, since it reserves the position buffer and makes the 16-bit tables. SrcArea and
 * SrcTileSize tell the pipe how much source an output area needs. Processing then encodes the
 * source tile in place, resamples it and decodes the output. Planes with warps of their own take a
 * pass each; otherwise one pass serves them all.
 */
#include "geometry/warp/warp_stage.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/color/nonlinear.h"
#include "foundation/core/scalar.h"
#include "foundation/resample/weights.h"
#include "geometry/warp/warp_transform.h"
#include "kernels/color/table.h"
#include "kernels/geometry/warp.h"
#include "render/pipe/pipe.h"
#include "render/resample/kernels.h"

namespace {

// Source pixels used on either side of a position, so the window is 4 by 4.
constexpr int32_t kFilterRadius = 2;
/// Two floats each, 32 KiB.
constexpr int32_t kStripPositions = 4096;

// Built at the first call. The initialisation of a local static is thread-safe, so several workers
// may ask at once.
const dng_resample_weights_2d& CatmullRomWeights() {
  // Never destroyed, since a render may still be running when the process ends.
  static const auto& weights = *[] {
    auto made = std::make_unique<dng_resample_weights_2d>();
    made->Initialize(MakeBicubicKernelForScale(1));
    return made.release();
  }();
  return weights;
}

template <typename Weight>
WindowWeights<Weight> WindowsFrom(const Weight* first) {
  // A set of weights takes Step() entries, and kPhases sets lie side by side before the next row
  // of phases begins.
  const auto step = int32_t(CatmullRomWeights().Step());
  constexpr uint32_t kPhases = dng_resample_weights_2d::kPhases;
  return {first, 2 * kFilterRadius, kPhases, step * int32_t(kPhases), step};
}

class zv_stage_warp final : public zv_pipe_stage {
 public:
  // The pass count asks fTransform, since the argument has been moved from by then; fTransform
  // must therefore stay declared before fPasses. Three planes make three passes of one plane, or
  // one pass of three.
  zv_stage_warp(std::unique_ptr<zv_warp_transform> transform, const dng_rect& srcBounds, uint32_t planes,
                const zv_warp_stage_options& options)
      : zv_pipe_stage({.fPlanes = planes, .fSupports16 = Samples16::kSigned, .fSupports32 = true, .fInPlace = false}),
        fTransform(std::move(transform)),
        fSrcBounds(srcBounds),
        fEncoding(options.fEncoding),
        fPasses(fTransform->IsPlaneDependent() && !options.fSinglePass ? planes : 1) {}

  void Prepare(const zv_stage_setup& setup) override {
    // Room for the row and column positions that Resample takes as scratch.
    setup.fPipe.ReservePipeStageBuffer(zv_pipe_buffer_32::BufferSize(setup.fTileSize, 2));
    if (setup.fBufferType == BufferType::k16 && fEncoding && !fTables16) {
      // The curves cost far more a sample than a look-up, above all with black levels, and the tables give the same
      // levels.
      auto tables = std::make_unique<Tables16>();
      if (fEncoding->fLinearBlack == 0 && fEncoding->fNonlinearBlack == 0) {
        tables->fEncode = InitLinearNonlinear16Tables().fLinear16toNonLinear16;
        tables->fDecode = InitLinearNonlinear16Tables().fNonLinear16toLinear16;
      } else {
        FillLinearToNonlinear16Table(tables->fEncode, fEncoding->fLinearBlack, fEncoding->fNonlinearBlack);
        FillNonlinearToLinear16Table(tables->fDecode, fEncoding->fNonlinearBlack, fEncoding->fLinearBlack);
      }
      // Composed from the two finished tables, so a plane left in place gets the same rounding as
      // one that is encoded and decoded in separate steps.
      for (size_t level = 0; level < tables->fRoundTrip.size(); ++level)
        tables->fRoundTrip[level] = tables->fDecode[tables->fEncode[level]];
      fTables16 = std::move(tables);
    }
  }

  /// A warp does not fold, so the sources of an area's border enclose all of its sources.
  dng_rect SrcArea(const dng_rect& area) const override {
    dng_rect sources;
    for (uint32_t pass = 0; pass < fPasses; ++pass) {
      for (const int32_t row : {area.t, area.b - 1})
        sources = sources | SourcesOfLine({row, area.l}, {0, 1}, area.W(), pass);
      for (const int32_t col : {area.l, area.r - 1})
        sources = sources | SourcesOfLine({area.t, col}, {1, 0}, area.H(), pass);
    }
    // A position of 10.3 is covered by pixels 10 and 11, while its window reads 9 to 12. The
    // padding makes that 8 to 13, and it may reach two pixels beyond fSrcBounds.
    return sources.Padded(kFilterRadius);
  }

  dng_point SrcTileSize(dng_point tile, const dng_rect&) const override {
    const dng_point_real64 shear = fTransform->MaxShear();
    const auto side = [&](int32_t length, double sheared, int32_t limit) {
      // A tile of 256 by 256 with scale 1.1, shear 0.1 and no extra margin needs 281.6 + 25.6 + 4
      // = 311.2, which becomes 311 and then 316 with the last line's padding. The limit applies
      // before that padding, because SrcArea also pads after clamping to the source.
      const double needed = length * fTransform->MaxScale() + sheared + fTransform->ExtraMargin() + 2 * kFilterRadius;
      return std::min(RoundTo<int32_t>(needed), limit) + 2 * kFilterRadius + 1;
    };
    return {side(tile.v, tile.h * shear.v, fSrcBounds.Size().v), side(tile.h, tile.v * shear.h, fSrcBounds.Size().h)};
  }

  void Process16(zv_pipe_worker& worker, zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst) override {
    const auto resample = [&] {
      Resample(worker, src, dst, gWarpKernels.WarpResample16, WindowsFrom(CatmullRomWeights().Weights16(0, 0)));
    };
    // Without an encoding, Encode and Decode do nothing and this is a plain resampling. Tiles that
    // are not signed also come this way, since the table path below views its samples as signed.
    if (!fTables16 || !src.IsSigned() || !dst.IsSigned()) {
      Encode(LinearToNonlinear16, src);
      resample();
      Decode(NonlinearToLinear16, dst);
      return;
    }
    // Signed levels go through the table's own vector routine. A plane left in place makes the way there and back in
    // one look-up, on its way from the source into the tile.
    const StackView<int16_t> from = src.Signed(src.Area()), to = dst.Signed(dst.Area());
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // Overwrites the source tile. A plane left in place must stay linear here, because
      // fRoundTrip will encode it as well.
      if (Moves(plane)) gTableKernels.MapAreaInPlace16(from[plane], SizeOf(src.Area()), fTables16->fEncode.data());
    }
    Resample(worker, src, dst, gWarpKernels.WarpResample16, WindowsFrom(CatmullRomWeights().Weights16(0, 0)),
             fTables16->fRoundTrip.data());
    for (uint32_t plane = 0; plane < fPlanes; ++plane) {
      // The planes left in place have already come out of fRoundTrip decoded.
      if (Moves(plane)) gTableKernels.MapAreaInPlace16(to[plane], SizeOf(dst.Area()), fTables16->fDecode.data());
    }
  }

  void Process32(zv_pipe_worker& worker, zv_pipe_buffer_32& src, zv_pipe_buffer_32& dst) override {
    // Takes in the planes left in place too: they are copied while encoded and decoded with the
    // rest.
    Encode(LinearToNonlinear32, src);
    Resample(worker, src, dst, gWarpKernels.WarpResample32, WindowsFrom(CatmullRomWeights().Weights32(0, 0)));
    Decode(NonlinearToLinear32, dst);
  }

 private:
  int32_t PlaneOfPass(uint32_t pass) const { return fPasses > 1 ? int32_t(pass) : zv_warp_transform::kAllPlanes; }
  // With several passes, pass and plane numbers agree, so Resample may ask with its pass. A single
  // pass maps its planes together and cannot leave one out.
  bool Moves(uint32_t plane) const { return fPasses == 1 || fTransform->MovesPlane(int32_t(plane)); }

  // Maps `count` output pixels from `next` onward and returns the box around their sources, in
  // batches that fit on the stack.
  dng_rect SourcesOfLine(dng_point next, dng_point step, uint32_t count, uint32_t pass) const {
    constexpr uint32_t kBatch = 512;
    std::array<float, kBatch> rows, cols;
    const auto covering = [](std::span<const float> positions, int32_t first, int32_t end) {
      const auto [low, high] = std::ranges::minmax(positions);
      // For source rows 0 to 99, positions from -3.2 to 4.5 give rows 0 to 5. A line wholly beyond
      // the edge still gives the nearest row, so the box is not empty as long as the source has
      // pixels.
      return std::pair(Clamp(FloorTo<int32_t>(low), first, end - 1), Clamp(CeilTo<int32_t>(high), first, end - 1) + 1);
    };

    dng_rect sources;
    for (uint32_t done = 0; done < count; done += kBatch) {
      const uint32_t size = std::min(count - done, kBatch);
      for (uint32_t i = 0; i < size; ++i, next = next + step) {
        rows[i] = float(next.v);
        cols[i] = float(next.h);
      }
      fTransform->MapPixelCoordinates({{rows.data(), cols.data()}}, {1, size}, PlaneOfPass(pass));
      const auto [top, bottom] = covering({rows.data(), size}, fSrcBounds.t, fSrcBounds.b);
      const auto [left, right] = covering({cols.data(), size}, fSrcBounds.l, fSrcBounds.r);
      sources = sources | dng_rect(top, left, bottom, right);
    }
    return sources;
  }

  void Encode(auto convert, dng_pixel_buffer& tile) const {
    if (fEncoding) convert(tile, tile, tile.Area(), 0, fPlanes, fEncoding->fLinearBlack, fEncoding->fNonlinearBlack);
  }
  void Decode(auto convert, dng_pixel_buffer& tile) const {
    // The black levels change places, as the nonlinear side is now the input.
    if (fEncoding) convert(tile, tile, tile.Area(), 0, fPlanes, fEncoding->fNonlinearBlack, fEncoding->fLinearBlack);
  }

  /// A plane left in place goes through `stays` where it is given, from signed samples to signed samples.
  template <typename Sample>
  void Resample(zv_pipe_worker& worker, const dng_pixel_buffer& src, dng_pixel_buffer& dst, auto kernel,
                const WindowWeights<Sample>& weights, const uint16_t* stays = nullptr) const {
    const dng_rect& area = dst.Area();
    const PlaneSet<float, 2> positions = worker.Scratch32(area, 2).Samples(area);
    for (uint32_t pass = 0; pass < fPasses; ++pass) {
      // A plane left in place is its source's, as a resampling at whole positions would give it.
      if (!Moves(pass)) {
        if constexpr (std::is_same_v<Sample, int16_t>) {
          if (stays) {
            MapRowsTable16(src.Stack<int16_t>(area.t, area.l, pass)[0], dst.Stack<int16_t>(area.t, area.l, pass)[0],
                           SizeOf(area), stays);
            continue;
          }
        }
        for (int32_t row = area.t; row < area.b; ++row) {
          std::copy_n(src.ConstPixel<Sample>(row, area.l, pass), area.W(), dst.Pixel<Sample>(row, area.l, pass));
        }
        continue;
      }
      // A strip of rows at a time, whose positions stay in the nearest cache from their filling to the resampling.
      const int32_t stripRows = std::max(kStripPositions / int32_t(std::max(area.W(), 1u)), 1);
      // An area 256 wide goes in strips of 16 rows, one wider than 4096 row by row. The last strip
      // may be shorter.
      for (int32_t top = area.t; top < area.b; top += stripRows) {
        const dng_rect strip(top, area.l, std::min(top + stripRows, area.b), area.r);
        // Filled anew for each strip, as the mapping below replaces the output positions by their
        // sources. Every strip reuses the start of the buffer.
        gWarpKernels.FillCoordinates32(positions, SizeOf(strip), strip.TL());
        fTransform->MapPixelCoordinates(positions, SizeOf(strip), PlaneOfPass(pass));
        // The last argument is -1, the first pixel of the window relative to the position's whole
        // part, so the window runs from -1 to 2. The plane count is 1 when planes have passes of
        // their own.
        kernel(positions, {src.Stack<Sample>(src.Area().t, src.Area().l, pass), src.Area()},
               dst.Stack<Sample>(strip.t, strip.l, pass), SizeOf(strip), fPlanes / fPasses, weights, 1 - kFilterRadius);
      }
    }
  }

  std::unique_ptr<zv_warp_transform> fTransform;
  dng_rect fSrcBounds;
  struct Tables16 {
    std::array<uint16_t, 65536> fEncode, fDecode, fRoundTrip;
  };

  // Empty when samples are filtered as they are.
  std::optional<zv_nonlinear_options> fEncoding;
  /// Of the encoding, its inverse and both in turn; made before the first tile.
  std::unique_ptr<const Tables16> fTables16;
  uint32_t fPasses;
};

}  // namespace

void AppendStage_Warp(zv_pipe& pipe, std::unique_ptr<zv_warp_transform> transform, const dng_rect& srcBounds,
                      uint32_t planes, const zv_warp_stage_options& options) {
  pipe.Append<zv_stage_warp>(std::move(transform), srcBounds, planes, options);
}
