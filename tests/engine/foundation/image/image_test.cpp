/*
 * Checks pixel buffers and in-memory images with samples that encode their own position, so a
 * wrong copy shows which sample it took. LabelledImage supplies such pixels, Block supplies a
 * destination whose 0xDEAD filling marks what was not written, and ForEachSample walks over the
 * results. The tests compare what reads, writes, repeats and rotation deliver with the label of
 * the position that should have been the source. Sample conversion is checked apart, on buffers of
 * one pixel.
 */
#include "foundation/image/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/core/orientation.h"
#include "foundation/core/scalar.h"
#include "foundation/image/simple_image.h"
#include "support/raises.h"

namespace {

using enum PixelType;
using enum PlanarConfiguration;

// Labels stay distinct for planes below 10, columns 0 to 99 and rows 0 to 64; higher rows can
// overflow 16 bits. Row 3, column 5, plane 0 gives 3051. No such position gives 0, so a cleared
// sample can't pass for a copied one.
uint16_t Label(int32_t row, int32_t col, uint32_t plane) { return 1 + row * 1000 + col * 10 + plane; }

template <typename Visit>
void ForEachSample(const dng_rect& area, uint32_t planes, Visit visit) {
  for (int32_t row = area.t; row < area.b; ++row)
    for (int32_t col = area.l; col < area.r; ++col)
      for (uint32_t plane = 0; plane < planes; ++plane) visit(row, col, plane);
}

/// Every sample tells where it came from; the tiles are small and lie off the origin.
struct LabelledImage : dng_simple_image {
  LabelledImage(const dng_rect& bounds, uint32_t planes) : dng_simple_image(bounds, planes, kUint16) {
    ForEachSample(bounds, planes, [&](int32_t row, int32_t col, uint32_t plane) {
      *Buffer().Pixel<uint16_t>(row, col, plane) = Label(row, col, plane);
    });
  }
  dng_rect RepeatingTile() const override { return {5, 7, 8, 11}; }
  uint16_t At(int32_t row, int32_t col) const { return *Buffer().Pixel<uint16_t>(row, col); }
};

struct Block {
  // The size comes in bytes, hence the halving. Every layout gets the room that rows padded to 32
  // bytes need, and the tighter layouts fit inside it.
  Block(const dng_rect& area, uint32_t planes, PlanarConfiguration configuration)
      : fSamples(ComputeBufferSize(kUint16, area.Size(), planes, RowPadding::kTo32Bytes) / 2, 0xDEAD),
        fBuffer(area, 0, planes, kUint16, configuration, fSamples.data()) {}
  // Must stay declared ahead of fBuffer, which takes its data pointer during construction.
  std::vector<uint16_t> fSamples;
  dng_pixel_buffer fBuffer;
};

template <typename Dst, typename Src>
Dst Converted(Src value, PixelType from, PixelType to) {
  const dng_rect one(0, 0, 1, 1);
  Dst result{};
  dng_pixel_buffer(one, 0, 1, to, kPlanar, &result).CopyArea({one, 0, 1, from, kPlanar, &value}, one, 0, 1);
  return result;
}

TEST(PixelBuffer, LayoutsHaveTheirStepsAndSizesAreChecked) {
  const auto steps = [](PlanarConfiguration configuration) {
    const dng_pixel_buffer buffer({0, 0, 4, 10}, 0, 3, kUint16, configuration, nullptr);
    return std::tuple(buffer.fRowStep, buffer.fColStep, buffer.fPlaneStep);
  };
  // Steps count samples, not bytes. Planar planes lie 4 * 10 = 40 apart; the padded form rounds 10
  // samples (20 bytes) up to 32 bytes, or 16 samples, so three planes make a row step of 48.
  EXPECT_EQ(steps(kInterleaved), std::tuple(30, 3, 1));
  EXPECT_EQ(steps(kPlanar), std::tuple(10, 1, 40));
  EXPECT_EQ(steps(kRowInterleaved), std::tuple(30, 1, 10));
  EXPECT_EQ(steps(kRowInterleavedPadded), std::tuple(48, 1, 16));
  // A row of 100 samples takes 200 bytes, padded to 224, and 224 * 3 * 10 = 6720.
  EXPECT_EQ(ComputeBufferSize(kUint16, {10, 100}, 3, RowPadding::kTo32Bytes), 6720u);
  // The row step would be 2^31, one more than int32_t holds; the float case below needs 2^32
  // bytes, one more than uint32_t holds.
  EXPECT_RAISES(kErrorOverflow, dng_pixel_buffer({0, 0, 1, 1 << 30}, 0, 2, kUint8, kInterleaved, nullptr));
  EXPECT_RAISES(kErrorOverflow, ComputeBufferSize(kFloat, {1 << 15, 1 << 15}, 1, RowPadding::kNone));
  EXPECT_RAISES(kErrorBadFormat, dng_simple_image({0, 0, 1, 130001}, 1, kUint8));
}

TEST(PixelBuffer, ConvertsSampleTypes) {
  EXPECT_EQ(Converted<uint8_t>(uint16_t{0x1234}, kUint16, kUint8), 0x34);
  // Signed 16-bit samples are stored shifted down by 32768, so 5 becomes -32763 and a stored
  // -32768 reads as 0.0.
  EXPECT_EQ(Converted<int16_t>(uint8_t{5}, kUint8, kInt16), -32763);
  EXPECT_EQ(Converted<int16_t>(uint16_t{65535}, kUint16, kInt16), 32767);
  EXPECT_EQ(Converted<float>(int16_t{-32768}, kInt16, kFloat), 0.0f);
  EXPECT_EQ(Converted<float>(UINT32_MAX, kUint32, kFloat), 1.0f);
  // Floats map 0 to 1 onto the full integer range: 0.5 * 255 = 127.5 rounds to 128. Larger values
  // are held at 1, so 7.0 gives 65535 - 32768 = 32767.
  EXPECT_EQ(Converted<uint8_t>(0.5f, kFloat, kUint8), 128);
  EXPECT_EQ(Converted<uint16_t>(NAN, kFloat, kUint16), 0);
  EXPECT_EQ(Converted<int16_t>(7.0f, kFloat, kInt16), 32767);
  EXPECT_EQ(Converted<uint32_t>(1.0f, kFloat, kUint32), UINT32_MAX);
  EXPECT_RAISES(kErrorNotImplemented, Converted<double>(1.0, kDouble, kDouble));
}

TEST(Image, GetRepeatsEdgesWithTheirPeriodInEveryLayout) {
  const dng_rect bounds(2, 3, 11, 16);
  const LabelledImage image(bounds, 3);
  const dng_rect areas[] = {bounds, bounds.Padded(5), {-4, -3, 1, 2}, {10, 15, 14, 22}, {20, 4, 21, 9}, {4, 2, 5, 4}};
  for (const auto configuration : {kInterleaved, kPlanar, kRowInterleavedPadded}) {
    for (const int32_t period : {1, 2, 3}) {
      // Models the expected source: positions before the image repeat its first period, those past
      // it the last. With rows 2 to 10 and period 3, row 1 folds to 4 and row 13 to 10.
      // FloorModulo is needed because % would give a negative remainder below the image.
      const auto fold = [&](int32_t at, int32_t low, int32_t high) {
        if (at < low) return low + FloorModulo(at - low, period);
        return at < high ? at : high - period + (at - high) % period;
      };
      for (const dng_rect& area : areas) {
        Block block(area, 3, configuration);
        image.Get(block.fBuffer, EdgeOption::kRepeat, period, period);
        ForEachSample(area, 3, [&](int32_t row, int32_t col, uint32_t plane) {
          ASSERT_EQ(*block.fBuffer.Pixel<uint16_t>(row, col, plane),
                    Label(fold(row, bounds.t, bounds.b), fold(col, bounds.l, bounds.r), plane));
        });
      }
    }
  }
}

TEST(Image, OtherEdgeOptions) {
  LabelledImage image({0, 0, 1, 1}, 2);
  const auto outside = [&](EdgeOption option) {
    Block block({0, 1, 1, 2}, 2, kInterleaved);
    block.fBuffer.fPixelType = image.GetPixelType();
    image.Get(block.fBuffer, option, 2, 2);  // A period longer than the image must not read beyond it.
    return std::pair<int, int>(block.fSamples[0], block.fSamples[1]);
  };
  EXPECT_EQ(outside(EdgeOption::kNone), std::pair(0xDEAD, 0xDEAD));
  // The only pixel holds 1 and 2; plane 0 is repeated and the last plane cleared.
  EXPECT_EQ(outside(EdgeOption::kRepeatZeroLast), std::pair(1, 0));
  image.SetPixelType(kInt16);
  EXPECT_EQ(outside(EdgeOption::kZero), std::pair(0x8000, 0x8000));
  EXPECT_RAISES(kErrorProgram, image.SetPixelType(kFloat));
}

TEST(Image, WritesOnlyWhereItHasRoom) {
  LabelledImage image({0, 0, 6, 6}, 2);
  Block block({4, 4, 9, 9}, 3, kPlanar);
  // The refused Get must also leave the block unwritten, because the Put that follows relies on
  // its 0xDEAD samples.
  EXPECT_RAISES(kErrorProgram, image.Get(block.fBuffer));
  image.Put(block.fBuffer);
  image.SetConstant(7, {-3, -3, 1, 2});
  LabelledImage copy({0, 0, 9, 9}, 2);
  copy.CopyArea(image, copy.Bounds(), 0, 2);
  EXPECT_EQ(copy.At(0, 1), 7);
  EXPECT_EQ(copy.At(3, 5), Label(3, 5, 0));
  EXPECT_EQ(copy.At(5, 5), 0xDEAD);
  EXPECT_EQ(copy.At(6, 6), Label(6, 6, 0));
  EXPECT_EQ(copy.Buffer().MaximumDifference(image.Buffer(), image.Bounds(), 0, 2), 0.0);
}

TEST(SimpleImage, TrimsRotatesAndClonesWithoutLosingPixels) {
  LabelledImage image({0, 0, 9, 9}, 3);
  image.Trim({4, 5, 6, 8});
  image.Rotate(dng_orientation::kRotate90CW);
  ASSERT_EQ(image.Bounds(), dng_rect(0, 0, 3, 2));
  Block block(image.Bounds(), 3, kPlanar);
  image.Clone()->Get(block.fBuffer);
  ForEachSample(image.Bounds(), 3, [&](int32_t row, int32_t col, uint32_t plane) {
    // Trimming leaves rows 4 to 5 and columns 5 to 7. Turned clockwise, the bottom left pixel (5,
    // 5) comes to the top left.
    EXPECT_EQ(*block.fBuffer.Pixel<uint16_t>(row, col, plane), Label(5 - col, 5 + row, plane));
  });
  EXPECT_RAISES(kErrorProgram, image.Trim({0, 0, 4, 4}));
}

TEST(PixelBuffer, RepeatsASubAreaOutwardAndShifts) {
  LabelledImage image({0, 0, 8, 8}, 1);
  image.Buffer().RepeatSubArea({2, 2, 6, 6}, 2, 1);
  image.Buffer().ShiftRight(1);
  // Row 1 lies one above the sub-area and repeats the second of its first two rows, row 3; column
  // 0 repeats column 2.
  EXPECT_EQ(image.At(1, 0), Label(3, 2, 0) >> 1);
  EXPECT_EQ(image.At(6, 7), Label(4, 5, 0) >> 1);

  // A pattern three wide, from the middle of its row, in a plane alone and among others.
  for (const uint32_t planes : {1u, 2u}) {
    LabelledImage tiled({0, 0, 8, 9}, planes);
    tiled.Buffer().RepeatArea({2, 2, 4, 5}, {4, 0, 7, 9});
    ForEachSample({4, 0, 7, 9}, planes, [&](int32_t row, int32_t col, uint32_t plane) {
      // The pattern keeps its phase from source column 2, not from the target's left edge, so
      // column 0 takes column 3. Writing col + 1 for col - 2 keeps the remainder non-negative.
      EXPECT_EQ(*tiled.Buffer().Pixel<uint16_t>(row, col, plane), Label(2 + row % 2, 2 + (col + 1) % 3, plane));
    });
  }
}

}  // namespace
