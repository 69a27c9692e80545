#include "raw/canon/cr2_reader.h"

#include <gtest/gtest.h>

#include "../raw_judge.h"
#include "canon_files.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/stream.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/file_info.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

struct Read {
  std::unique_ptr<zv_negative> fNegative;
  std::vector<uint16_t> fSamples;
};

/// Reads the file with the camera code and maker-note values that a test gives.
Read ReadCR2(const std::vector<uint8_t>& file, uint32_t code, const zv_canon_values& canon = {}) {
  zv_host host;
  dng_stream stream(file);
  zv_info info;
  info.Parse(host, stream);
  info.PostParse(host);
  auto& shared = static_cast<zv_shared&>(*info.fShared);
  shared.fCameraCode = code;
  shared.fCanon = canon;
  Read read{ReadCanonCR2(host, stream, info), {}};
  if (!read.fNegative || !read.fNegative->Stage1Image()) return read;
  const dng_image& image = *read.fNegative->Stage1Image();
  const test::Pixels pixels(image);
  for (int32_t row = 0; row < static_cast<int32_t>(image.Height()); ++row) {
    for (int32_t col = 0; col < static_cast<int32_t>(image.Width()); ++col) {
      read.fSamples.push_back(static_cast<uint16_t>(pixels.Level16(row, col)));
    }
  }
  return read;
}

/// A model's frame: its sensor size, components, depth and slices.
test::CR2Picture PictureOf(std::string model, uint32_t width, uint32_t height, uint32_t components, uint32_t bits,
                           uint32_t slices, uint32_t sliceWidth) {
  test::CR2Picture picture{.fModel = std::move(model),
                           .fWidth = width,
                           .fHeight = height,
                           .fComponents = components,
                           .fBits = bits,
                           .fSlices = slices,
                           .fSliceWidth = sliceWidth};
  picture.fSamples = test::MosaicSamples(width, height, bits);
  return picture;
}

TEST(ReadCanonCR2, DecodesSlicedLosslessDataAsLibRawDoes) {
  struct Case {
    test::CR2Picture fPicture;
    uint32_t fCode;
    dng_rect fCrop;  ///< Within the active area.
  };
  // Two and four components to a frame, one and two full slices.
  const Case cases[] = {
      {PictureOf("Canon EOS 40D", 3944, 2622, 2, 14, 1, 1952), camera::kCanonEOS40D,
       dng_rect(5, 10, 5 + 2592, 10 + 3888)},
      {PictureOf("Canon EOS 5D Mark II", 5792, 3804, 4, 14, 2, 1936), camera::kCanonEOS5DMarkII,
       dng_rect(5, 10, 5 + 3744, 10 + 5616)},
  };
  for (const Case& c : cases) {
    const auto file = test::WriteCR2(c.fPicture);
    const Read read = ReadCR2(file, c.fCode);
    ASSERT_TRUE(read.fNegative) << c.fPicture.fModel;
    EXPECT_TRUE(read.fSamples == c.fPicture.fSamples) << c.fPicture.fModel;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    EXPECT_EQ(judged.fWidth, c.fPicture.fWidth);
    EXPECT_TRUE(judged.fSamples == c.fPicture.fSamples) << c.fPicture.fModel;

    const zv_negative& negative = *read.fNegative;
    EXPECT_EQ(negative.DefaultCropArea(), c.fCrop) << c.fPicture.fModel;
    EXPECT_STREQ(negative.Metadata().SourceMIME().Get(), "image/x-canon-cr2");
  }
}

}  // namespace
