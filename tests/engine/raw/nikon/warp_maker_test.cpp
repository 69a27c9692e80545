/*
 * Checks how the Nikon warp maker turns lens data into warp samples and an opcode. Settings go
 * into the shared data or the EXIF record first, a maker is built from them, and its flags, sample
 * counts and samples are then checked plane by plane. Distortion is asked for on plane 0 and
 * lateral colour on planes 1 and 2.
 */
#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "raw/nikon/warp_maker.h"
#include "support/raises.h"

namespace {

// The using declarations make the base's members public here, so that the tests can call them
// directly, and inherit its constructors.
class OpenNikonWarpMaker final : public zv_nikon_warp_maker {
 public:
  using zv_nikon_warp_maker::GetSample;
  using zv_nikon_warp_maker::RejectSampleCount;
  using zv_nikon_warp_maker::RejectSamples;
  using zv_nikon_warp_maker::SampleCount;
  using zv_nikon_warp_maker::zv_nikon_warp_maker;
};

// The order of the members matters: the negative is made with the host, so the host is declared
// first and destroyed last.
struct Setting {
  zv_host host;
  std::unique_ptr<zv_negative> negative = zv_negative::Make(host);
  zv_shared shared;
  zv_info info;
  dng_rect bounds = dng_rect::OfSize(3712, 5568);
};

TEST(NikonWarpMaker, TheDistortionSamplesLieAtEvenRadii) {
  Setting s;
  s.shared.fCameraCode = camera::kNikonDL1850;
  // Percent at radii 0, 1/4, ... 1: the corners pulled in by 6%.
  s.shared.fNikon.fLensDistortion = {true, {{0, 1}, {-1, 2}, {-1, 1}, {-3, 1}, {-6, 1}}};
  const OpenNikonWarpMaker maker(*s.negative, s.shared);
  EXPECT_TRUE(maker.fHasDistortion);
  EXPECT_FALSE(maker.fHasLateralCA);
  EXPECT_EQ(maker.SampleCount(s.shared, s.info, 0), 5u);
  const double percent[] = {0, -0.5, -1, -3, -6};
  for (uint32_t i = 0; i < 5; ++i) {
    const WarpSample sample = maker.GetSample(i, s.shared, s.info, s.bounds, 0);
    EXPECT_DOUBLE_EQ(sample.fRadius, i / 4.0);
    // The value is the radius scaled by the correction: at i = 4, -6 percent gives 1.06 * 1 =
    // 1.06, and at i = 1, -0.5 percent gives 1.005 * 0.25 = 0.25125.
    EXPECT_DOUBLE_EQ(sample.fValue, (1 - percent[i] / 100) * i / 4.0) << i;
  }
  // Without lateral colour, plane 1 has no samples, so asking for one is a program error.
  EXPECT_TRUE(maker.RejectSamples(s.shared, s.info, 1));
  EXPECT_RAISES(kErrorProgram, maker.GetSample(0, s.shared, s.info, s.bounds, 1));
  // One sample has no radius to stand at, and more than 17 are more than any camera writes.
  EXPECT_TRUE(maker.RejectSampleCount(0, 1));
  EXPECT_TRUE(maker.RejectSampleCount(0, 18));
  EXPECT_FALSE(maker.RejectSampleCount(0, 17));

  maker.MakeWarpOpcode(*s.negative, s.shared, s.info, s.bounds);
  EXPECT_EQ(s.negative->OpcodeList3().Count(), 1u);
}

TEST(NikonWarpMaker, TheSmallCoolpixesHaveLateralColourOnlyWithAFocalLength) {
  Setting s;
  s.shared.fCameraCode = camera::kNikonCoolpixP330;
  EXPECT_FALSE(OpenNikonWarpMaker(*s.negative, s.shared).fHasLateralCA);

  s.negative->GetExif()->SetFocalLength(12.5);
  // A second maker is built because the first was made before the focal length was set.
  const OpenNikonWarpMaker maker(*s.negative, s.shared);
  EXPECT_TRUE(maker.fHasLateralCA);
  EXPECT_FALSE(maker.fHasDistortion);
  for (const uint32_t plane : {1u, 2u}) {
    EXPECT_EQ(maker.SampleCount(s.shared, s.info, plane), 17u);
    EXPECT_FALSE(maker.RejectSamples(s.shared, s.info, plane));
    const WarpSample last = maker.GetSample(16, s.shared, s.info, s.bounds, plane);
    EXPECT_DOUBLE_EQ(last.fRadius, 1.0);
  }
  EXPECT_EQ(maker.SampleCount(s.shared, s.info, 3), 0u);
}

}  // namespace
