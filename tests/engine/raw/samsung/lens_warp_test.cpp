#include "raw/samsung/lens_warp.h"

#include <gtest/gtest.h>

#include "foundation/host/engine_host.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/opcode_list.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"

namespace {

class Maker : public zv_samsung_warp_maker {
 public:
  using zv_samsung_warp_maker::GetSample;
  using zv_samsung_warp_maker::zv_samsung_warp_maker;
};

const dng_rect kArea(0, 0, 3000, 4000);  // half diagonal 2500

zv_shared WithAberration(std::initializer_list<double> radii) {
  zv_shared shared;
  auto& table = shared.fSamsung.fAberration;
  table.fCount = uint32_t(radii.size());
  uint32_t i = 0;
  for (const double r : radii) {
    table.fRadius[i] = r;
    table.fRed[i] = 10100;
    table.fBlue[i] = 9900;
    ++i;
  }
  return shared;
}

uint32_t OpcodesMade(const zv_shared& shared, uint32_t code = camera::kSamsungNX300) {
  zv_host host;
  const auto negative = zv_negative::Make(host);
  negative->SetDefaultCropSize(4000, 3000);
  negative->SetColorChannels(3);
  zv_info info;
  zv_samsung_warp_maker(shared, code).MakeWarpOpcode(*negative, shared, info, kArea);
  return negative->OpcodeList3().Count();
}

TEST(SamsungWarpMaker, SamplesWeighTheColourTablesAndContinueTheLastOne) {
  const zv_shared shared = WithAberration({500, 1000, 1250});
  zv_info info;
  const Maker ex2f(shared, camera::kSamsungEX2F);
  const Maker nx(shared, camera::kSamsungNX300);
  // Radius 500 of 2500; red 1.01 weighted 0.75 for the EX2F, 0.5 for the others; blue 0.99 weighted 0.25.
  EXPECT_DOUBLE_EQ(ex2f.GetSample(0, shared, info, kArea, 1).fValue, (0.01 * 0.75 + 1) * 0.2);
  EXPECT_DOUBLE_EQ(ex2f.GetSample(0, shared, info, kArea, 2).fValue, (-0.01 * 0.25 + 1) * 0.2);
  EXPECT_DOUBLE_EQ(nx.GetSample(0, shared, info, kArea, 1).fValue, (0.01 * 0.5 + 1) * 0.2);
  // The last sample keeps the ratio of the one before it.
  const WarpSample before = nx.GetSample(1, shared, info, kArea, 1);
  const WarpSample last = nx.GetSample(2, shared, info, kArea, 1);
  EXPECT_DOUBLE_EQ(last.fRadius, 0.5);
  EXPECT_DOUBLE_EQ(last.fValue, before.fValue / before.fRadius * 0.5);
}

TEST(SamsungWarpMaker, MakesAWarpOnlyFromUsableRecords) {
  // The identity polynomial and no tables: nothing to correct.
  EXPECT_EQ(OpcodesMade(zv_shared()), 0u);
  // A table whose radii do not rise switches the colour correction off.
  EXPECT_EQ(OpcodesMade(WithAberration({800, 800, 800})), 0u);
  EXPECT_EQ(OpcodesMade(WithAberration({500, 1000, 1500, 2000})), 1u);
  // One sample has no sample before the last to continue: that fit fails, and the file with it does not.
  EXPECT_EQ(OpcodesMade(WithAberration({1000})), 0u);
  // A polynomial: 1 + 5e-3 r^2 in units of the half diagonal.
  zv_shared distorted;
  distorted.fSamsung.fDistortion = {1, 0, 5, -3, 0, 0, 0, 0};
  EXPECT_EQ(OpcodesMade(distorted), 1u);
  // An exponent that overflows is no polynomial.
  distorted.fSamsung.fDistortion = {1, 0, 5, 400, 0, 0, 0, 0};
  EXPECT_EQ(OpcodesMade(distorted), 0u);
}

}  // namespace
