/*
 * Checks that the engine converts pictures with embedded ICC profiles as Little CMS does. Profiles
 * are built in memory or read from samples, embedded in a JPEG and opened by the engine, whose
 * linear ProPhoto image is compared with a direct Little CMS conversion. That conversion starts
 * from the samples of the same JPEG opened without a profile, which keeps coding losses out of the
 * comparison. Profiles that do not fit the picture or are cut short must leave it as if untagged.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/ingest/pictures.h"
#include "foundation/color/color_space.h"
#include "foundation/host/engine_host.h"
#include "foundation/streams/memory_stream.h"
#include "ingest/export/jpeg_export.h"
#include "support/files.h"
#include "support/images.h"

namespace test {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;

// The returned pointer closes the profile when it goes out of scope.
Profile OpenProfile(std::span<const uint8_t> bytes) {
  return {cmsOpenProfileFromMem(bytes.data(), bytes.size()), cmsCloseProfile};
}

Bytes BytesOf(const Profile& profile) {
  cmsUInt32Number size = 0;
  // Without a buffer, this call only reports the size that the second one needs.
  cmsSaveProfileToMem(profile.get(), nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
  return bytes;
}

/// With another curve for each channel.
Bytes MatrixProfile(const cmsCIExyYTRIPLE& primaries, const cmsCIExyY& white, std::array<double, 3> gammas) {
  // Distinct gammas reveal a reader that mixes up the channels or uses one curve for all three.
  cmsToneCurve* curves[3];
  for (int k = 0; k < 3; ++k) curves[k] = cmsBuildGamma(nullptr, gammas[k]);
  const Profile profile(cmsCreateRGBProfile(&white, &primaries, curves), cmsCloseProfile);
  // The profile holds copies of the curves by now, so they can be freed before it is saved.
  cmsFreeToneCurveTriple(curves);
  return BytesOf(profile);
}

/// Does what the given profile does, through a table so large that it needs several segments.
Bytes TableProfile(const Bytes& source) {
  const Profile lab(cmsCreateLab4Profile(nullptr), cmsCloseProfile);
  cmsHTRANSFORM transform = cmsCreateTransform(OpenProfile(source).get(), TYPE_RGB_16, lab.get(), TYPE_Lab_16,
                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_FORCE_CLUT);
  // Left to itself, this makes a device link. Guessing the class from RGB in and Lab out makes it
  // an input profile that can be embedded, and the forced table keeps Little CMS from reducing it
  // to curves and a matrix.
  const Profile profile(cmsTransform2DeviceLink(transform, 4.3, cmsFLAGS_GUESSDEVICECLASS | cmsFLAGS_FORCE_CLUT),
                        cmsCloseProfile);
  cmsDeleteTransform(transform);
  return BytesOf(profile);
}

// An empty profile gives the untagged file that the tests use as their baseline.
Bytes TaggedJPEG(const BytePicture& picture, std::span<const uint8_t> profile) {
  zv_host host;
  const auto image = MakeImage(host, picture.Buffer().Area(), picture.channels, PixelType::kUint8);
  image->Put(picture.Buffer());
  dng_memory_stream stream;
  WriteJPEGWithMetadata(host, stream, *image, {}, nullptr, profile);
  return stream.AsVector();
}

Bytes ProfileOf(const dng_color_space& space) { return {space.ICCProfile().begin(), space.ICCProfile().end()}; }

/// Linear ProPhoto RGB.
Pixels JudgeConvert(const BytePicture& picture, const Bytes& profile) {
  // ProPhoto's primaries and D50 white with gamma 1 on each channel, so the output is linear like
  // the engine's image.
  const Bytes target =
      MatrixProfile({{0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}}, *cmsD50_xyY(), {1, 1, 1});
  // Both profiles are temporaries that close at the end of this statement. The transform does not
  // need them once it has been created.
  cmsHTRANSFORM transform = cmsCreateTransform(OpenProfile(profile).get(), TYPE_RGB_8, OpenProfile(target).get(),
                                               TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  Pixels pixels(picture.Buffer().Area(), 3, Flat({0, 0, 0}));
  cmsDoTransform(transform, picture.samples.data(), pixels.samples.data(), picture.width * picture.height);
  cmsDeleteTransform(transform);
  // Floating-point output can leave the range from 0 to 1, so it is cut before the comparison.
  for (float& sample : pixels.samples) sample = std::clamp(sample, 0.0f, 1.0f);
  return pixels;
}

TEST(EmbeddedProfiles, ConvertAsLittleCMSDoes) {
  const BytePicture scene = MakeScene(150, 60);
  // The samples as our own decoder gives them, so that only the conversion is compared.
  const BytePicture stored = ToSRGB(*Open(TaggedJPEG(scene, {})));

  const Bytes p3 =
      MatrixProfile({{0.68, 0.32, 1}, {0.265, 0.69, 1}, {0.15, 0.06, 1}}, {0.3127, 0.329, 1}, {2.2, 2.4, 1.9});
  // The table only approximates the curves between its grid points, so its tolerance is ten times
  // that of the matrix profiles.
  const std::pair<Bytes, double> cases[] = {{ProfileOf(dng_space_DisplayP3::Get()), 0.0005},
                                            {ProfileOf(dng_space_ProPhoto::Get()), 0.0005},
                                            {p3, 0.0005},
                                            {TableProfile(p3), 0.005}};
  for (const auto& [profile, tolerance] : cases) {
    const auto negative = Open(TaggedJPEG(scene, profile));
    EXPECT_LT(MaxDifference(Pixels(*negative->FullImage()), JudgeConvert(stored, profile)), tolerance)
        << profile.size();
    EXPECT_TRUE(negative->HasLevel(1));
  }
}

// Profiles written by other tools must meet the same tolerance as the matrix profiles built here.
TEST(EmbeddedProfiles, ConvertPublishedProfilesAsLittleCMSDoes) {
  SKIP_WITHOUT_SAMPLES();
  const BytePicture scene = MakeScene(150, 60);
  const BytePicture stored = ToSRGB(*Open(TaggedJPEG(scene, {})));
  for (const char* name : {"icc/argyll/DisplayP3.icm", "icc/argyll/ProPhoto.icm", "icc/colord/ProPhotoRGB.icc",
                           "icc/colord/ECI-RGBv2.icc"}) {
    const Bytes profile = ReadFile(Sample(name));
    const auto negative = Open(TaggedJPEG(scene, profile));
    EXPECT_LT(MaxDifference(Pixels(*negative->FullImage()), JudgeConvert(stored, profile)), 0.0005) << name;
  }
}

TEST(EmbeddedProfiles, OnlyOneThatSuitsThePictureCounts) {
  const BytePicture gray = MakeScene(16, 16, 1);
  const BytePicture untagged = ToSRGB(*Open(TaggedJPEG(gray, {})));
  // An RGB profile cannot describe a grey picture, so it must have no effect.
  EXPECT_EQ(ToSRGB(*Open(TaggedJPEG(gray, dng_space_ProPhoto::Get().ICCProfile()))), untagged);
  // 150 bytes hold the 128-byte header and just the start of the tag table, so the profile is
  // unusable although its header says grey.
  EXPECT_EQ(ToSRGB(*Open(TaggedJPEG(gray, dng_space_GrayGamma18::Get().ICCProfile().first(150)))), untagged);

  const Pixels linear(*Open(TaggedJPEG(gray, dng_space_GrayGamma18::Get().ICCProfile()))->FullImage());
  // The complete profile does count: a stored 128 becomes (128 / 255) ^ 1.8, about 0.289, in
  // linear light.
  EXPECT_NEAR(linear(8, 8), std::pow(untagged.At(8, 8, 0) / 255.0, 1.8), 0.001);
}

}  // namespace
}  // namespace test
