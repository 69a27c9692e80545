/*
 * Reads the sample raw files whose names begin with "nikon-" and compares the linearised stage 1
 * image with LibRaw's decoding, sample by sample. File names sort the samples into two groups:
 * whole files must open by path and as a stream, while damaged ones must throw and still leave a
 * camera name on the host. Each test is skipped where the samples are not installed.
 */
#include <gtest/gtest.h>

#include "api/core/files.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/pixel_buffer.h"
#include "foundation/streams/stream.h"
#include "ingest/read_negative.h"
#include "negative/sensor/linearization_info.h"
#include "negative/tiff/engine_shared.h"
#include "raw/file_info.h"
#include "raw/nikon/geometry.h"
#include "raw/nikon/reader.h"
#include "support/files.h"
#include "support/nef_files.h"

namespace {

std::vector<std::filesystem::path> NikonSamples() {
  std::vector<std::filesystem::path> paths;
  for (const auto& path : test::SamplesIn("raw")) {
    if (path.filename().string().starts_with("nikon-")) paths.push_back(path);
  }
  return paths;
}

bool IsDamaged(const std::filesystem::path& path) {
  // The name alone marks the damage, so a file called "nikon-x-cut.nef" leaves the first test and
  // enters the second.
  const std::string name = path.filename().string();
  return name.find("-cut") != std::string::npos || name.find("-stripped") != std::string::npos;
}

/// Stage 1 through the linearisation table, as LibRaw gives its samples.
test::Mosaic Linearised(const zv_negative& negative) {
  const dng_image& image = *negative.Stage1Image();
  // Widening one factor first makes the product a size_t, so it cannot overflow 32 bits.
  test::Mosaic mosaic{image.Width(), image.Height(), std::vector<uint16_t>(size_t{image.Width()} * image.Height())};
  // The buffer points into mosaic.fSamples, so the vector must have its full size before Get
  // writes and must not be resized until then.
  dng_pixel_buffer buffer(image.Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar,
                          mosaic.fSamples.data());
  image.Get(buffer);
  const auto* info = negative.GetLinearizationInfo();
  if (info && !info->fLinearizationTable.empty()) {
    const auto& table = info->fLinearizationTable;
    // A sample past the end takes the last entry: with 4096 entries, 5000 reads table[4095]. The
    // check for an empty table keeps size() - 1 from wrapping round.
    for (uint16_t& sample : mosaic.fSamples) sample = table[std::min<size_t>(sample, table.size() - 1)];
  }
  return mosaic;
}

TEST(NikonSamples, WholeFilesOpenByPathAndAsAStreamAndGiveTheSamplesOfLibRaw) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : NikonSamples()) {
    if (IsDamaged(path)) continue;
    zv_host host;
    const test::Bytes bytes = test::ReadFile(path);
    const auto byPath = ReadNegativeFromPath(host, path.string());
    dng_stream wholeStream(bytes);
    const auto asStream = ReadNegative(host, wholeStream);
    ASSERT_TRUE(byPath && byPath->FullImage() && asStream && asStream->FullImage()) << path;
    EXPECT_EQ(asStream->FullImage()->Size(), byPath->FullImage()->Size()) << path;

    // Stage 1, from the reader itself.
    dng_stream stream(bytes);
    zv_info info;
    info.Parse(host, stream);
    info.PostParse(host);
    const auto negative = ReadNikon(host, stream, info);
    ASSERT_TRUE(negative && negative->Stage1Image()) << path;
    const test::Mosaic ours = Linearised(*negative);
    const test::Mosaic judged = test::SamplesByLibRaw(bytes);
    // Our stage 1 leaves out the columns on the left that the camera does not expose.
    const auto geometry =
        FindNikonGeometry(static_cast<const zv_shared&>(*info.fShared).fCameraCode, judged.fWidth, judged.fHeight);
    ASSERT_TRUE(geometry) << path;
    size_t differences = 0;
    for (uint32_t row = 0; row < ours.fHeight; ++row) {
      for (uint32_t column = 0; column < ours.fWidth; ++column) {
        // With a left trim of 4, our column 0 is compared with LibRaw's column 4. Each mismatch
        // adds one, so a bad file gives one failure with a total.
        differences += ours.At(row, column) != judged.At(row, column + geometry->fLeftTrim);
      }
    }
    EXPECT_EQ(differences, 0u) << path;
  }
}

TEST(NikonSamples, DamagedFilesNameTheirCameraAndAreRefused) {
  SKIP_WITHOUT_SAMPLES();
  for (const auto& path : NikonSamples()) {
    if (!IsDamaged(path)) continue;
    zv_host host;
    const test::Bytes bytes = test::ReadFile(path);
    dng_stream stream(bytes);
    EXPECT_THROW(ReadNegative(host, stream), dng_exception) << path;
    // The host outlives the exception, so the name noted before the refusal can still be read.
    EXPECT_TRUE(host.fCameraName.starts_with("Nikon ")) << path << ": " << host.fCameraName;
  }
}

}  // namespace
