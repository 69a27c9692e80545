/*
 * Straightens a picture by asking a lens model, for each pixel of the result, where in the source
 * it comes from, and summing 4 by 4 source pixels around that place. Both opcodes hand their
 * parameters to Warp, which runs dng_filter_warp over the image and then replaces it. The filter
 * first tells how much source a tile needs, and ProcessArea later reads within that. Reading,
 * sizing and writing parameters share one walk over the numbers, which fixes their stored order.
 * The engine's own rectilinear warp comes from a maker that must be installed before use.
 */
#include "negative/opcodes/warp_opcodes.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "foundation/host/filter_task.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "foundation/resample/weights.h"
#include "foundation/streams/stream.h"
#include "kernels/support/float4.h"
#include "negative/negative.h"

namespace {

/// Resamples an image through a lens model, bicubically. `Params` is the model's own class, so that its formulas are
/// called directly.
template <class Params>
class dng_filter_warp final : public dng_filter_task {
 public:
  dng_filter_warp(const dng_image& src, dng_image& dst, const dng_negative& negative, const Params& params,
                  dng_memory_allocator& allocator)
      : dng_filter_task("dng_filter_warp", src, dst),
        fParams(params),
        fBounds(src.Bounds()),
        fScaleV(1 / negative.PixelAspectRatio()),
        fCenter(Lerp<double>(fBounds.t, fBounds.b, params.fCenter.v),
                Lerp<double>(fBounds.l, fBounds.r, params.fCenter.h)),
        fRadius(std::hypot(std::round(fBounds.H() * fScaleV) * std::max(params.fCenter.v, 1 - params.fCenter.v),
                           fBounds.W() * std::max(params.fCenter.h, 1 - params.fCenter.h))),
        fToRadii(fScaleV / fRadius, 1 / fRadius),
        fHasTangential(!params.IsTanNOPAll()),
        fDistinctPlanes(params.fPlanes == 1 ? 1 : src.Planes()) {
    // Parameters that change nothing are refused, so a caller has to screen them out first.
    Require(!params.IsNOPAll(), "A warp that moves nothing");
    RequireFormat(params.IsValidForNegative(negative) && src.Planes() <= kMaxColorPlanes, "Bad warp parameters");
    fParams.PropagateToAllPlanes(src.Planes());
    fWeights.Initialize(dng_resample_bicubic::Get(), allocator);
    fSrcPixelType = fDstPixelType = PixelType::kFloat;
  }

  /// A lens model does not fold the picture, so the edges of an area bound it in the source too.
  dng_rect SrcArea(const dng_rect& dstArea) override {
    // Walking the edges costs 1024 positions a plane for a tile of 256 by 256, instead of 65536.
    // The planes are joined in one area because each may be moved differently.
    dng_rect area;
    const auto include = [&](int32_t row, int32_t col) {
      for (uint32_t plane = 0; plane < fDistinctPlanes; ++plane) {
        const dng_point pixel = WholePart(GetSrcPixelPosition({row, col}, plane));
        area = area | (dng_rect(0, 0, 1, 1) + pixel);
      }
    };
    for (int32_t col = dstArea.l; col < dstArea.r; ++col) {
      for (const int32_t row : {dstArea.t, dstArea.b - 1}) include(row, col);
    }
    for (int32_t row = dstArea.t; row < dstArea.b; ++row) {
      for (const int32_t col : {dstArea.l, dstArea.r - 1}) include(row, col);
    }
    // The four taps run from one pixel before the whole position to two after it. For position 10
    // they are 9 to 12, and the padded area holds 8 to 12.
    return area.Padded(kTaps / 2);
  }

  dng_point SrcTileSize(dng_point dstTileSize) override {
    Require(dstTileSize.v > 0, "Invalid tile height.");
    Require(dstTileSize.h > 0, "Invalid tile width.");
    const double diagonal = std::hypot(dstTileSize.v, dstTileSize.h) / fRadius;
    // Written as a negation so that NaN, from an image without extent, also ends here. A tile as
    // long as the radius or longer gets the whole image and its padding.
    if (!(diagonal > 0 && diagonal < 1)) return fBounds.Padded(kTaps / 2).Size();

    // Two pixels of a tile lie at most its diagonal apart, so the model is asked how far apart in
    // radius such a pair can come from.
    const double radial = fParams.MaxSrcRadiusGap(diagonal);
    const dng_point_real64 tangential =
        fParams.MaxSrcTanGap(InRadii(fBounds.TL()), InRadii(fBounds.BR() - dng_point(1, 1)));
    // The extra 1 covers a span that starts between two pixels, and the taps come on top of the
    // limit. At a radius of 2000, a gap of 0.0625 is 125 pixels, then 126, then 130.
    const auto side = [&](double radii, uint32_t limit) {
      return static_cast<int32_t>(Clamp(std::ceil(radii * fRadius) + 1, 1, limit)) + kTaps;
    };
    return {side(radial + tangential.v / fScaleV, fBounds.H()), side(radial + tangential.h, fBounds.W())};
  }

