/*
 * Lays out pipe tiles in memory that the caller provides, and moves or narrows them by changing
 * pointer and coordinates, not samples. The size functions and `Initialize` rest on the same row
 * formula, so a block of the computed size fits the steps set later. The remaining functions hand
 * the planes to conversion kernels, choosing between signed and unsigned 16-bit forms, or prefetch
 * them.
 */
#include "render/pipe/buffer.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "foundation/core/scalar.h"
#include "kernels/buffer/conversion.h"

namespace {

constexpr uint32_t kVectorBytes = 32;

/// Spare bytes at either end of a block. `AlignPhase` may take up to 31 of them.
constexpr uint32_t kBlockMargin = 64;

constexpr uint32_t SampleBytes(BufferType type) { return type == BufferType::k16 ? 2 : 4; }

// Rounds up to whole vectors and adds one more: 100 samples of 16 bits take 200 bytes, rounded to
// 224, plus 32, which makes 256.
uint64_t PlaneRowBytes(BufferType type, uint32_t width) {
  return RoundUpToMultiple(uint64_t{width} * SampleBytes(type), kVectorBytes) + kVectorBytes;
}

}  // namespace

uint32_t zv_pipe_buffer::BufferSize(BufferType type, dng_point tileSize, uint32_t planes, uint32_t extraSamples) {
  const auto width = SafeCast<uint32_t>(tileSize.h);
  // Extra samples are provided as whole rows, and a width of 0 must not reach the division. For
  // 100 x 50 samples in 3 planes of 16 bits, the total is 50 * 256 * 3 + 128 = 38528 bytes.
  const uint32_t rows = SafeAdd(SafeCast<uint32_t>(tileSize.v), width ? CeilDivide(extraSamples, width) : 0);
  return SafeAdd(SafeUnsignedMult(rows, PlaneRowBytes(type, width), planes), 2 * kBlockMargin);
}

uint32_t zv_pipe_buffer::ChunkyBufferSize(BufferType type, dng_point tileSize, uint32_t planes, uint32_t extraSamples,
                                          uint32_t rowAlignment) {
  if (!std::has_single_bit(rowAlignment)) ThrowDngError(kErrorRowAlignment, "chunkyRowAlignment powof2");
  const auto width = SafeCast<uint32_t>(tileSize.h);
  if (width == 0) return 0;
  // One more row is added below in either case, so rounding down still leaves room: 150 extra
  // samples at width 100 give 1 + 1 rows for 16 bits and 2 + 1 for 32.
  const uint32_t extraRows = type == BufferType::k16 ? extraSamples / width : CeilDivide(extraSamples, width);
  const uint64_t rowBytes =
      RoundUpToMultiple<uint64_t>(SafeUnsignedMult(planes, width, SampleBytes(type)), rowAlignment);
  return SafeUnsignedMult(uint64_t{SafeCast<uint32_t>(tileSize.v)} + extraRows + 1, rowBytes);
}

void zv_pipe_buffer::Initialize(const dng_rect& area, uint32_t planes, PixelType pixelType, std::span<uint8_t> memory) {
  const BufferType type = pixelType == PixelType::kFloat ? BufferType::k32 : BufferType::k16;
  Require(memory.empty() || memory.size() >= BufferSize(type, area.Size(), planes),
          "Memory block is too small for pipe buffer");
  fArea = area;
  fPlanes = planes;
  fPixelType = pixelType;
  // Steps count samples, not bytes: a 256-byte plane row is 128 samples of 16 bits, and with 3
  // planes the row step is 384.
  fPlaneStep = SafeCast<int32_t>(PlaneRowBytes(type, area.W()) / SampleBytes(type));
  fRowStep = SafeCast<int32_t>(int64_t{fPlaneStep} * planes);
  fData = memory.empty() ? nullptr : memory.data() + kBlockMargin;
}

void zv_pipe_buffer::SetArea(const dng_rect& area, uint32_t planes) {
  // Member by member, as `View` would make them: a view made apart and copied back was read with loads wider than the
  // stores that had just written it, and such a load waits for every store before it, the screen's pixels among them.
  if (fData) fData = Address(area.t, area.l, 0);
  // The address above had to be taken first, because it is worked out relative to the old `fArea`.
  // The steps stay, so the narrowed buffer walks the same memory.
  fArea = area;
  fPlane = 0;
  fPlanes = planes;
}

