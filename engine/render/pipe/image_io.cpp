/*
 * Copies samples between images and pipe buffers, changing their depth on the way. For reading,
 * the image fills the buffer itself, except that 8-bit samples bound for a 16-bit buffer are
 * fetched as bytes and widened in place. Writing goes the other way: an optional curve, then any
 * narrowing in the buffer's own memory, then a single Put. Views that see the same rows as
 * narrower samples let one block of memory be both source and destination, so nothing is allocated
 * here.
 */
#include "render/pipe/image_io.h"

#include <algorithm>

#include "foundation/image/dither.h"
#include "foundation/image/image.h"
#include "kernels/buffer/conversion.h"
#include "kernels/color/table.h"

namespace {

template <typename Sample>
StackView<Sample> SamplesOf(dng_pixel_buffer buffer) {
  return buffer.Stack<Sample>(buffer.fArea.t, buffer.fArea.l, buffer.fPlane);
}

/// The same rows of memory as holding narrower samples, from `skippedBytes` into each row on.
dng_pixel_buffer Narrowed(const dng_pixel_buffer& buffer, PixelType pixelType, size_t skippedBytes = 0) {
  const auto ratio = static_cast<int32_t>(buffer.PixelSize() / PixelSize(pixelType));
  dng_pixel_buffer view = buffer;
  view.fPixelType = pixelType;
  // Steps count samples, so they grow by the ratio to span the same number of bytes: for floats
  // seen as bytes the ratio is 4, and a row step of 256 becomes 1024. The column step stays as it
  // is, which packs the narrower samples together within each row.
  view.fRowStep *= ratio;
  view.fPlaneStep *= ratio;
  view.fData = static_cast<uint8_t*>(buffer.fData) + skippedBytes;
  return view;
}

}  // namespace

DitherPattern DitherPatternAt(const dng_rect& area) {
  // The area's own top and left go along, so that neighbouring tiles, and the single rows of
  // WriteArea16, carry on one pattern without seams.
  return {{dng_dither::GetTable().data(), dng_dither::kSide}, dng_dither::kSide - 1, area.t, area.l};
}

bool IsFullRange16(const dng_image& image) {
  const PixelType type = image.GetPixelType();
  return type == PixelType::kUint8 || type == PixelType::kUint16 || type == PixelType::kInt16;
}

BufferType PipeBufferType(const dng_image& image) {
  return image.GetPixelType() == PixelType::kFloat ? BufferType::k32 : BufferType::k16;
}

void ReadArea16(const dng_image& image, dng_pixel_buffer buffer, uint32_t repeatV, uint32_t repeatH) {
  Require(IsFullRange16(image));
  // A 16-bit image fills the buffer directly, whether either of them is signed or not.
  if (image.GetPixelType() != PixelType::kUint8) return image.Get(buffer, EdgeOption::kRepeat, repeatV, repeatH);

  // The bytes wait in the second half of each row, where widening reaches them before it overwrites them.
  dng_pixel_buffer bytes = Narrowed(buffer, PixelType::kUint8, buffer.fArea.W());
  // With 100 samples in a row, the bytes take places 100 to 199 of its 200. Sample 0 is written to
  // bytes 0 and 1, and sample 99 is read from byte 199 before 198 and 199 are written, so from
  // left to right no unread byte is lost.
  image.Get(bytes, EdgeOption::kRepeat, repeatV, repeatH);
  const AreaSize size = SizeOf(buffer.fArea);
  if (buffer.fPixelType == PixelType::kInt16) {
    gConversionKernels.Convert8ToS16(SamplesOf<uint8_t>(bytes), SamplesOf<int16_t>(buffer), size, buffer.fPlanes);
  } else {
    gConversionKernels.Convert8To16(SamplesOf<uint8_t>(bytes), SamplesOf<uint16_t>(buffer), size, buffer.fPlanes);
  }
}

void ReadArea32(const dng_image& image, dng_pixel_buffer buffer, uint32_t repeatV, uint32_t repeatH) {
  image.Get(buffer, EdgeOption::kRepeat, repeatV, repeatH);
}

void ReadArea(const dng_image& image, const dng_pixel_buffer& buffer, dng_point period) {
  (buffer.fPixelType == PixelType::kFloat ? ReadArea32 : ReadArea16)(image, buffer, period.v, period.h);
}

