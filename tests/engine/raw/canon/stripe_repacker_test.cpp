#include "raw/canon/stripe_repacker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "../raw_judge.h"
#include "foundation/host/engine_host.h"
#include "foundation/host/host.h"
#include "foundation/streams/stream.h"
#include "support/canon_files.h"
#include "support/images.h"
#include "support/raises.h"

namespace {

/// Puts `stream` into the repacker as the image reader would, in raster order of the whole width, in bands of uneven
/// widths, and returns the staged picture row by row.
std::vector<uint32_t> Repack(dng_point size, uint32_t planes, const CanonSliceLayout& layout,
                             const std::vector<uint16_t>& stream, uint32_t dstPlane = 0) {
  dng_host host;
  const auto destination = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), planes, PixelType::kUint16);
  CanonStripeRepacker repacker(host, *destination, layout, dstPlane);
  const uint32_t stagedPlanes = repacker.Staging().fPlanes;
  std::vector<uint16_t> samples = stream;
  const uint32_t srcPlanes = stagedPlanes == 1 ? 1 : planes;
  for (int32_t row = 0; row < size.v; ++row) {
    // Two pieces per row, so that runs also start in the middle of a row.
    const int32_t split = row % 3 == 0 ? size.h : size.h / 3 + row % 5;
    for (const dng_rect piece : {dng_rect(row, 0, row + 1, split), dng_rect(row, split, row + 1, size.h)}) {
      if (piece.IsEmpty()) continue;
      dng_pixel_buffer buffer(piece, 0, srcPlanes, PixelType::kUint16, PlanarConfiguration::kInterleaved,
                              &samples[(uint64_t(row) * size.h + piece.l) * srcPlanes]);
      buffer.fRowStep = static_cast<int32_t>(size.h * srcPlanes);
      repacker.Put(buffer);
    }
  }
  std::vector<uint32_t> staged;
  const dng_pixel_buffer& out = repacker.Staging();
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      for (uint32_t plane = 0; plane < stagedPlanes; ++plane) {
        staged.push_back(*out.ConstPixel<uint16_t>(row, col, out.fPlane + plane));
      }
    }
  }
  return staged;
}

/// The picture as the camera writes it: each slice whole, top to bottom, before the next.
std::vector<uint16_t> WriteSlices(dng_point size, uint32_t sliceWidth, uint32_t slices, auto value) {
  std::vector<uint16_t> stream;
  for (uint32_t slice = 0; slice <= slices; ++slice) {
    const int32_t left = static_cast<int32_t>(slice * sliceWidth);
    const int32_t right = slice < slices ? left + static_cast<int32_t>(sliceWidth) : size.h;
    for (int32_t row = 0; row < size.v; ++row) {
      for (int32_t col = left; col < right; ++col) stream.push_back(value(row, col));
    }
  }
  return stream;
}

uint16_t Label(int32_t row, int32_t col) { return static_cast<uint16_t>(row * 256 + col); }

TEST(CanonStripeRepacker, PutsEachSliceBackInItsColumns) {
  struct Case {
    dng_point fSize;
    uint32_t fSliceWidth;
    uint32_t fSlices;
  };
  // The widths of one camera's slices, divided by 32, and layouts with no narrower last slice or no full one.
  for (const Case& c : {Case{{7, 160}, 54, 2}, Case{{5, 12}, 4, 3}, Case{{4, 9}, 3, 0}}) {
    const auto stream = WriteSlices(c.fSize, c.fSliceWidth, c.fSlices, Label);
    const auto staged = Repack(c.fSize, 1, {.fSliceWidth = c.fSliceWidth, .fSliceCount = c.fSlices}, stream);
    std::vector<uint32_t> expected;
    for (int32_t row = 0; row < c.fSize.v; ++row) {
      for (int32_t col = 0; col < c.fSize.h; ++col) expected.push_back(Label(row, col));
    }
    EXPECT_EQ(staged, expected) << c.fSize.h << " wide, " << c.fSlices << " x " << c.fSliceWidth;
  }
}

