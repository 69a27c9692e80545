/*
 * Tests the lens profile text format, the quick header scan, and the blending and naming rules of
 * the profile records. The file tests write a profile to text with TextOf, alter the text where a
 * case needs it, and parse it again through ReadBack, whose result is empty when Read refuses the
 * input. Comparing the parsed nodes, info and digests with the source profile shows what the
 * format keeps. The scan and record tests work on literal strings and hand-filled records, so they
 * need no stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/core/errors.h"

#include "foundation/streams/memory_stream.h"
#include "geometry/lens/lens_profile_file.h"
#include "lens_profiles.h"
#include "metadata/xmp/xmp.h"

namespace {

std::string TextOf(const zv_lens_profile& profile) {
  // EnsureFileData is called on a copy because the argument is const, so the caller's profile
  // stays as it was.
  zv_lens_profile copy = profile;
  copy.EnsureFileData();
  const auto bytes = copy.FileData()->Span();
  return {bytes.begin(), bytes.end()};
}

std::unique_ptr<dng_memory_stream> StreamOf(std::string_view text) {
  auto stream = std::make_unique<dng_memory_stream>();
  stream->PutText(text);
  stream->Flush();
  return stream;
}

std::optional<zv_lens_profile> ReadBack(std::string_view text) {
  const auto stream = StreamOf(text);
  zv_lens_profile profile;
  if (!profile.Read(*stream, "read.lcp")) return std::nullopt;
  return profile;
}

// Puts values into distortion, lateral CA and vignetting alike, so that a field lost in writing or
// reading breaks the node comparison in the round trip.
zv_lens_profile_node FullNode() {
  zv_lens_profile_node node = test::DistortionNode(35, -0.1, 0.02, 0.9);
  node.fDistortion.fImageXCenter = 0.51;
  node.fDistortion.fTangentialParams[1] = 0.001;
  node.fDistortion.fScaleFactor = 0.98;
  // The green plane has nothing to write, and must come back all the same.
  for (const uint32_t plane : {0u, 2u}) {
    // Plane 0 gets scale 0.999 and a third coefficient of 0, plane 2 gets 1.001 and 0.5.
    // Subtracting 1.0 rather than 1 keeps the unsigned plane number from wrapping at 0.
    zv_lens_distortion_profile& model = node.fLateralCA.fPlaneModels[plane];
    model.fScaleFactor = 1 + (plane - 1.0) * 0.001;
    model.fRadialParams[2] = plane * 0.25;
  }
  node.fVignetting.fParams = dng_vector::Of({-0.3, 0, 0.05});
  return node;
}

TEST(LensProfileFile, SurvivesWriteAndReadWithOneDigestForEitherLineEnd) {
  // This node leaves fVignetting.fParams alone and carries just the curve of gains, 1 at 0, 0.8 at
  // 0.5 and 0.5 at 1.
  zv_lens_profile_node curveOnly = test::DistortionNode(70, 0.05);
  curveOnly.fVignetting.fPiecewiseGain.Add(0, 1);
  curveOnly.fVignetting.fPiecewiseGain.Add(0.5, 0.8);
  curveOnly.fVignetting.fPiecewiseGain.Add(1, 0.5);
  zv_lens_profile profile = test::MakeLensProfile({FullNode(), curveOnly});

  const std::string text = TextOf(profile);
  const auto read = ReadBack(text);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->Nodes().size(), 2u);
  EXPECT_EQ(read->Nodes()[0], profile.Nodes()[0]);
  // A curve alone is a model of its own.
  EXPECT_EQ(read->Nodes()[1].fVignetting, curveOnly.fVignetting);
  EXPECT_EQ(read->Info(), profile.Info());
  // MakeLensProfile sets no profile name, so the name is put together from the camera's and the
  // lens's pretty names.
  EXPECT_EQ(read->Name(), "Vendor One - Vendor 24-70mm");

  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Without a line break in the text both versions would be equal, and the digest comparison below
  // would prove nothing.
  ASSERT_NE(crlf, text);
  const auto readCRLF = ReadBack(crlf);
  ASSERT_TRUE(readCRLF);
  EXPECT_EQ(read->Identity().fDigest, readCRLF->Identity().fDigest);
  EXPECT_EQ(read->Identity().fDigest, profile.Identity().fDigest);
  const auto stream = StreamOf(crlf);
  // The digest taken straight from the text stream has to agree with the one a parsed profile
  // carries, here even for text with carriage returns.
  EXPECT_EQ(ComputeLensProfileTextDigest(*stream), profile.Identity().fDigest);
}

TEST(LensProfileFile, FisheyeCoefficientsReadUnderEitherKey) {
  const zv_lens_profile profile =
      test::MakeLensProfile({test::DistortionNode(8, 0.02, -0.001, 0.5, 1)}, int32_t(LensModelKind::kFisheye));
  std::string text = TextOf(profile);
  const auto read = ReadBack(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Info().fModelKind, 1);
  EXPECT_EQ(read->Nodes()[0].fDistortion, profile.Nodes()[0].fDistortion);

  // 18 is the length of "RadialDistortParam", so whatever follows the key stays in place.
  // Searching from the start each time ends, because the replacement doesn't contain the searched
  // word.
  for (size_t at = text.find("RadialDistortParam"); at != std::string::npos; at = text.find("RadialDistortParam")) {
    text.replace(at, 18, "FisheyeModelParam");
  }
  const auto other = ReadBack(text);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Nodes()[0].fDistortion.fFisheyeParams, profile.Nodes()[0].fDistortion.fFisheyeParams);
}

TEST(LensProfileFile, RejectsNodesWithoutCorrectionOrWithAZeroFocalLength) {
  const std::string good = TextOf(test::MakeLensProfile({test::DistortionNode(35, -0.1)}));
  EXPECT_TRUE(ReadBack(good));
  std::string zeroFocal = good;
  // The 16 characters are FocalLength="35" with its quotes. If the writer stopped producing that
  // exact form, find would give npos and replace would throw, so the test can't pass on unchanged
  // text.
  zeroFocal.replace(zeroFocal.find("FocalLength=\"35\""), 16, "FocalLength=\"0\"");
  EXPECT_FALSE(ReadBack(zeroFocal));

  // Has a focal length, so the missing corrections are what is left to refuse.
  zv_lens_profile_node nothing;
  nothing.fFocalLength = 35;
  zv_lens_profile profile = test::MakeLensProfile({nothing});
  EXPECT_FALSE(ReadBack(TextOf(profile)));
  EXPECT_FALSE(ReadBack("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
  EXPECT_FALSE(ReadBack("not a document"));
}

TEST(LensProfileFile, TheQuickScanReadsEveryFieldBeforeTheVersion) {
  // The attribute form, its last field right before the version, from the very first byte.
  const auto attributes = ScanLensProfileHeader(
      "stCamera:Author=\"me\" stCamera:Make=\"Vendor\" stCamera:CameraPrettyName=\"One &amp; Two\" "
      "stCamera:LensPrettyName=\"Lens\" stCamera:ImageWidth=\"4000.6\" stCamera:ProfileName=\"Own\" "
      "stCamera:Version=\"2\"");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->fCameraPrettyName, "One & Two");
  // 4000.6 is rounded to the nearest whole number, not cut off.
  EXPECT_EQ(attributes->fImageWidth, 4001u);
  EXPECT_EQ(attributes->fProfileName, "Own");
  EXPECT_EQ(attributes->DisplayName(), "Own");

  const auto elements = ScanLensProfileHeader(
      "<stCamera:Make>Vendor</stCamera:Make><stCamera:CameraPrettyName>One</stCamera:CameraPrettyName>"
      "<stCamera:LensPrettyName>Lens</stCamera:LensPrettyName><stCamera:TessiveProfile>False</stCamera:TessiveProfile>"
      "<stCamera:AlternateLensIDs><rdf:Seq><rdf:li>7</rdf:li><rdf:li>9</rdf:li></rdf:Seq></stCamera:AlternateLensIDs>"
      "<stCamera:FisheyeModel><stCamera:Version>2</stCamera:Version>");
  ASSERT_TRUE(elements);
  EXPECT_FALSE(elements->fTessiveProfile);
  // The FisheyeModel tag alone sets the kind. It's never closed here, and the fragment has no root
  // element, so the scan can't depend on well-formed XML.
  EXPECT_EQ(elements->fModelKind, 1);
  EXPECT_EQ(elements->fLens.fAlternateLensIDs, (std::vector<dng_string>{"7", "9"}));

  // Refused in turn: no pretty names, no version to end the header, and a value whose closing
  // quote never comes.
  EXPECT_FALSE(ScanLensProfileHeader("stCamera:Make=\"Vendor\" stCamera:Version=\"2\""));
  EXPECT_FALSE(
      ScanLensProfileHeader("stCamera:Make=\"V\" stCamera:CameraPrettyName=\"C\" stCamera:LensPrettyName=\"L\""));
  EXPECT_FALSE(ScanLensProfileHeader("stCamera:Make=\"V"));
}

TEST(LensProfileRecords, BlendAsTheFormulasSay) {
  dng_piecewise_linear a, b;
  a.Add(0, 1);
  a.Add(1, 0.5);
  b.Add(0, 1);
  b.Add(0.5, 0.8);
  b.Add(1, 0.6);
  const dng_piecewise_linear blended = BlendPiecewiseLinear(a, b, 0.5);
  EXPECT_EQ(blended.X(), (std::vector<double>{0, 0.5, 1}));
  // The result has a knot wherever either curve has one. At 0.5 curve a interpolates to 0.75 and b
  // holds 0.8, which gives 0.775 at equal weight.
  EXPECT_NEAR(blended.Y()[1], 0.775, 1e-12);
  EXPECT_NEAR(blended.Y()[2], 0.55, 1e-12);

  const zv_lens_distortion_profile d24 = test::DistortionNode(24, -0.2).fDistortion;
  const zv_lens_distortion_profile d70 = test::DistortionNode(70, 0.1).fDistortion;
  const auto atA = zv_lens_distortion_profile::Blend(d24, d70, 24, 70, 0);
  EXPECT_NEAR(atA.fRadialParams[0], -0.2, 1e-12);
  EXPECT_EQ(atA.fResidualMeanError, -1);
  // g = 47; the weight is sqrt(1 - (1/47 - 1/70) / (1/24 - 1/70)) on k1 / g^2.
  const double w = std::sqrt(1 - (1 / 47.0 - 1 / 70.0) / (1 / 24.0 - 1 / 70.0));
  // With these numbers w is about 0.863 and k1 about -0.066, well away from the -0.05 of a plain
  // average.
  const double k1 = (-0.2 / (24.0 * 24) + (0.1 / (70.0 * 70) - -0.2 / (24.0 * 24)) * w) * 47 * 47;
  EXPECT_NEAR(zv_lens_distortion_profile::Blend(d24, d70, 24, 70, 0.5).fRadialParams[0], k1, 1e-12);
  zv_lens_distortion_profile fisheye = d70;
  // Coefficients of different model kinds can't be mixed, so Blend must throw here instead of
  // returning a result.
  fisheye.fModelKind = 1;
  EXPECT_THROW(zv_lens_distortion_profile::Blend(d24, fisheye, 24, 70, 0.5), dng_exception);
}

TEST(LensProfileRecords, NamesAndLenses) {
  zv_lens_profile_info info;
  // Captures info by reference, so the last pretty name stays set after each call, as does the
  // make set further down.
  const auto makerOf = [&](const char* pretty) {
    info.fLensPrettyName = pretty;
    return info.LensMaker();
  };
  EXPECT_EQ(makerOf("Leica Q2 Summilux"), "Leica");
  EXPECT_EQ(makerOf("Leica SUMMILUX-M 1:1.4/35"), "Leica M");
  EXPECT_EQ(makerOf("Sony FE 24-70mm F2.8 GM"), "Sony FE");
  // The mount named after "for" wins over the maker at the front. With an empty pretty name the
  // answer falls back to fMake.
  EXPECT_EQ(makerOf("Samyang 14mm for Canon"), "Canon");
  info.fMake = "Acme";
  EXPECT_EQ(makerOf(""), "Acme");

  info.fProfileName = "  Mine ";
  EXPECT_EQ(info.DisplayName(), "Mine");
  info.fProfileName = "";
  info.fCameraPrettyName = "Canon EOS R5";
  info.fLensPrettyName = "RF 50mm";
  EXPECT_EQ(info.DisplayName(), "Canon EOS R5 - RF 50mm");

  zv_lens_info a, b;
  a.fLensName = "ZEISS Batis 25mm";
  b.fLensName = "Zeiss Batis 25mm";
  a.fLensID = "ABC";
  b.fLensID = "abc";
  // Lens names match regardless of case, but IDs are compared exactly, so "ABC" and "abc" differ
  // until an alternate ID of b supplies the match.
  EXPECT_TRUE(a.SharesLensName(b));
  EXPECT_FALSE(a.SharesLensID(b));
  b.fAlternateLensIDs = {"x", "ABC"};
  EXPECT_TRUE(a.SharesLensID(b));
  a.fLensName = "18-55mm f/3.5-5.6";
  // A bare zoom range and aperture doesn't count as descriptive; the "EF-S" prefix is enough to
  // change that.
  EXPECT_FALSE(a.HasDescriptiveLensName());
  a.fLensName = "EF-S18-55mm f/3.5-5.6";
  EXPECT_TRUE(a.HasDescriptiveLensName());
  EXPECT_TRUE(a.ParseLensInfo("24/1 70/1 28/10 28/10"));
  EXPECT_FALSE(a.ParseLensInfo("24/1 70/1"));
  // Still the four values from the first parse: the refused two-value string must leave the record
  // untouched.
  EXPECT_EQ(a.FormatLensInfo(), "24/1 70/1 28/10 28/10");
}

}  // namespace