  void ProcessArea(uint32_t, dng_pixel_buffer& src, dng_pixel_buffer& dst) override {
    const dng_rect area = dst.Area();
    std::vector<Window> windows(area.W());
    for (int32_t row = area.t; row < area.b; ++row) {
      // Planes must stay the inner loop: when they share one model, those after the first reuse
      // the windows found for the same row.
      for (uint32_t plane = 0; plane < dst.Planes(); ++plane) {
        if (plane < fDistinctPlanes) FindWindows({row, area.l}, plane, src, windows);
        SumWindows(src.Stack<float>(src.fArea.t, src.fArea.l, plane)[0], windows, dst.Pixel<float>(row, area.l, plane));
      }
    }
  }

 private:
  static constexpr int32_t kTaps = 4;

  struct Window {
    dng_point fOrigin;  ///< From the top left of the source buffer.
    const float* fWeights;
  };

  dng_point_real64 InRadii(dng_point_real64 position) const {
    return {(position.v - fCenter.v) * fToRadii.v, (position.h - fCenter.h) * fToRadii.h};
  }

  /// Relative to the image's top left, and held within it.
  dng_point_real64 GetSrcPixelPosition(dng_point dst, uint32_t plane) const {
    // Offsets are in radii, with 1 at the farthest corner, and the square is capped so that
    // rounding cannot take the model beyond that. The ratio stretches the offset from the centre:
    // 0.98 fetches a pixel 1000 columns right of it from 980.
    const dng_point_real64 offset = InRadii(dst);
    const double r2 = std::min(Dot(offset, offset), 1.0);
    dng_point_real64 src = fCenter + fParams.EvaluateRatio(plane, r2) * (dng_point_real64(dst) - fCenter);
    if (fHasTangential) {
      const dng_point_real64 shift = fParams.EvaluateTangential(plane, r2, offset);
      src = src + dng_point_real64(shift.v / fToRadii.v, shift.h * fRadius);
    }
    // A place outside the image takes the nearest edge pixel. With the top left subtracted the
    // result is not negative, so the callers' casts to integers round down.
    return {Clamp(src.v, fBounds.t, fBounds.b - 1) - fBounds.t, Clamp(src.h, fBounds.l, fBounds.r - 1) - fBounds.l};
  }

  dng_point WholePart(dng_point_real64 position) const {
    return fBounds.TL() + dng_point(static_cast<int32_t>(position.v), static_cast<int32_t>(position.h));
  }

  /// For a row of pixels. They are kept within the buffer, even for a model that does fold.
  void FindWindows(dng_point start, uint32_t plane, const dng_pixel_buffer& src, std::span<Window> windows) const {
    constexpr int32_t kPhases = dng_resample_weights_2d::kPhases;
    // Goes from the image's top left to the buffer's, and one pixel further up and left, because
    // the first tap lies before the position.
    const dng_point shift = fBounds.TL() - src.fArea.TL() - dng_point(kTaps / 2 - 1, kTaps / 2 - 1);
    // The last origin whose four taps still fit. It needs a buffer of at least 4 by 4, which
    // SrcTileSize grants by adding the taps to a side of at least 1.
    const dng_point last = src.fArea.Size() - dng_point(kTaps, kTaps);
    for (dng_point pixel = start; Window & window : windows) {
      const dng_point_real64 position = GetSrcPixelPosition(pixel, plane);
      // Position and phase in one number: if kPhases were 32, 10.25 would give 328, which is pixel
      // 10 and phase 8.
      const auto v = static_cast<uint32_t>(position.v * kPhases);
      const auto h = static_cast<uint32_t>(position.h * kPhases);
      const dng_point origin = dng_point(static_cast<int32_t>(v / kPhases), static_cast<int32_t>(h / kPhases)) + shift;
      window = {{Clamp(origin.v, 0, last.v), Clamp(origin.h, 0, last.h)}, fWeights.Weights32(v % kPhases, h % kPhases)};
      ++pixel.h;
    }
  }

  static void SumWindows(PlaneView<const float> src, std::span<const Window> windows, float* __restrict dst) {
    for (const auto& [origin, weights] : windows) {
      using namespace portable;
      // The four rows are added lane by lane and the lanes once at the end. Bicubic weights can be
      // negative, so a sum near a sharp edge may leave 0 to 1 and is clamped.
      Float4 sums = {};
      for (int32_t row = 0; row < kTaps; ++row)
        sums += LoadFloat4(&src(origin.v + row, origin.h)) * LoadFloat4(weights + row * kTaps);
      *dst++ = Clamp01(SumOfLanes(sums));
    }
  }