/// Spools `stream` in pieces of uneven lengths, as a decoder's rows of another width would come, into the plane of a
/// fresh image, and returns that plane row by row.
std::vector<uint32_t> Spool(dng_point size, const CanonSliceLayout& layout, const std::vector<uint16_t>& stream,
                            uint32_t plane = 0) {
  dng_host host;
  const auto image = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), plane + 1, PixelType::kUint16);
  const uint32_t widest = CanonSliceSpooler::WidestSlice(size.h, layout);
  BandWriter writer(host, *image, uint64_t{widest} * CanonSliceSpooler::kSpoolRows, plane);
  {
    const BandWriter::FinishOnExit finish(writer);
    CanonSliceSpooler spooler(image->Bounds(), layout, writer, nullptr);
    for (size_t at = 0, piece = 1; at < stream.size(); at += piece, piece = piece * 7 % 61 + 1) {
      spooler.Spool(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
    }
  }
  writer.PutAll(nullptr);
  std::vector<uint32_t> samples;
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      uint16_t sample = 0;
      dng_pixel_buffer one(dng_rect(row, col, row + 1, col + 1), plane, 1, PixelType::kUint16,
                           PlanarConfiguration::kInterleaved, &sample);
      image->Get(one);
      samples.push_back(sample);
    }
  }
  return samples;
}

/// Puts `stream` through a sliced frame in runs of uneven lengths, and returns the plane row by row.
std::vector<uint32_t> PutInRuns(dng_point size, const CanonSliceLayout& layout, const std::vector<uint16_t>& stream,
                                uint32_t plane) {
  dng_host host;
  const auto image = host.Make_dng_image(dng_rect::OfSize(size.v, size.h), plane + 1, PixelType::kUint16);
  CanonSlicedFrame frame(*image, layout, plane);
  for (size_t at = 0, run = 1; at < stream.size(); at += run, run = run * 7 % 61 + 1) {
    frame.Put(at, std::span(stream).subspan(at, std::min(run, stream.size() - at)));
  }
  std::vector<uint32_t> samples;
  const test::Pixels pixels(*image);
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) samples.push_back(pixels.Level16(row, col, plane));
  }
  return samples;
}

TEST(CanonSliceSpooler, PutsEachSliceBackInItsColumnsBandByBand) {
  struct Case {
    dng_point fSize;
    uint32_t fSliceWidth;
    uint32_t fSlices;
  };
  // Slices taller than several bands, with and without a narrower last slice or a full one.
  for (const Case& c : {Case{{70, 160}, 54, 2}, Case{{37, 12}, 4, 3}, Case{{33, 9}, 3, 0}, Case{{5, 8}, 3, 2}}) {
    const auto stream = WriteSlices(c.fSize, c.fSliceWidth, c.fSlices, Label);
    const CanonSliceLayout layout = {.fSliceWidth = c.fSliceWidth, .fSliceCount = c.fSlices};
    std::vector<uint32_t> expected;
    for (int32_t row = 0; row < c.fSize.v; ++row) {
      for (int32_t col = 0; col < c.fSize.h; ++col) expected.push_back(Label(row, col));
    }
    EXPECT_EQ(Spool(c.fSize, layout, stream), expected)
        << c.fSize.h << " wide, " << c.fSlices << " x " << c.fSliceWidth;
    EXPECT_EQ(Spool(c.fSize, layout, stream, 1), expected) << "second plane";
    // As the decoder on several threads puts the samples.
    EXPECT_EQ(PutInRuns(c.fSize, layout, stream, 1), expected) << "sliced frame";
  }
}

TEST(CanonSliceSpooler, RefusesMoreSamplesThanThePictureAndOtherLayouts) {
  const dng_point size(4, 8);
  std::vector<uint16_t> stream = WriteSlices(size, 4, 1, Label);
  stream.push_back(0);
  EXPECT_RAISES(kErrorBadFormat, Spool(size, {.fSliceWidth = 4, .fSliceCount = 1}, stream));
  EXPECT_RAISES(kErrorBadFormat, Spool(size, {.fSliceWidth = 4, .fSliceCount = 3}, {}));
  EXPECT_RAISES(kErrorProgram, Spool(size, {.fSliceWidth = 4, .fSliceCount = 2, .fInterleave = 1}, {}));
}

TEST(CanonStripeRepacker, WritesTheSecondFrameOfADualPixelImageToItsPlane) {
  const dng_point size(4, 10);
  const auto stream = WriteSlices(size, 4, 2, Label);
  const auto staged = Repack(size, 2, {.fSliceWidth = 4, .fSliceCount = 2}, stream, 1);
  EXPECT_EQ(staged[1 * 10 + 5], Label(1, 5));
  EXPECT_EQ(staged[3 * 10 + 9], Label(3, 9));
}

