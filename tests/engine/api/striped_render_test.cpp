#include <gtest/gtest.h>

#include <vector>

#include "api/view/still_render.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

std::vector<uint8_t> RowsOf(const dng_image& image) {
  std::vector<uint8_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  return samples;
}

// Bands that straddle the stripes, under edits that read around each pixel and across the picture.
TEST(StripedRender, GivesTheSamePixelsAsTheWholeRender) {
  constexpr uint32_t kBandRows = 100;
  const auto negative = test::MakeTestNegative(test::MakeScene(280, 1900));
  const zv_params params = test::SettingsFor(
      *negative, {{Setting::kSharpness, 40}, {Setting::kHighlights2012, -40}, {Setting::kShadows2012, 40}});
  zv_host host;
  const auto whole = RenderImageAtSize(host, *negative, params, dng_orientation(), {});

  zv_striped_render striped(host, *negative, params, {});
  ASSERT_EQ(striped.Bounds(), whole->Bounds());
  ASSERT_EQ(striped.Planes(), whole->Planes());
  std::vector<uint8_t> samples(size_t{whole->Width()} * whole->Height() * whole->Planes());
  for (int32_t top = 0; top < striped.Bounds().b; top += kBandRows) {
    const dng_rect band(top, 0, std::min<int32_t>(top + kBandRows, striped.Bounds().b), striped.Bounds().r);
    dng_pixel_buffer buffer(band, 0, striped.Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                            samples.data() + size_t{whole->Width()} * whole->Planes() * top);
    striped.GetRows(buffer);
  }
  EXPECT_TRUE(samples == RowsOf(*whole));
}

}  // namespace
