/*
 * Describes pixels in memory by three steps, for rows, columns and planes, and carries out copies,
 * fills, repeats and comparisons on them. Most operations turn an area into a start address, steps
 * and loop counts, let OptimizeOrder merge the loops, and call a routine from gAreaKernels chosen
 * by sample type or size. Repeats skip the reordering, and comparisons run their own loops. Steps
 * count samples of the buffer's own type until Origin converts them. Apart from a copy's early
 * return on an empty area, the code does not compare areas with the buffer's bounds, so callers
 * must pass areas that fit.
 */
#include "foundation/image/pixel_buffer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/core/errors.h"
#include "foundation/core/scalar.h"
#include "foundation/image/area_kernels.h"
#include "foundation/image/loop_order.h"

namespace {

static_assert(std::endian::native == std::endian::little, "Narrowing copies read a sample's first bytes.");

constexpr uint32_t kRowAlignment = 32;

uint64_t PaddedWidth(uint32_t width, PixelType pixelType) {
  // The group is counted in samples: 16-bit samples go 16 to a group, so a width of 100 becomes
  // 112. A type without a size counts as one byte, which avoids a division by 0.
  const uint32_t group = kRowAlignment / std::max(PixelSize(pixelType), 1u);
  return RoundUpToMultiple<uint64_t>(width, group);
}

int32_t CheckedStep(uint64_t count, uint64_t factor = 1) {
  // Testing the count first keeps the product within 64 bits, since the factors passed here have
  // at most 32.
  if (count > INT32_MAX || count * factor > INT32_MAX) {
    ThrowOverflow("A buffer of pixels is too large");
  }
  return static_cast<int32_t>(count * factor);
}

[[noreturn]] void ThrowUnsupportedType() { ThrowDngError(kErrorNotImplemented); }

/// Where an operation starts in a buffer.
struct Origin {
  // Buffer and area are held by reference and must outlive this object.
  const dng_pixel_buffer& fBuffer;
  const dng_rect& fArea;
  uint32_t fPlane;

  /// A `Sample` narrower than the buffer's picks the low bits of each of them.
  template <typename Sample>
  SampleArea<Sample> As() const {
    // Steps are rescaled to the narrower type. Reading 32-bit samples as bytes gives a scale of 4,
    // so a column step of 3 becomes 12, and each address still points at a sample's lowest byte.
    const auto scale = static_cast<ptrdiff_t>(fBuffer.PixelSize() / sizeof(Sample));
    return {reinterpret_cast<Sample*>(fBuffer.Address(fArea.t, fArea.l, fPlane)),
            {fBuffer.fRowStep * scale, fBuffer.fColStep * scale, fBuffer.fPlaneStep * scale}};
  }
};

// Meant for counts that OptimizeOrder has merged: a gap between rows or planes leaves an outer
// count above 1.
bool IsOneRun(const AreaCounts& counts) { return counts[0] == 1 && counts[1] == 1; }

/// One copy between two buffers, to be run by the kernel that suits their types.
struct Transfer {
  Origin fSrc;
  Origin fDst;
  // Running the transfer reorders these counts in place while the steps are worked out afresh, so
  // a transfer can be run only once.
  AreaCounts fCounts;

  // The kernel's signature fixes both sample types, so choosing a kernel also decides how each
  // buffer is read. `range` is passed only to kernels that scale.
  template <typename Src, typename Dst, typename... Range>
  void Run(void (*kernel)(SampleArea<const Src>, SampleArea<Dst>, const AreaCounts&, Range...), Range... range) {
    auto src = fSrc.As<const Src>();
    auto dst = fDst.As<Dst>();
    OptimizeOrder(src, dst, fCounts);
    kernel(src, dst, fCounts, range...);
  }

