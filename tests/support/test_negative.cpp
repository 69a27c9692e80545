/*
 * Builds negatives in memory, either from a byte picture through the picture builder or from a
 * function that gives a colour for each pixel. Both ways set the source kind and build the levels
 * before handing the negative over.
 */
#include "support/test_negative.h"

#include <utility>
#include <vector>

#include "foundation/host/engine_host.h"
#include "ingest/pixels/picture_builder.h"
#include "support/byte_picture.h"

namespace test {

std::unique_ptr<zv_negative> MakeTestNegative(const BytePicture& picture) {
  zv_host host;
  auto negative = zv_negative::Make(host);
  negative->SetSource(SourceKind::kPNG);

  const dng_pixel_buffer samples = picture.Buffer();
  zv_picture_builder builder(host, samples.Area().Size(), MakeDefaultLinearizer(picture.channels, PixelType::kUint8));
  builder.Put(samples);
  // Install is called on an rvalue, so the builder is spent here and every sample must have been
  // put before.
  std::move(builder).Install(*negative);
  negative->BuildLevels(host);
  return negative;
}

std::unique_ptr<zv_negative> MakeTestNegative(dng_point size, const LinearColorFunction& color,
                                              const TestNegativeOptions& options) {
  const dng_rect bounds(size);
  std::vector<float> samples;
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      const std::array<float, 3> pixel = color(row, col);
      // Takes the leading channels of the three, so fChannels must not exceed 3. With 1, a colour
      // of {0.5, 0.2, 0.1} adds just 0.5.
      samples.insert(samples.end(), pixel.begin(), pixel.begin() + options.fChannels);
    }
  }

  zv_host host;
  auto image = MakeImage(host, bounds, options.fChannels, options.fPixelType);
  // The samples lie row by row with their channels side by side, the order in which the loops
  // above filled them.
  image->Put({bounds, 0, options.fChannels, PixelType::kFloat, PlanarConfiguration::kInterleaved, samples.data()});

  auto negative = zv_negative::Make(host);
  negative->SetNonRawImage(std::move(image));
  negative->SetSource(options.fSceneReferred ? SourceKind::kDNG : SourceKind::kPNG);
  if (options.fSceneReferred) {
    negative->SetColorimetricReference(kSceneReferred);
    negative->Facts() = {};
  }
  negative->BuildLevels(host);
  negative->CalculateFlareForLog(host);
  return negative;
}

}  // namespace test