TEST(CanonStripeRepacker, InterleavesBlocksOfAGroupInHalves) {
  // One row of 18 blocks of 2 pixels, in a single slice, three planes as a small raw has them.
  const dng_point size(1, 36);
  std::vector<uint16_t> stream;
  for (uint16_t i = 0; i < 36; ++i) stream.insert(stream.end(), {i, uint16_t(i + 100), uint16_t(i + 200)});
  const auto staged = Repack(size, 3, {.fSliceWidth = 2, .fSliceCount = 18, .fInterleave = 9}, stream);
  const uint32_t places[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 1, 3, 5, 7, 9, 11, 13, 15, 17};
  for (uint32_t block = 0; block < 18; ++block) {
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t col = places[block] * 2 + i;
      EXPECT_EQ(staged[col * 3], block * 2 + i) << "block " << block;
      EXPECT_EQ(staged[col * 3 + 2], block * 2 + i + 200);
    }
  }
}

TEST(CanonStripeRepacker, SubStripesAlternateBetweenEvenAndOddRows) {
  // Count 5 and period 54, as one camera's medium raw has them: half a period of sub-stripes on even rows, then half
  // on odd rows.
  const dng_point size(54, 10);
  const CanonSliceLayout layout = {
      .fSliceWidth = 10, .fSliceCount = 1, .fSubStripes = true, .fSubStripeCount = 5, .fSubStripePeriod = 54};
  std::vector<uint16_t> stream(size.v * size.h * 3);
  for (size_t i = 0; i < stream.size() / 3; ++i) stream[3 * i] = static_cast<uint16_t>(i / 2);
  const auto staged = Repack(size, 3, layout, stream);
  std::vector<uint32_t> seen(stream.size() / 3 / 2, 0);
  for (int32_t row = 0; row < size.v; ++row) {
    for (int32_t col = 0; col < size.h; ++col) {
      const uint32_t stripe = staged[(row * size.h + col) * 3];
      ++seen[stripe];
      EXPECT_EQ(row % 2, stripe % 54 >= 27 ? 1 : 0) << "sub-stripe " << stripe << " on row " << row;
    }
  }
  // Every sub-stripe lands whole, on a place of its own.
  EXPECT_TRUE(std::ranges::all_of(seen, [](uint32_t n) { return n == 2; }));
}

TEST(CanonStripeRepacker, RefusesLayoutsItCannotFollow) {
  dng_host host;
  const auto image = host.Make_dng_image(dng_rect::OfSize(4, 8), 1, PixelType::kUint16);
  EXPECT_RAISES(kErrorProgram, CanonStripeRepacker(host, *image, {.fSliceWidth = 4, .fSliceCount = 1}, 1));
  EXPECT_RAISES(
      kErrorProgram,
      CanonStripeRepacker(
          host, *image,
          {.fSliceWidth = 4, .fSliceCount = 1, .fSubStripes = true, .fSubStripeCount = 0, .fSubStripePeriod = 54}, 0));
  EXPECT_RAISES(kErrorBadFormat, CanonStripeRepacker(host, *image, {.fSliceWidth = 4, .fSliceCount = 3}, 0));
  CanonStripeRepacker repacker(host, *image, {.fSliceWidth = 4, .fSliceCount = 1}, 0);
  uint16_t sample = 0;
  dng_pixel_buffer one(dng_rect::OfSize(1, 1), 0, 1, PixelType::kUint16, PlanarConfiguration::kInterleaved, &sample);
  EXPECT_RAISES(kErrorProgram, repacker.Get(one));
}

std::vector<uint16_t> SamplesOf(const dng_image& image) {
  std::vector<uint16_t> samples(image.Bounds().PixelCount());
  dng_pixel_buffer buffer(image.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, samples.data());
  image.Get(buffer);
  return samples;
}