  // The order of these fields is the order of their initialization: fCenter needs fBounds, fRadius
  // needs fBounds and fScaleV, and fToRadii needs fRadius.
  Params fParams;
  dng_rect fBounds;
  double fScaleV;            ///< Makes the pixels square.
  dng_point_real64 fCenter;  ///< In pixels.
  double fRadius;
  dng_point_real64 fToRadii;
  bool fHasTangential;
  // 1 when one model serves all planes, so that positions are computed once.
  uint32_t fDistinctPlanes;
  dng_resample_weights_2d fWeights;
};

template <class Params>
void Warp(dng_host& host, const dng_negative& negative, const Params& params, std::unique_ptr<dng_image>& image) {
  auto warped = MakeImageLike(host, *image);
  // Pixels are fetched from other places than they are written to, so the result needs an image of
  // its own. If the task raises, the caller's image is still the old one.
  dng_filter_warp task(*image, *warped, negative, params, host.Allocator());
  host.PerformAreaTask(task, image->Bounds());
  image = std::move(warped);
}

/// Calls visit(number) for each of the stored numbers that follow the plane count.
template <class Params>
void ForEachNumber(Params& params, auto visit) {
  // The plane count must be set before the walk, since it decides how many numbers there are.
  // Models without tangential terms skip them.
  for (uint32_t plane = 0; plane < params.fPlanes; ++plane) {
    std::ranges::for_each(params.fRadial[plane], visit);
    if constexpr (requires { params.fTangential; }) std::ranges::for_each(params.fTangential[plane], visit);
  }
  visit(params.fCenter.h);
  visit(params.fCenter.v);
}

uint32_t DataSize(const auto& params) {
  uint32_t size = sizeof params.fPlanes;
  ForEachNumber(params, [&](double number) { size += sizeof number; });
  return size;
}

void ReadParams(dng_stream& stream, auto& params) {
  const uint32_t size = stream.Get_uint32();
  params.fPlanes = stream.Get_uint32();
  // The plane count is checked first, because DataSize uses it to index the parameter arrays.
  RequireFormat(params.fPlanes <= kMaxColorPlanes && size == DataSize(params), "An opcode has the wrong size");
  ForEachNumber(params, [&](double& number) { number = stream.Get_real64(); });
  RequireFormat(params.IsValid(), "Bad warp parameters");
}

void PutParams(dng_stream& stream, const auto& params) {
  stream.Put_uint32(DataSize(params));
  stream.Put_uint32(params.fPlanes);
  ForEachNumber(params, [&](double number) { stream.Put_real64(number); });
}

}  // namespace

dng_opcode_WarpRectilinear::dng_opcode_WarpRectilinear(const dng_warp_params_rectilinear& params, uint32_t flags)
    : dng_opcode(kOpcodeWarpRectilinear, kDNGVersion1_3, flags), fParams(params) {
  RequireFormat(params.IsValid(), "Bad warp parameters");
}

dng_opcode_WarpRectilinear::dng_opcode_WarpRectilinear(dng_stream& stream)
    : dng_opcode(kOpcodeWarpRectilinear, stream) {
  ReadParams(stream, fParams);
}

uint32_t dng_opcode_WarpRectilinear::WarpedPlaneCount() const {
  uint32_t count = 0;
  // With three planes of which two move, the count is 2: AnyPlaneWarped holds but AllPlanesWarped
  // does not.
  for (uint32_t plane = 0; plane < fParams.fPlanes; ++plane) count += fParams.IsNOP(plane) ? 0 : 1;
  return count;
}

void dng_opcode_WarpRectilinear::PutData(dng_stream& stream) const { PutParams(stream, fParams); }

void dng_opcode_WarpRectilinear::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  Warp(host, negative, fParams, image);
}

dng_opcode_WarpFisheye::dng_opcode_WarpFisheye(const dng_warp_params_fisheye& params, uint32_t flags)
    : dng_opcode(kOpcodeWarpFisheye, kDNGVersion1_3, flags), fParams(params) {
  RequireFormat(params.IsValid(), "Bad warp parameters");
}

dng_opcode_WarpFisheye::dng_opcode_WarpFisheye(dng_stream& stream) : dng_opcode(kOpcodeWarpFisheye, stream) {
  ReadParams(stream, fParams);
}

void dng_opcode_WarpFisheye::PutData(dng_stream& stream) const { PutParams(stream, fParams); }

void dng_opcode_WarpFisheye::Apply(dng_host& host, dng_negative& negative, std::unique_ptr<dng_image>& image) {
  Warp(host, negative, fParams, image);
}

namespace {

// Set at compile time, so no later start-up code can reset a reader that is already installed.
constinit zv_opcode_reader gEngineWarpRectilinear = nullptr;

}  // namespace

void InstallEngineWarpRectilinear(zv_opcode_reader reader) { gEngineWarpRectilinear = reader; }

std::unique_ptr<dng_opcode> MakeEngineWarpRectilinear(dng_stream& stream) {
  Require(gEngineWarpRectilinear != nullptr, "The engine's rectilinear warp is not installed");
  return gEngineWarpRectilinear(stream);
}
