/*
 * Scales an image's pixels by a gain that depends on the distance from a centre. Prepare must run
 * first: it lays a fixed-point grid of radii over the image and tabulates the gain in 16 bits.
 * ProcessArea then makes a mask of gains for each piece of a tile through that grid and table, and
 * multiplies the pixels by it. The threads share both and just read them.
 */
#include "negative/opcodes/radial_vignette.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/tile_iterator.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/math/table_1d.h"
#include "foundation/routines/reference_kernels.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/area_opcode.h"

namespace {

constexpr uint32_t kDataSize = 7 * sizeof(double);
constexpr uint32_t kTableInputBits = 16;
constexpr uint32_t kMostOutputBits = 15;

int64_t ToFixed(double radii) { return RoundTo<int64_t>(std::ldexp(radii, 32)); }

/// Wraps where the aspect ratio is absurd.
int64_t Advanced(int64_t offset, int64_t step, int32_t count) {
  // Overflow is defined for unsigned numbers, and a negative count still steps backwards.
  return static_cast<int64_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(step) * count);
}

RadialGrid GridOver(const dng_rect_real64& bounds, dng_point_real64 fraction, double aspect) {
  const dng_point_real64 center(Lerp(bounds.t, bounds.b, fraction.v), Lerp(bounds.l, bounds.r, fraction.h));
  // Distances are in pixel widths, hence the division by the aspect. With 3000 rows, 4000 columns,
  // square pixels and the centre in the middle, the radius is hypot(1500, 2000) = 2500 and a step
  // is 1/2500.
  const double radius = std::hypot(std::max(center.v - bounds.t, bounds.b - center.v) / aspect,
                                   std::max(center.h - bounds.l, bounds.r - center.h));
  return {.offsetV = ToFixed((0.5 - center.v) / (aspect * radius)),
          .offsetH = ToFixed((0.5 - center.h) / radius),
          .stepV = ToFixed(1 / (aspect * radius)),
          .stepH = ToFixed(1 / radius)};
}

}  // namespace

bool dng_vignette_radial_params::IsValid() const {
  // NaN equals nothing, itself included, so a NaN centre fails here too.
  return Clamp01(fCenter.v) == fCenter.v && Clamp01(fCenter.h) == fCenter.h &&
         std::ranges::all_of(fCoefficients, [](double k) { return std::isfinite(k); });
}

double dng_vignette_radial_function::Evaluate(double x) const {
  double sum = 0;
  // Horner's scheme, from k4 down. With k0 = 0.5, k1 = 0.25, the rest 0 and x = 0.5, the sum
  // becomes 0.125 and then 0.3125, and the gain is 1.3125.
  for (auto k = fParams.fCoefficients.rbegin(); k != fParams.fCoefficients.rend(); ++k) sum = (sum + *k) * x;
  return 1 + sum;
}

dng_opcode_FixVignetteRadial::dng_opcode_FixVignetteRadial(const dng_vignette_radial_params& params, uint32_t flags)
    : dng_inplace_opcode(kOpcodeFixVignetteRadial, kDNGVersion1_3, flags), fParams(params) {
  RequireFormat(fParams.IsValid(), "Bad vignette parameters");
}

dng_opcode_FixVignetteRadial::dng_opcode_FixVignetteRadial(dng_stream& stream)
    : dng_inplace_opcode(kOpcodeFixVignetteRadial, stream) {
  RequireFormat(stream.Get_uint32() == kDataSize, "An opcode has the wrong size");
  stream.GetValues(std::span(fParams.fCoefficients));
  fParams.fCenter.h = stream.Get_real64();
  fParams.fCenter.v = stream.Get_real64();
  RequireFormat(fParams.IsValid(), "Bad vignette parameters");
}

void dng_opcode_FixVignetteRadial::PutData(dng_stream& stream) const {
  stream.Put_uint32(kDataSize);
  for (const double k : fParams.fCoefficients) stream.Put_real64(k);
  stream.Put_real64(fParams.fCenter.h);
  stream.Put_real64(fParams.fCenter.v);
}