void zv_pipe_buffer::SelectPlanes(uint32_t first, uint32_t count) {
  Require(first + count <= fPlanes, "Selecting planes that the buffer lacks");
  // `fPlane` stays while the data pointer moves on, so the plane that was `first` now answers to
  // index 0.
  fData = Address(fArea.t, fArea.l, fPlane + first);
  fPlanes = count;
}

// Shifts only the pointer. Plane rows are multiples of 32 bytes long, so placing the top-left
// pixel gives every row and plane of this buffer the same phase.
void zv_pipe_buffer::AlignPhase(const dng_pixel_buffer& other) {
  if (!fData) return;
  // The pixel may lie outside the other buffer, so its address is worked out as a number.
  const int64_t samples =
      (int64_t{fArea.t} - other.fArea.t) * other.fRowStep + (int64_t{fArea.l} - other.fArea.l) * other.fColStep;
  const uintptr_t wanted =
      reinterpret_cast<uintptr_t>(other.fData) + static_cast<uintptr_t>(samples * other.PixelSize());
  const auto phase = [&](uintptr_t address) {
    // Rounded down to whole samples, so the shift keeps the pointer's alignment to a sample.
    // Phases of 12 wanted and 0 at hand move it 12 bytes forward; 4 and 28 move it 24 back.
    return static_cast<ptrdiff_t>(RoundDownToMultiple(address % kVectorBytes, PixelSize()));
  };
  fData = static_cast<uint8_t*>(fData) + (phase(wanted) - phase(reinterpret_cast<uintptr_t>(fData)));
}

void zv_pipe_buffer_16::ToggleSigned() {
  fPixelType = IsSigned() ? PixelType::kUint16 : PixelType::kInt16;
  // The unsigned view serves both directions, since the two forms differ in the top bit alone:
  // level 40000 is held as 7232 in the signed form.
  gConversionKernels.ToggleSigned16(Unsigned(fArea), SizeOf(fArea), fPlanes);
}

void zv_pipe_buffer_32::PinToUnitRange() {
  gConversionKernels.PinToUnitRange32(Samples(fArea), SizeOf(fArea), fPlanes);
}

void Convert16To32(const zv_pipe_buffer_16& src, zv_pipe_buffer_32& dst, const dng_rect& area, uint32_t planes) {
  const auto levels = src.Stack<uint16_t>(area.t, area.l);
  // Both branches treat level 65535 as 1.0; in the signed form that level is stored as 32767.
  if (src.IsSigned()) {
    gConversionKernels.ConvertS16To32(levels.As<const int16_t>(), dst.Samples(area), SizeOf(area), planes, UINT16_MAX);
  } else {
    gConversionKernels.Convert16To32(levels, dst.Samples(area), SizeOf(area), planes, UINT16_MAX);
  }
}

void Convert32To16(const zv_pipe_buffer_32& src, zv_pipe_buffer_16& dst, const dng_rect& area, uint32_t planes) {
  const auto samples = src.Stack<float>(area.t, area.l);
  if (dst.IsSigned()) {
    gConversionKernels.Convert32ToS16(samples, dst.Signed(area), SizeOf(area), planes, UINT16_MAX);
  } else {
    gConversionKernels.Convert32To16(samples, dst.Unsigned(area), SizeOf(area), planes, UINT16_MAX);
  }
}

Levels16 LevelsOf(const zv_pipe_buffer_16& src, zv_pipe_buffer_16& dst, const dng_rect& area) {
  // A mask of 0 leaves a sample alone, the sign bit turns one form into the other. With one mask
  // per side, a single routine covers all four pairings of source and destination.
  const auto flip = [](const zv_pipe_buffer_16& buffer) { return buffer.IsSigned() ? kSignBit16 : uint16_t{0}; };
  return {src.Stack<uint16_t>(area.t, area.l), dst.Unsigned(area), flip(src), flip(dst)};
}

void PrefetchSamples(const dng_pixel_buffer& samples, const dng_rect& area) {
  constexpr uintptr_t kCacheLine = 64;
  for (int32_t row = area.t; row < area.b; ++row) {
    for (uint32_t plane = 0; plane < samples.Planes(); ++plane) {
      const auto first = reinterpret_cast<uintptr_t>(samples.Address(row, area.l, samples.fPlane + plane));
      const uintptr_t end = first + size_t{area.W()} * samples.PixelSize();
      for (uintptr_t line = first & ~(kCacheLine - 1); line < end; line += kCacheLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
      }
    }
  }
}