/// A CR2's lossless JPEG frame of any width that its components divide, in slices of any width, goes into the picture
/// as the samples were, as the decoder on several threads puts it and as the one in order spools it; as LibRaw reads it
/// from a CR2 file of the frame, in the order of its rows (it takes a frame of other proportions for a sensor of the
/// frame's width), but for frames of two rows of the sensor in each, which it reads at the EOS 5D Mark IV's size alone.
TEST(CanonSlicedFrame, DecodesFramesOfSizesThatNoBodyHasAsLibRawDoes) {
  struct Case {
    const char* fWhat;
    test::CR2Picture fPicture;
  };
  const Case cases[] = {
      {"An odd frame width, slices of no whole number",
       {.fModel = "Canon EOS 40D", .fWidth = 150, .fHeight = 2001, .fBits = 14, .fSlices = 2, .fSliceWidth = 56}},
      {"One slice, the last wider",
       {.fModel = "Canon EOS 40D", .fWidth = 150, .fHeight = 2000, .fBits = 12, .fSlices = 1, .fSliceWidth = 64}},
      {"No slices", {.fModel = "Canon EOS 40D", .fWidth = 150, .fHeight = 1999, .fBits = 14}},
      {"Slices that end in the middle of a pixel",
       {.fModel = "Canon EOS 40D", .fWidth = 302, .fHeight = 1001, .fBits = 12, .fSlices = 3, .fSliceWidth = 77}},
      {"Four components, an odd frame width",
       {.fModel = "Canon EOS 5D Mark II",
        .fWidth = 300,
        .fHeight = 1999,
        .fComponents = 4,
        .fBits = 14,
        .fSlices = 2,
        .fSliceWidth = 104}},
      {"Four components, slices of whole pixels",
       {.fModel = "Canon EOS 5D Mark II",
        .fWidth = 244,
        .fHeight = 1000,
        .fComponents = 4,
        .fBits = 14,
        .fSlices = 1,
        .fSliceWidth = 122}},
      {"Two rows of the sensor in each row of the frame",
       {.fModel = "Canon EOS 5D Mark IV",
        .fWidth = 300,
        .fHeight = 2000,
        .fRowsPerFrameRow = 2,
        .fBits = 14,
        .fSlices = 2,
        .fSliceWidth = 100}},
      {"A frame of other proportions",
       {.fModel = "Canon EOS 6D Mark II", .fWidth = 200, .fHeight = 1500, .fComponents = 4, .fFrameWidth = 100}},
      {"Samples of 16 bits", {.fModel = "Canon EOS 40D", .fWidth = 150, .fHeight = 2001, .fBits = 16}},
  };
  uint32_t inPieces = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fWhat);
    test::CR2Picture picture = c.fPicture;
    picture.fSamples = test::PlaceSamples(picture.fWidth, picture.fHeight, picture.fBits);
    const auto jpeg = test::EncodeCR2Frame(picture, picture.fSamples);
    const CanonSliceLayout layout = {.fSliceWidth = picture.fSliceWidth, .fSliceCount = picture.fSlices};
    const dng_rect bounds = dng_rect::OfSize(picture.fHeight, picture.fWidth);
    const uint64_t size = bounds.PixelCount() * sizeof(uint16_t);

    zv_host host;
    host.SetThreadCount(4);
    const auto pieces = host.Make_dng_image(bounds, 1, PixelType::kUint16);
    CanonSlicedFrame sliced(*pieces, layout, 0);
    dng_stream data(jpeg);
    // The decoder on several threads leaves to the one in order the frames whose pieces it does not find.
    if (LosslessJPEGDecodeInPieces(host, data, sliced, {size, size})) {
      ++inPieces;
      EXPECT_TRUE(SamplesOf(*pieces) == picture.fSamples);
    }

    const auto inOrder = host.Make_dng_image(bounds, 1, PixelType::kUint16);
    BandWriter writer(host, *inOrder, bounds.PixelCount(), 0);
    {
      const BandWriter::FinishOnExit finish(writer);
      CanonSliceSpooler spooler(bounds, layout, writer, nullptr);
      LosslessJPEGDecode(jpeg, spooler, {size, size});
    }
    writer.PutAll(nullptr);
    EXPECT_TRUE(SamplesOf(*inOrder) == picture.fSamples);

    const auto file = test::WrapInCR2(jpeg, picture.fModel, picture.fISO, test::CR2SlicesEntry(picture));
    if (picture.fRowsPerFrameRow == 1) {
      EXPECT_TRUE(test::LibRawSamples(file).fSamples == picture.fSamples);
    }
  }
  EXPECT_GT(inPieces, 0u);
}

}  // namespace
