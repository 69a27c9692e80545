/*
 * Renders four frame styles one after another, then all at once on threads that share one
 * negative, and requires identical pixels.
 */
#include <gtest/gtest.h>

#include <thread>

#include "stages/frames/frame_styles.h"
#include "support/byte_picture.h"
#include "support/renders.h"

namespace {

using test::Pixels;

zv_params WithStyle(const zv_negative& negative, int32_t style) {
  zv_params params = test::SettingsFor(negative);
  for (const frameParam& frame : BuildFrameStyle(style).frames) params.fAdjust.fFrames.AddFrameParam(frame);
  return params;
}

TEST(FrameRender, ThreadsThatRenderFramesAtOnceShareTheirTextures) {
  const auto negative = test::MakeTestNegative(test::MakeScene(181, 120));
  const std::array styles = {16, 31, 17, 29};
  std::array<Pixels, 4> alone, together;
  for (size_t k = 0; k < styles.size(); ++k) {
    alone[k] = test::Render(*negative, WithStyle(*negative, styles[k]));
  }
  {
    // A jthread joins when it is destroyed, so the end of this block waits for all renders before
    // the results are compared.
    std::vector<std::jthread> threads;
    for (size_t k = 0; k < styles.size(); ++k) {
      // The index is captured by value because the loop moves on. Each thread writes its own
      // element, so no lock is needed.
      threads.emplace_back([&, k] { together[k] = test::Render(*negative, WithStyle(*negative, styles[k])); });
    }
  }
  for (size_t k = 0; k < styles.size(); ++k) EXPECT_EQ(together[k], alone[k]) << styles[k];
}

}  // namespace