  template <typename Sample>
  void Copy(AreaKernels::Convert<Sample, Sample> kernel) {
    auto src = fSrc.As<const Sample>();
    auto dst = fDst.As<Sample>();
    OptimizeOrder(src, dst, fCounts);
    // An interleaved 16-bit area of 50 rows, 100 columns and 3 planes without gaps merges into one
    // run of 15000 samples, moved as 30000 bytes. Any gap or wider step needs the kernel.
    if (IsOneRun(fCounts) && src.fSteps[2] == 1 && dst.fSteps[2] == 1) {
      gAreaKernels.MoveBytes(src.fData, dst.fData, fCounts[2] * sizeof(Sample));
    } else {
      kernel(src, dst, fCounts);
    }
  }
};

template <typename Sample>
void Fill(AreaKernels::Fill<Sample> kernel, const Origin& origin, AreaCounts counts, uint32_t value) {
  auto dst = origin.As<Sample>();
  OptimizeOrder(dst, counts);
  // Only a value of 0 has the same bytes at every sample size, and clearing bytes is right only if
  // no foreign samples lie between them.
  if (value == 0 && IsOneRun(counts) && dst.fSteps[2] == 1) {
    gAreaKernels.ClearBytes(dst.fData, counts[2] * sizeof(Sample));
  } else {
    kernel(dst, counts, static_cast<Sample>(value));
  }
}

// Packs two types into one number, so that a single switch can select on both; this holds as long
// as each type's value fits in 16 bits.
constexpr uint32_t Pair(PixelType src, PixelType dst) {
  return static_cast<uint32_t>(src) << 16 | static_cast<uint32_t>(dst);
}

template <typename Sample>
double LargestDifference(const Origin& first, const Origin& second, const AreaCounts& counts) {
  const auto a = first.As<const Sample>();
  const auto b = second.As<const Sample>();
  double largest = 0.0;
  for (ptrdiff_t row = 0; row < static_cast<ptrdiff_t>(counts[0]); ++row) {
    for (ptrdiff_t plane = 0; plane < static_cast<ptrdiff_t>(counts[2]); ++plane) {
      const Sample* x = a.fData + row * a.fSteps[0] + plane * a.fSteps[2];
      const Sample* y = b.fData + row * b.fSteps[0] + plane * b.fSteps[2];
      for (ptrdiff_t col = 0; col < static_cast<ptrdiff_t>(counts[1]); ++col) {
        // Subtracting as doubles keeps unsigned samples from wrapping: 3 and 5 differ by 2. A NaN
        // difference leaves the maximum as it was, because std::max then returns its first
        // argument.
        largest = std::max(largest, std::abs(static_cast<double>(x[col * a.fSteps[1]]) - y[col * b.fSteps[1]]));
      }
    }
  }
  return largest;
}

}  // namespace

dng_pixel_buffer::dng_pixel_buffer(const dng_rect& area, uint32_t plane, uint32_t planes, PixelType pixelType,
                                   PlanarConfiguration configuration, void* data)
    : fArea(area), fPlane(plane), fPlanes(planes), fPixelType(pixelType), fData(data) {
  // For 16-bit samples, 100 columns, 50 rows and 3 planes, interleaved gives a column step of 3
  // and a row step of 300; planar a row step of 100 and a plane step of 5000; row-interleaved a
  // plane step of 100 and a row step of 300; padded 112 and 336. Steps not set here keep their
  // defaults.
  switch (configuration) {
    case PlanarConfiguration::kInterleaved:
      fColStep = CheckedStep(planes);
      fRowStep = CheckedStep(area.W(), planes);
      break;
    case PlanarConfiguration::kPlanar:
      fRowStep = CheckedStep(area.W());
      fPlaneStep = CheckedStep(area.W(), area.H());
      break;
    case PlanarConfiguration::kRowInterleaved:
      fPlaneStep = CheckedStep(area.W());
      fRowStep = CheckedStep(fPlaneStep, planes);
      break;
    case PlanarConfiguration::kRowInterleavedPadded:
      fPlaneStep = CheckedStep(PaddedWidth(area.W(), pixelType));
      fRowStep = CheckedStep(fPlaneStep, planes);
      break;
    default: ThrowProgramError("A buffer of pixels has no such layout of its planes");
  }
}

dng_pixel_buffer dng_pixel_buffer::View(const dng_rect& area, uint32_t plane, uint32_t planes) const {
  dng_pixel_buffer view = *this;
  // The view shares the memory and the steps, and only its starting point moves. Without memory
  // the pointer stays null, rather than becoming an offset from null.
  if (fData) view.fData = Address(area.t, area.l, plane);
  view.fArea = area;
  view.fPlane = plane;
  view.fPlanes = planes;
  return view;
}