void dng_opcode_FixVignetteRadial::BuildGainTable(const dng_vignette_radial_params& params,
                                                  dng_memory_allocator& allocator) {
  const dng_1d_table gain{dng_vignette_radial_function(params)};
  const float largest = *std::max_element(gain.Table(), gain.Table() + gain.Count() + 1);
  // Keeps as many fraction bits as the largest gain leaves room for: 2.5 times 2^15 is 81920, too
  // much for 16 bits, but 2.5 times 2^14 is 40960, so 14 bits remain.
  fTableOutputBits = kMostOutputBits;
  while (fTableOutputBits > 0 && largest * static_cast<float>(1 << fTableOutputBits) > UINT16_MAX) --fTableOutputBits;

  // The table has one entry more than 2^16, so that a squared radius of exactly 1 has its own.
  constexpr uint32_t kLastIndex = 1 << kTableInputBits;
  fGainTable = allocator.Allocate((kLastIndex + 1) * sizeof(uint16_t));
  const auto one = static_cast<float>(1 << fTableOutputBits);
  for (uint32_t i = 0; i <= kLastIndex; ++i) {
    fGainTable->Buffer<uint16_t>()[i] = RoundTo<uint16_t>(gain.Interpolate(static_cast<float>(i) / kLastIndex) * one);
  }
}

void dng_opcode_FixVignetteRadial::Prepare(dng_negative& negative, const OpcodeRun& run) {
  RequireFormat(run.fBufferPixelType == PixelType::kFloat);
  Require(run.fImagePlanes >= 1 && run.fImagePlanes <= kMaxColorPlanes);
  const dng_vignette_radial_params params = GetParams(negative);
  fGrid = GridOver(run.fImageBounds, params.fCenter, negative.PixelAspectRatio());
  if (!fGainTable) BuildGainTable(params, run.fAllocator);
}

void dng_opcode_FixVignetteRadial::ProcessArea(dng_negative& negative, uint32_t, dng_pixel_buffer& buffer,
                                               const dng_rect& dstArea, const dng_rect&) {
  // The mask takes 8 KB of stack, so each call has its own and threads do not share it.
  constexpr dng_point kPiece(8, 512);
  uint16_t mask[kPiece.v * kPiece.h];
  for (const dng_rect& piece : dng_tile_iterator(kPiece, dstArea)) {
    // Computed from the piece's own position, not carried on from the piece before, so rounding
    // does not build up across a tile.
    const RadialGrid grid = {Advanced(fGrid.offsetV, fGrid.stepV, piece.t),
                             Advanced(fGrid.offsetH, fGrid.stepH, piece.l), fGrid.stepV, fGrid.stepH};
    gReferenceKernels.RadialMask16({mask, kPiece.h}, SizeOf(piece), grid, kTableInputBits,
                                   fGainTable->Buffer<uint16_t>());
    gReferenceKernels.ApplyMask32(buffer.Stack<float>(piece.t, piece.l), {mask, kPiece.h}, SizeOf(piece),
                                  buffer.Planes(), fTableOutputBits, BlackLevelFor(*this, negative));
  }
}

dng_vignette_radial_params zv_opcode_FixVignetteRadial::GetParams(const dng_negative& negative) const {
  constexpr double kMostAdded = 1.5;
  dng_vignette_radial_params params = dng_opcode_FixVignetteRadial::GetParams(negative);
  const auto* picture = dynamic_cast<const zv_negative*>(&negative);
  const bool isLimited = picture && (picture->IsIPhone8Camera() || picture->IsIPhone9Camera() ||
                                     picture->IsIPhone10Camera() || picture->IsIPhone10PlusCamera());
  const double added = dng_vignette_radial_function(params).Evaluate(1) - 1;
  if (isLimited && added > kMostAdded) {
    // One factor for all coefficients keeps the curve's shape: if they add 3 in the corner they
    // are halved, and the gain there falls from 4 to 2.5. PutData still stores the unsoftened
    // ones.
    for (double& coefficient : params.fCoefficients) coefficient *= kMostAdded / added;
  }
  return params;
}
