#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api/view/still_render.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/image.h"
#include "support/byte_picture.h"
#include "support/raises.h"
#include "support/renders.h"

namespace {

std::vector<uint8_t> RowsOf(const dng_image& image) {
  std::vector<uint8_t> samples(size_t{image.Width()} * image.Height() * image.Planes());
  dng_pixel_buffer buffer(image.Bounds(), 0, image.Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                          samples.data());
  image.Get(buffer);
  return samples;
}

std::vector<uint8_t> RoomFor(const zv_striped_render& striped) {
  return std::vector<uint8_t>(size_t{uint32_t(striped.Bounds().W())} * uint32_t(striped.Bounds().H()) *
                              striped.Planes());
}

/// The rows from `top` on, as many as `samples` has room for below it. Lent rows are copied into it.
void ReadRows(zv_striped_render& striped, int32_t top, int32_t count, std::vector<uint8_t>& samples,
              bool lent = false) {
  const dng_rect& bounds = striped.Bounds();
  const dng_rect band(top, 0, std::min(top + count, bounds.b), bounds.r);
  dng_pixel_buffer buffer(band, 0, striped.Planes(), PixelType::kUint8, PlanarConfiguration::kInterleaved,
                          samples.data() + size_t{uint32_t(bounds.W())} * striped.Planes() * top);
  if (!lent) return striped.GetRows(buffer);
  dng_pixel_buffer rows = buffer;
  striped.LendRows(rows);
  if (rows.fData != buffer.fData) buffer.CopyArea(rows, band, 0, buffer.Planes());
}

zv_params StripedEdits(const zv_negative& negative) {
  return test::SettingsFor(negative,
                           {{Setting::kSharpness, 40}, {Setting::kHighlights2012, -40}, {Setting::kShadows2012, 40}});
}

// Bands that straddle the stripes, under edits that read around each pixel and across the picture, while a thread
// renders the next stripe; lent or copied, and those that lie within a stripe lent from its memory.
TEST(StripedRender, GivesTheSamePixelsAsTheWholeRenderWhileAThreadRendersAhead) {
  const auto negative = test::MakeTestNegative(test::MakeScene(280, 1900));
  const zv_params params = StripedEdits(*negative);
  zv_host host;
  const auto whole = RenderImageAtSize(host, *negative, params, dng_orientation(), {});
  for (const bool lent : {false, true}) {
    for (const int32_t bandRows : {100, 8}) {
      SCOPED_TRACE(testing::Message() << (lent ? "lent" : "copied") << ", bands of " << bandRows);
      zv_striped_render striped(host, *negative, params, {});
      ASSERT_EQ(striped.Bounds(), whole->Bounds());
      ASSERT_EQ(striped.Planes(), whole->Planes());
      std::vector<uint8_t> samples(size_t{whole->Width()} * whole->Height() * whole->Planes());
      for (int32_t top = 0; top < striped.Bounds().b; top += bandRows) {
        ReadRows(striped, top, bandRows, samples, lent);
      }
      EXPECT_TRUE(samples == RowsOf(*whole));
    }
  }
}

TEST(StripedRender, RaisesWhatEndedTheRenderOnTheThreadAhead) {
  // Once set, cancels the work of every thread but the reader's, so that only the render ahead can fail.
  struct CancellingSniffer : dng_abort_sniffer {
    void Sniff() override {
      if (!fCancelling || std::this_thread::get_id() == fReader) return;
      fCancelledElsewhere = true;
      fCancelledElsewhere.notify_all();
      ThrowDngError(kErrorCancelled);
    }
    bool ThreadSafe() const override { return true; }
    const std::thread::id fReader = std::this_thread::get_id();
    std::atomic<bool> fCancelling = false;
    std::atomic<bool> fCancelledElsewhere = false;
  } sniffer;
  const auto negative = test::MakeTestNegative(test::MakeScene(280, 1900));
  zv_host host(nullptr, &sniffer);
  // Only the thread that runs a render polls its sniffer, and its helpers may take every tile before it polls once;
  // alone, it polls before each tile.
  host.SetThreadCount(1);
  zv_striped_render striped(host, *negative, StripedEdits(*negative), {});
  std::vector<uint8_t> samples = RoomFor(striped);
  sniffer.fCancelling = true;
  ReadRows(striped, 0, 1, samples);
  // Until it reads on, the reader renders nothing itself, so a thread of the pool begins the stripes below and fails.
  sniffer.fCancelledElsewhere.wait(false);
  EXPECT_RAISES(kErrorCancelled, ReadRows(striped, 1, striped.Bounds().b, samples));
}

// Whoever reads no further, the thread that renders ahead ends before the render's memory goes.
TEST(StripedRender, EndsItsThreadWhenDroppedHalfRead) {
  const auto negative = test::MakeTestNegative(test::MakeScene(280, 1900));
  zv_host host;
  for (const int32_t rows : {1, 700}) {
    zv_striped_render striped(host, *negative, StripedEdits(*negative), {});
    std::vector<uint8_t> samples = RoomFor(striped);
    ReadRows(striped, 0, rows, samples);
  }
}

}  // namespace
