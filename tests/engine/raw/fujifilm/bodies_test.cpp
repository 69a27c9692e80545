// Every body of the Fujifilm table, at each frame that the table gives it and in each coding that it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "../raw_judge.h"
#include "../reading.h"
#include "foundation/image/pixel_buffer.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/fujifilm_bodies.h"
#include "raw/fujifilm/compressed.h"
#include "raw/fujifilm/raf_reader.h"
#include "support/images.h"
#include "support/raf_files.h"
#include "support/sensor_mosaics.h"

namespace {

using test::RafStorage;

/// The rows of a frame in Fujifilm's own coding that are decoded: four line groups, as LibRaw reads no frame of fewer
/// than 22 rows.
constexpr uint32_t kCodedRows = 24;

enum class Form { kPlain, kTwoSets, kDoubleWidth, kCompressed, kPart };

const char* NameOf(Form form) {
  switch (form) {
    case Form::kPlain: return "one set";
    case Form::kTwoSets: return "two sets";
    case Form::kDoubleWidth: return "double width";
    case Form::kCompressed: return "compressed";
    case Form::kPart: return "part of the sensor";
  }
  return "";
}

/// What the body writes: its samples as it stores them, with the second set where it may have one and in the
/// double-width form where its SuperCCD may have two sets; Fujifilm's own coding where it has a frame for it or gives
/// its crop in the file, as the newest bodies do; and the part of its sensor that the table gives it.
std::vector<Form> FormsOf(const zv_fujifilm_body& body) {
  std::vector<Form> forms;
  if (body.fSecondSet != FujiSecondSet::kAlways) forms.push_back(Form::kPlain);
  if (body.fSecondSet != FujiSecondSet::kNone) forms.push_back(Form::kTwoSets);
  if (body.fLayout == FujiLayout::kSuperCCD && body.fSecondSet == FujiSecondSet::kMay) {
    forms.push_back(Form::kDoubleWidth);
  }
  if (body.fCompressedFrame || body.fArea.fFrom == FujiAreaFrom::kFileCrop) forms.push_back(Form::kCompressed);
  if (body.fPartFrame) forms.push_back(Form::kPart);
  return forms;
}

RafStorage StorageOf(FujiStorage storage) {
  switch (storage) {
    case FujiStorage::kWords16: return RafStorage::kWords16;
    case FujiStorage::kSwapped14: return RafStorage::kSwapped14;
    case FujiStorage::kPacked12: return RafStorage::kPacked12;
    case FujiStorage::kPacked12Words: return RafStorage::kPacked12Words;
    case FujiStorage::kPacked12InWords: return RafStorage::kPacked12InWords;
  }
  return RafStorage::kWords16;
}

/// The body's file of a form, with the sizes besides that its row asks for; its samples only where asked.
test::RafPicture PictureOf(const zv_fujifilm_body& body, Form form, bool samples = true) {
  const bool compressed = form == Form::kCompressed;
  const FujiFrame& frame = form == Form::kPart                   ? body.fPartFrame->fFrame
                           : compressed && body.fCompressedFrame ? *body.fCompressedFrame
                                                                 : body.fFrame;
  const auto height = uint32_t(frame.fSize.v);
  const auto width = uint32_t(frame.fSize.h);
  test::RafPicture picture{.fModel = std::string(body.fModel), .fWidth = width, .fHeight = height};
  picture.fStorage = compressed ? RafStorage::kCompressed : StorageOf(body.fStorage);
  const bool twelve = picture.fStorage != RafStorage::kWords16 && picture.fStorage != RafStorage::kSwapped14 &&
                      picture.fStorage != RafStorage::kCompressed;
  picture.fBits = twelve ? 12 : 14;
  picture.fBayer = body.fLayout != FujiLayout::kXTrans;
  // The older bodies' header alone says where their samples lie.
  picture.fDirectory = !body.fStrictFormat && body.fStorage != FujiStorage::kPacked12InWords;
  picture.fFormat = compressed ? 2 : body.fStrictFormat ? 1 : 0;
  if (samples) picture.fSamples = test::StepMosaic(width, height, (1u << picture.fBits) - 1).fSamples;
  if (form == Form::kTwoSets) {
    picture.fSecondSamples = picture.fSamples;
    for (uint16_t& sample : picture.fSecondSamples) sample = uint16_t(sample / 4);
    picture.fSets = body.fSecondSetFollows ? test::RafSets::kSeparate : test::RafSets::kAlternateRows;
  }
  picture.fDoubleWidth = form == Form::kDoubleWidth;
  if (body.fModeSizes) {
    picture.fSecondWidth = body.fModeSizes->fOther.fWidth;
    picture.fSecondHeight = body.fModeSizes->fOther.fHeight;
  } else if (body.fCrop && body.fCrop->fSize == FujiCropSize::kSecondRaw) {
    // A picture a little smaller than the active area.
    const int32_t right = body.fArea.fEdges[3] != kKeepEdge ? body.fArea.fEdges[3] : int32_t(width);
    const int32_t left = body.fArea.fEdges[1] != kKeepEdge ? body.fArea.fEdges[1] : 0;
    picture.fSecondWidth = uint32_t(right - left - 32);
    picture.fSecondHeight = height - 12;
  }
  if (body.fArea.fFrom == FujiAreaFrom::kFileCrop) {
    const dng_point origin = form == Form::kPart ? body.fPartFrame->fCropOrigin : dng_point(2, 8);
    picture.fCropTop = uint32_t(origin.v);
    picture.fCropLeft = uint32_t(origin.h);
    picture.fCropWidth = width - 2 * uint32_t(origin.h);
    picture.fCropHeight = height - 2 * uint32_t(origin.v);
  }
  return picture;
}

/// The SuperCCD bodies that store their pictures turned a quarter and mirrored.
bool StoredTurned(uint32_t code) {
  using namespace camera;
  constexpr uint32_t kTurned[] = {kFujifilmFinePixF700,  kFujifilmFinePixS5000,  kFujifilmFinePixS7000,
                                  kFujifilmFinePixF710,  kFujifilmFinePixS20Pro, kFujifilmFinePixE550,
                                  kFujifilmFinePixF810,  kFujifilmFinePixS9000,  kFujifilmFinePixS5200,
                                  kFujifilmFinePixS9100, kFujifilmFinePixE900,   kFujifilmFinePixS6000fd};
  return std::ranges::find(kTurned, code) != std::end(kTurned);
}

/// The samples of the stage-1 image's plane 0: the stored ones, cut to the active area and turned upright where
/// the body stores them turned. Its two sets of 12 bits hold the second set first.
std::vector<uint16_t> Expected(const zv_fujifilm_body& body, const test::RafPicture& picture) {
  const bool secondFirst = !picture.fSecondSamples.empty() && picture.fStorage == RafStorage::kPacked12;
  const std::vector<uint16_t>& stored = secondFirst ? picture.fSecondSamples : picture.fSamples;
  if (!StoredTurned(body.fCode)) return stored;
  const int32_t left = body.fArea.fEdges[1] != kKeepEdge ? body.fArea.fEdges[1] : 0;
  const int32_t right = body.fArea.fEdges[3] != kKeepEdge ? body.fArea.fEdges[3] : int32_t(picture.fWidth);
  const int32_t top = body.fArea.fEdges[0] != kKeepEdge ? body.fArea.fEdges[0] : 0;
  const int32_t bottom = body.fArea.fEdges[2] != kKeepEdge ? body.fArea.fEdges[2] : int32_t(picture.fHeight);
  // Transposed: row r, column c of the picture is the area's row c, column r.
  std::vector<uint16_t> turned;
  turned.reserve(size_t(right - left) * size_t(bottom - top));
  for (int32_t r = left; r < right; ++r) {
    for (int32_t c = top; c < bottom; ++c) turned.push_back(stored[size_t(c) * picture.fWidth + size_t(r)]);
  }
  return turned;
}

/// LibRaw reads the 16-bit words, the 14-bit swapped words and Fujifilm's own coding of the tests' encoders; their
/// 12-bit packings it takes by something that these files lack, and two sets in alternate rows it reads as one of
/// half the width, so those are held to the samples coded.
bool ByLibRaw(const test::RafPicture& picture) {
  if (!picture.fSecondSamples.empty() && picture.fSets == test::RafSets::kAlternateRows) return false;
  return picture.fStorage == RafStorage::kWords16 || picture.fStorage == RafStorage::kSwapped14 ||
         picture.fStorage == RafStorage::kCompressed;
}

struct Case {
  const zv_fujifilm_body* fFirst = nullptr;
  Form fForm = Form::kPlain;
  std::string fBodies;
};

TEST(FujifilmBodies, EveryBodyOpensAtEachOfItsFramesAndDecodesEachCodingAsLibRawDoes) {
  // The bodies of a family, and those whose files are alike, are one case.
  std::map<std::string, Case> cases;
  for (const zv_fujifilm_body& body : FujifilmBodies()) {
    for (const Form form : FormsOf(body)) {
      const test::RafPicture picture = PictureOf(body, form, false);
      const std::string key = std::to_string(picture.fWidth) + "x" + std::to_string(picture.fHeight) + " " +
                              NameOf(form) + " " + std::to_string(int(picture.fStorage)) +
                              (picture.fDirectory ? " directory" : "") + " " + std::to_string(int(body.fLayout)) +
                              std::to_string(body.fStoredTurned) + std::to_string(body.fSecondSetFollows) + " " +
                              std::to_string(picture.fSecondWidth) + std::to_string(body.fArea.fEdges[0]) +
                              std::to_string(body.fArea.fEdges[1]) + std::to_string(body.fArea.fEdges[3]);
      Case& c = cases[key];
      if (!c.fFirst) c = {&body, form, ""};
      c.fBodies += (c.fBodies.empty() ? "" : ", ") + std::string(body.fModel);
    }
  }
  for (const auto& [key, c] : cases) {
    const zv_fujifilm_body& body = *c.fFirst;
    test::RafPicture picture = PictureOf(body, c.fForm);
    SCOPED_TRACE(testing::Message() << c.fBodies << ": " << picture.fWidth << " x " << picture.fHeight << ", "
                                    << NameOf(c.fForm) << ", storage " << int(picture.fStorage));
    const bool coded = picture.fStorage == RafStorage::kCompressed;
    if (coded) {
      // Coding a whole frame takes long: the raw tags claim the frame, and its first rows are decoded alone, at the
      // frame's width.
      picture.fClaimedHeight = picture.fHeight;
      picture.fHeight = kCodedRows;
      picture.fSamples.resize(size_t(picture.fWidth) * kCodedRows);
    }
    std::vector<uint8_t> file = test::WriteRAF(picture);
    zv_host host;
    host.SetNeedsImage(!coded);
    const auto read =
        test::ReadRaw(file, ReadFuji, [&](zv_info& info) { test::SharedOf(info).fCameraCode = body.fCode; }, &host);
    ASSERT_TRUE(read.fNegative);
    if (coded) {
      zv_host decoding;
      auto image =
          decoding.Make_dng_image(dng_rect::OfSize(kCodedRows, int32_t(picture.fWidth)), 1, PixelType::kUint16);
      ASSERT_TRUE(FujiTMCDecoder::Decode(decoding, test::EncodeRafSamples(picture), *image));
      std::vector<uint16_t> decoded(picture.fSamples.size());
      dng_pixel_buffer buffer(image->Bounds(), 0, 1, PixelType::kUint16, PlanarConfiguration::kPlanar, decoded.data());
      image->Get(buffer);
      EXPECT_TRUE(decoded == picture.fSamples);
      picture.fClaimedHeight = 0;
      file = test::WriteRAF(picture);
    } else {
      EXPECT_TRUE(read.fSamples == Expected(body, picture));
    }
    if (!ByLibRaw(picture)) continue;
    const test::JudgedRaw judged = test::LibRawSamples(file);
    if (picture.fDoubleWidth) {
      // LibRaw gives the frame as stored, two rows side by side.
      ASSERT_EQ(judged.fWidth, 2 * picture.fWidth);
      bool same = judged.fSamples.size() == picture.fSamples.size();
      for (size_t row = 0; same && row < picture.fHeight; ++row) {
        for (size_t col = 0; col < picture.fWidth; ++col) {
          same = same && judged.fSamples[row / 2 * 2 * picture.fWidth + 2 * col + row % 2] ==
                             picture.fSamples[row * picture.fWidth + col];
        }
      }
      EXPECT_TRUE(same);
      continue;
    }
    EXPECT_EQ(judged.fWidth, picture.fWidth);
    EXPECT_EQ(judged.fHeight, picture.fHeight);
    EXPECT_TRUE(judged.fSamples == picture.fSamples);
  }
}

}  // namespace