void dng_pixel_buffer::CopyArea(const dng_pixel_buffer& src, const dng_rect& area, uint32_t srcPlane, uint32_t dstPlane,
                                uint32_t planes) {
  // An empty copy must stop here, because OptimizeOrder accepts no count of 0.
  if (area.IsEmpty() || planes == 0) return;
  Transfer transfer{{src, area, srcPlane}, {*this, area, dstPlane}, {area.H(), area.W(), planes}};
  const AreaKernels& kernels = gAreaKernels;

  // Equal types need no conversion, so only the sample size matters and signed or float samples
  // travel as plain bits.
  if (src.fPixelType == fPixelType) {
    switch (PixelSize()) {
      case 1: return transfer.Copy(kernels.CopyPlanes8);
      case 2: return transfer.Copy(kernels.CopyPlanes16);
      case 4: return transfer.Copy(kernels.CopyPlanes32);
      default: ThrowUnsupportedType();
    }
  }

  using enum PixelType;
  switch (Pair(src.fPixelType, fPixelType)) {
    case Pair(kUint8, kUint16): return transfer.Run(kernels.Widen8To16);
    case Pair(kUint8, kInt16): return transfer.Run(kernels.Widen8ToSigned16);
    case Pair(kUint8, kUint32): return transfer.Run(kernels.Widen8To32);
    case Pair(kUint16, kUint32): return transfer.Run(kernels.Widen16To32);
    // Flipping the sign bit undoes itself, so one kernel serves both directions.
    case Pair(kUint16, kInt16):
    case Pair(kInt16, kUint16): return transfer.Run(kernels.FlipSign16);
    // Narrowing keeps the low bits and does not pin: 300 becomes 44. The sign bit of a 16-bit
    // sample lies outside the low byte, so signed and unsigned sources share the kernel.
    case Pair(kUint16, kUint8):
    case Pair(kInt16, kUint8):
    case Pair(kUint32, kUint8): return transfer.Run(kernels.CopyPlanes8);
    case Pair(kUint32, kUint16): return transfer.Run(kernels.CopyPlanes16);
    // The range belongs to the integer side: the source when normalizing to float, this buffer
    // when quantizing from float.
    case Pair(kUint8, kFloat): return transfer.Run(kernels.Normalize8ToFloat, src.PixelRange());
    case Pair(kUint16, kFloat): return transfer.Run(kernels.Normalize16ToFloat, src.PixelRange());
    case Pair(kInt16, kFloat): return transfer.Run(kernels.NormalizeSigned16ToFloat, src.PixelRange());
    case Pair(kUint32, kFloat): return transfer.Run(kernels.Normalize32ToFloat, src.PixelRange());
    case Pair(kFloat, kUint8): return transfer.Run(kernels.QuantizeFloatTo8, PixelRange());
    case Pair(kFloat, kUint16): return transfer.Run(kernels.QuantizeFloatTo16, PixelRange());
    case Pair(kFloat, kInt16): return transfer.Run(kernels.QuantizeFloatToSigned16, PixelRange());
    case Pair(kFloat, kUint32): return transfer.Run(kernels.QuantizeFloatTo32, PixelRange());
    default: ThrowUnsupportedType();
  }
}

void dng_pixel_buffer::SetConstant(const dng_rect& area, uint32_t plane, uint32_t planes, uint32_t value) {
  if (area.IsEmpty() || planes == 0) return;
  const Origin origin{*this, area, plane};
  const AreaCounts counts{area.H(), area.W(), planes};
  switch (PixelSize()) {
    case 1: return Fill(gAreaKernels.FillArea8, origin, counts, value);
    case 2: return Fill(gAreaKernels.FillArea16, origin, counts, value);
    case 4: return Fill(gAreaKernels.FillArea32, origin, counts, value);
    default: ThrowUnsupportedType();
  }
}

void dng_pixel_buffer::SetConstantFloat(const dng_rect& area, uint32_t plane, uint32_t planes, float value) {
  if (fPixelType != PixelType::kFloat) ThrowUnsupportedType();
  // The fill works on bit patterns, so 1.0 is passed as 0x3F800000 and not as the integer 1.
  SetConstant(area, plane, planes, std::bit_cast<uint32_t>(value));
}

void dng_pixel_buffer::SetZero(const dng_rect& area, uint32_t plane, uint32_t planes) {
  switch (fPixelType) {
    case PixelType::kUint8:
    case PixelType::kUint16:
    case PixelType::kUint32:
    case PixelType::kFloat: return SetConstant(area, plane, planes, 0);
    // Signed 16-bit samples are stored with the sign bit flipped, so their darkest value is that
    // bit alone and not an all-zero pattern.
    case PixelType::kInt16: return SetConstant(area, plane, planes, kSignBit16);
    default: ThrowUnsupportedType();
  }
}

dng_point dng_pixel_buffer::RepeatPhase(const dng_rect& srcArea, const dng_rect& dstArea) {
  if (srcArea.IsEmpty()) return {};
  const auto phase = [](int64_t distance, int64_t period) {
    // The floor keeps the phase in 0..period-1 when the destination starts before the source: a
    // distance of -3 with period 4 gives 1, where `%` would give -3.
    return static_cast<int32_t>(FloorModulo(distance, period));
  };
  return {phase(int64_t{dstArea.t} - srcArea.t, srcArea.H()), phase(int64_t{dstArea.l} - srcArea.l, srcArea.W())};
}

