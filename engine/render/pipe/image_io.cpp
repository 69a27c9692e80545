#include "render/pipe/image_io.h"

#include "foundation/image/dither.h"
#include "foundation/image/image.h"
#include "kernels/buffer/conversion.h"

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
  view.fRowStep *= ratio;
  view.fPlaneStep *= ratio;
  view.fData = static_cast<uint8_t*>(buffer.fData) + skippedBytes;
  return view;
}

}  // namespace

DitherPattern DitherPatternAt(const dng_rect& area) {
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
  if (image.GetPixelType() != PixelType::kUint8) return image.Get(buffer, EdgeOption::kRepeat, repeatV, repeatH);

  // The bytes wait in the second half of each row, where widening reaches them before it overwrites them.
  dng_pixel_buffer bytes = Narrowed(buffer, PixelType::kUint8, buffer.fArea.W());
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

void WriteArea16(dng_image& image, dng_pixel_buffer buffer, Dither dither) {
  Require(IsFullRange16(image));
  if (image.GetPixelType() != PixelType::kUint8) return image.Put(buffer);

  const dng_pixel_buffer bytes = Narrowed(buffer, PixelType::kUint8);
  const auto narrow = [&](auto src, auto plain, auto dithered) {
    if (dither == Dither::kOff) return plain(src, SamplesOf<uint8_t>(bytes), SizeOf(buffer.fArea), buffer.fPlanes);
    dithered(src, SamplesOf<uint8_t>(bytes), SizeOf(buffer.fArea), buffer.fPlanes, DitherPatternAt(buffer.fArea));
  };
  if (buffer.fPixelType == PixelType::kInt16) {
    narrow(SamplesOf<int16_t>(buffer), gConversionKernels.ConvertS16To8, gConversionKernels.DitherS16To8);
  } else {
    narrow(SamplesOf<uint16_t>(buffer), gConversionKernels.Convert16To8, gConversionKernels.Dither16To8);
  }
  image.Put(bytes);
}

void WriteArea32(dng_image& image, dng_pixel_buffer buffer, Dither dither) {
  const PixelType type = image.GetPixelType();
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
