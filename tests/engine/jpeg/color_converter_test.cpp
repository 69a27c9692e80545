#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "jpeg/codec.h"
#include "jpeg/encode/color_converter.h"
#include "jpeg/encode/frame_params.h"
#include "support/byte_picture.h"

namespace {

using test::BytePicture;
using ZQJPEG::Impl::Block;
using ZQJPEG::Impl::ColorConverter;
using Pass = ColorConverter::Pass;

/// Components 1 and 2 halved both ways.
constexpr int32_t kHalvingLevel = 6;

BytePicture RandomPicture(uint32_t width, uint32_t height, uint32_t channels) {
  std::mt19937 random(width * 7 + channels);
  BytePicture picture(width, height, channels);
  for (uint8_t& sample : picture.samples) sample = uint8_t(random());
  return picture;
}

/// The blocks of every component, MCU row by MCU row, as one pass converts the picture.
std::vector<Block> Converted(const BytePicture& picture, int32_t colorSpace, Pass pass) {
  const ZQJPEGHeader header = {uint16_t(picture.width), uint16_t(picture.height), uint8_t(picture.channels),
                               colorSpace};
  const ZQJPEG::Impl::Frame frame = ZQJPEG::Impl::PrepareFrameParams(header, {.quality = kHalvingLevel}).frame;
  EXPECT_EQ(frame.maxH, 2u);
  ZQJPEG::Impl::BlockStore store(frame, frame.mcuRows);
  const ZQJPEGImageContent content = ZQJPEG::ContentOf(picture.Buffer());
  const ColorConverter converter(frame, colorSpace);
  std::vector<Block> blocks;
  for (uint32_t row = 0; row < frame.mcuRows; ++row) {
    converter.ConvertBand(ZQJPEG::Impl::Advanced(content, row * frame.McuHeight()), row, {0, frame.mcuColumns}, store,
                          pass);
    for (const ZQJPEG::Impl::Component& component : frame.Components()) {
      for (uint32_t y = 0; y < component.v; ++y) {
        const Block* line = store.Row(component.id, row * component.v + y);
        blocks.insert(blocks.end(), line, line + frame.mcuColumns * component.h);
      }
    }
  }
  return blocks;
}

/// The picture made as wide as its MCUs: the columns past it repeat its last block, or its last column alone.
BytePicture Widened(const BytePicture& picture, bool repeatsBlock) {
  constexpr uint32_t kMcuWidth = 16;
  BytePicture wide((picture.width + kMcuWidth - 1) / kMcuWidth * kMcuWidth, picture.height, picture.channels);
  const uint32_t lastBlock = (picture.width - 1) / 8 * 8;
  for (uint32_t y = 0; y < wide.height; ++y) {
    for (uint32_t x = 0; x < wide.width; ++x) {
      const uint32_t from = x < picture.width ? x
                            : repeatsBlock    ? lastBlock + std::min(x % 8, picture.width - 1 - lastBlock)
                                              : picture.width - 1;
      for (uint32_t k = 0; k < wide.channels; ++k) wide.At(x, y, k) = picture.At(from, y, k);
    }
  }
  return wide;
}

/// A converter and the pass that it makes.
struct Conversion {
  int32_t colorSpace;
  uint32_t channels;
  Pass pass;

  friend std::ostream& operator<<(std::ostream& out, const Conversion& c) {
    return out << "colour space " << c.colorSpace << " of " << c.channels << ", pass " << int(c.pass);
  }
};

constexpr Conversion kRGBBand = {eZQJPEGColorSpaceRGB, 3, Pass::kBand};
constexpr Conversion kRGBSampled = {eZQJPEGColorSpaceRGB, 3, Pass::kSampled};
constexpr Conversion kCMYKBand = {eZQJPEGColorSpaceCMYK, 4, Pass::kBand};
constexpr Conversion kCMYKSampled = {eZQJPEGColorSpaceCMYK, 4, Pass::kSampled};

TEST(JPEGColorConverter, RepeatsTheLastBlockOrColumnPastAPictureThatEndsWithinAnMCU) {
  // Whether the columns past the picture repeat its last block, or its last column.
  constexpr std::pair<Conversion, bool> kCases[] = {
      {kRGBBand, false},
      {kRGBSampled, true},
      {kCMYKBand, true},
      {kCMYKSampled, true},
      {{eZQJPEGColorSpaceNative, 3, Pass::kBand}, true},
      {{eZQJPEGColorSpaceNative, 4, Pass::kSampled}, true},
      {{eZQJPEGColorSpaceNative, 2, Pass::kBand}, false},
  };
  for (const auto& [c, repeatsBlock] : kCases) {
    // The last block holds five columns, or one, where both rules agree; as they do for 25, which ends in the right
    // block of an MCU.
    for (const uint32_t width : {21u, 17u, 25u}) {
      SCOPED_TRACE(testing::Message() << c << ", " << width << " wide");
      const BytePicture picture = RandomPicture(width, 19, c.channels);
      const std::vector<Block> blocks = Converted(picture, c.colorSpace, c.pass);
      EXPECT_TRUE(blocks == Converted(Widened(picture, repeatsBlock), c.colorSpace, c.pass));
      EXPECT_EQ(blocks == Converted(Widened(picture, !repeatsBlock), c.colorSpace, c.pass), width != 21);
    }
  }
}

/// The picture with the first three channels of each cell of two by two replaced by their mean.
BytePicture CellMeans(const BytePicture& picture, bool roundsUp) {
  BytePicture means = picture;
  for (uint32_t y = 0; y < picture.height; y += 2) {
    for (uint32_t x = 0; x < picture.width; x += 2) {
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t sum = picture.At(x, y, k) + picture.At(x + 1, y, k) + picture.At(x, y + 1, k) +
                             picture.At(x + 1, y + 1, k) + (roundsUp ? 2 : 0);
        for (const auto& [dx, dy] : {std::pair(0, 0), {1, 0}, {0, 1}, {1, 1}}) means.At(x + dx, y + dy, k) = sum / 4;
      }
    }
  }
  return means;
}

/// The blocks of components 1 and 2 of a picture of one MCU row of two MCUs: after the eight of component 0.
std::vector<Block> Chrominance(const std::vector<Block>& blocks) { return {blocks.begin() + 8, blocks.begin() + 12}; }

TEST(JPEGColorConverter, HalvesChrominanceRoundedUpButTruncatedForCMYKAndSampledRGB) {
  // Whether the mean of a cell rounds up from a half.
  constexpr std::pair<Conversion, bool> kCases[] = {
      {kRGBBand, true},
      {kRGBSampled, false},
      {kCMYKBand, false},
      {kCMYKSampled, false},
      {{eZQJPEGColorSpaceNative, 3, Pass::kBand}, true},
      {{eZQJPEGColorSpaceNative, 3, Pass::kSampled}, true},
  };
  for (const auto& [c, roundsUp] : kCases) {
    SCOPED_TRACE(c);
    const BytePicture picture = RandomPicture(32, 16, c.channels);
    const auto chrominance = Chrominance(Converted(picture, c.colorSpace, c.pass));
    EXPECT_TRUE(chrominance == Chrominance(Converted(CellMeans(picture, roundsUp), c.colorSpace, Pass::kBand)));
    EXPECT_FALSE(chrominance == Chrominance(Converted(CellMeans(picture, !roundsUp), c.colorSpace, Pass::kBand)));
  }
}

}  // namespace