namespace {

/// Those of the area, in the buffer's own memory.
void MapThroughCurve(dng_pixel_buffer buffer, const dng_rect& area, const uint16_t* curve) {
  // The buffer numbers its planes as the image does, so they are counted from fPlane, not from 0.
  for (uint32_t plane = 0; plane < buffer.fPlanes; ++plane) {
    for (int32_t row = area.t; row < area.b; ++row) {
      if (buffer.fPixelType == PixelType::kInt16) {
        int16_t* samples = buffer.Pixel<int16_t>(row, area.l, buffer.fPlane + plane);
        gTableKernels.MapTableSigned16(samples, samples, area.W(), curve);
      } else {
        uint16_t* samples = buffer.Pixel<uint16_t>(row, area.l, buffer.fPlane + plane);
        gTableKernels.MapTable16(samples, samples, area.W(), curve);
      }
    }
  }
}

}  // namespace

void WriteArea16(dng_image& image, dng_pixel_buffer buffer, Dither dither, const uint16_t* curve) {
  Require(IsFullRange16(image));
  const dng_rect& area = buffer.fArea;
  // Nothing is narrowed on this path, so the dither goes unused and the buffer keeps its samples,
  // unless a curve changes them in place.
  if (image.GetPixelType() != PixelType::kUint8) {
    if (curve) MapThroughCurve(buffer, area, curve);
    return image.Put(buffer);
  }

  // With no bytes skipped, the results gather at the front of each row: sample i is read from
  // bytes 2i and 2i + 1 and written to byte i, so writing does not overtake reading.
  dng_pixel_buffer bytes = Narrowed(buffer, PixelType::kUint8);
  const auto narrow = [&](const dng_rect& rows, auto src, auto plain, auto dithered) {
    const auto dst = bytes.Stack<uint8_t>(rows.t, rows.l, bytes.fPlane);
    if (dither == Dither::kOff) return plain(src, dst, SizeOf(rows), buffer.fPlanes);
    dithered(src, dst, SizeOf(rows), buffer.fPlanes, DitherPatternAt(rows));
  };
  // A curve maps a row at a time, which is still in the nearest cache when it is narrowed.
  const int32_t step = curve ? 1 : area.H();
  for (int32_t top = area.t; top < area.b; top += step) {
    const dng_rect rows(top, area.l, std::min(top + step, area.b), area.r);
    // The curve is indexed by 16-bit levels, so it must come before the narrowing. Both stay
    // within the memory of these rows, which leaves the rows below intact for their turn.
    if (curve) MapThroughCurve(buffer, rows, curve);
    if (buffer.fPixelType == PixelType::kInt16) {
      narrow(rows, buffer.Stack<int16_t>(rows.t, rows.l, buffer.fPlane), gConversionKernels.ConvertS16To8,
             gConversionKernels.DitherS16To8);
    } else {
      narrow(rows, buffer.Stack<uint16_t>(rows.t, rows.l, buffer.fPlane), gConversionKernels.Convert16To8,
             gConversionKernels.Dither16To8);
    }
  }
  image.Put(bytes);
}

void WriteArea32(dng_image& image, dng_pixel_buffer buffer, Dither dither) {
  const PixelType type = image.GetPixelType();
  // Without dither, or for an image of another type such as signed 16-bit, Put converts the floats
  // itself and the buffer is not overwritten.
  if (dither == Dither::kOff || (type != PixelType::kUint8 && type != PixelType::kUint16)) return image.Put(buffer);

  const dng_pixel_buffer levels = Narrowed(buffer, type);
  const auto src = SamplesOf<float>(buffer);
  const AreaSize size = SizeOf(buffer.fArea);
  const DitherPattern pattern = DitherPatternAt(buffer.fArea);
  if (type == PixelType::kUint8) {
    gConversionKernels.Dither32To8(src, SamplesOf<uint8_t>(levels), size, buffer.fPlanes, UINT8_MAX, pattern);
  } else {
    gConversionKernels.Dither32To16(src, SamplesOf<uint16_t>(levels), size, buffer.fPlanes, pattern);
  }
  image.Put(levels);
}
