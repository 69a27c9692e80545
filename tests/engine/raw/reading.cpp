/*
 * Parses a raw file, lets the caller alter the parsed record, then runs the reader on it and
 * copies plane 0 of the stage-1 image into a flat vector.
 */
#include "reading.h"

#include "foundation/image/image.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "support/images.h"

namespace test {

// The cast is unchecked, so fShared must point to a zv_shared.
zv_shared& SharedOf(zv_info& info) { return static_cast<zv_shared&>(*info.fShared); }

RawRead ReadRaw(const std::vector<uint8_t>& file, RawReader reader, const std::function<void(zv_info&)>& prepare,
                zv_host* host) {
  zv_host ownHost;
  zv_host& used = host ? *host : ownHost;
  dng_stream stream(file);
  zv_info info;
  info.Parse(used, stream);
  info.PostParse(used);
  // Comes after both parsing steps, so they cannot overwrite what it sets.
  prepare(info);
  RawRead read{reader(used, stream, info), {}};
  // A declined file or a description without pixels leaves fSamples empty.
  if (!read.fNegative || !read.fNegative->Stage1Image()) return read;
  const dng_image& image = *read.fNegative->Stage1Image();
  if (image.GetPixelType() == PixelType::kUint16) {
    // Plane 0 as it is, at once: the sensors' sizes make a sample at a time slow in the checked builds.
    read.fSamples.resize(size_t{image.Width()} * image.Height());
    // Get writes straight into fSamples, which must already hold width times height samples.
    dng_pixel_buffer buffer(image.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                            read.fSamples.data());
    image.Get(buffer);
    return read;
  }
  const Pixels pixels(image);
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    for (int32_t col = 0; col < static_cast<int32_t>(image.Width()); ++col) {
      read.fSamples.push_back(static_cast<uint16_t>(pixels.Level16(row, col)));
    }
  }
  return read;
}

}  // namespace test