void dng_pixel_buffer::RepeatArea(const dng_rect& srcArea, const dng_rect& dstArea) {
  if (srcArea.IsEmpty() || dstArea.IsEmpty()) return;
  // The loops are not reordered, because the tile kernels need rows, columns and planes in that
  // order. Pattern and destination lie in this same buffer and so share its steps.
  const auto tile = [&]<typename Sample>(AreaKernels::Tile<Sample> kernel) {
    kernel(ConstPixel<Sample>(srcArea.t, srcArea.l, fPlane), Origin{*this, dstArea, fPlane}.As<Sample>(),
           {dstArea.H(), dstArea.W(), fPlanes}, srcArea.Size(), RepeatPhase(srcArea, dstArea));
  };
  switch (PixelSize()) {
    case 1: return tile(gAreaKernels.TileArea8);
    case 2: return tile(gAreaKernels.TileArea16);
    case 4: return tile(gAreaKernels.TileArea32);
    default: ThrowUnsupportedType();
  }
}

void dng_pixel_buffer::RepeatSubArea(const dng_rect& subArea, uint32_t repeatV, uint32_t repeatH) {
  // A period longer than the sub-area is cut to it, so the pattern is read only from pixels that
  // are already filled.
  const auto rows = static_cast<int32_t>(std::min(repeatV, subArea.H()));
  const auto cols = static_cast<int32_t>(std::min(repeatH, subArea.W()));
  const auto band = [&](int32_t top, int32_t bottom) { return dng_rect(top, subArea.l, bottom, subArea.r); };
  const auto strip = [&](int32_t left, int32_t right) { return dng_rect(fArea.t, left, fArea.b, right); };
  RepeatArea(band(subArea.t, subArea.t + rows), band(fArea.t, subArea.t));
  RepeatArea(band(subArea.b - rows, subArea.b), band(subArea.b, fArea.b));
  // The strips must come after the bands: they span the buffer's full height, so they read the
  // rows just written above and below and thereby fill the corners.
  RepeatArea(strip(subArea.l, subArea.l + cols), strip(fArea.l, subArea.l));
  RepeatArea(strip(subArea.r - cols, subArea.r), strip(subArea.r, fArea.r));
}

void dng_pixel_buffer::ShiftRight(uint32_t shift) {
  if (fPixelType != PixelType::kUint16) ThrowUnsupportedType();
  if (fArea.IsEmpty() || fPlanes == 0) return;
  auto samples = Origin{*this, fArea, fPlane}.As<uint16_t>();
  AreaCounts counts{fArea.H(), fArea.W(), fPlanes};
  OptimizeOrder(samples, counts);
  // A shift of 16 already clears a 16-bit sample, and capping it there keeps the shift below the
  // width of the promoted integer, beyond which C++ leaves the result undefined.
  gAreaKernels.ShiftDown16(samples, counts, std::min(shift, 16u));
}

double dng_pixel_buffer::MaximumDifference(const dng_pixel_buffer& rhs, const dng_rect& area, uint32_t plane,
                                           uint32_t planes) const {
  if (rhs.fPixelType != fPixelType) {
    ThrowProgramError("attempt to difference pixel buffers of different formats.");
  }
  const Origin a{*this, area, plane};
  const Origin b{rhs, area, plane};
  // These loops accept counts of 0, so an empty area gives a difference of 0.
  const AreaCounts counts{area.H(), area.W(), planes};
  switch (fPixelType) {
    case PixelType::kUint8: return LargestDifference<uint8_t>(a, b, counts);
    case PixelType::kUint16: return LargestDifference<uint16_t>(a, b, counts);
    case PixelType::kUint32: return LargestDifference<uint32_t>(a, b, counts);
    case PixelType::kInt8: return LargestDifference<int8_t>(a, b, counts);
    case PixelType::kInt16: return LargestDifference<int16_t>(a, b, counts);
    case PixelType::kInt32: return LargestDifference<int32_t>(a, b, counts);
    case PixelType::kFloat: return LargestDifference<float>(a, b, counts);
    case PixelType::kDouble: return LargestDifference<double>(a, b, counts);
    default: ThrowUnsupportedType();
  }
}

uint32_t ComputeBufferSize(PixelType pixelType, dng_point tileSize, uint32_t planes, RowPadding padding) {
  // This must precede the conversion to unsigned, which would turn -1 into 4294967295.
  if (tileSize.v < 0 || tileSize.h < 0) ThrowDngError(kErrorMemoryFull, "Negative tile size");
  const auto width = static_cast<uint32_t>(tileSize.h);
  uint64_t bytes = padding == RowPadding::kTo32Bytes ? PaddedWidth(width, pixelType) : width;
  for (const uint32_t factor : {static_cast<uint32_t>(tileSize.v), PixelSize(pixelType), planes}) {
    bytes *= factor;
    // Checking after each factor keeps the running product within 64 bits. A 16-bit tile of 100
    // columns, 50 rows and 3 planes takes 30000 bytes, or 33600 with its rows padded to 112
    // samples.
    if (bytes > UINT32_MAX) ThrowOverflow("A buffer of pixels is too large");
  }
  return static_cast<uint32_t>(bytes);
}
