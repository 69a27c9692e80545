// What the runtime class answers about its lists, the picture and its history.

#include <gmock/gmock.h>

#include "editor_fixture.h"
#include "foundation/host/engine_host.h"
#include "support/dng_files.h"

namespace {

using namespace Velmora::FQManagerUtils;
using Asking = test::EditorFixture;

TEST_F(Asking, TheListsAndSlidersAreThoseTheApplicationNames) {
  struct List {
    KVOPREVIEWTYPE type;
    int32_t items;
    int32_t groups;
  };
  // With 101 looks the valid places are 0 to 100, and so the items below ask for 101 as the first
  // one past the end.
  for (const auto [type, items, groups] : {List{LOOKS, 101, 7}, {ADJUST, 23, 6}, {BORDER, 32, 3}, {CROP, 0, 0}}) {
    EXPECT_EQ(engine(&Editor::GetItemCount, type), items) << type;
    EXPECT_EQ(engine(&Editor::GetGroupCount, type), groups) << type;
  }

  struct Item {
    KVOPREVIEWTYPE type;
    int32_t index;
    std::string name;  ///< Empty for no test of it.
    int32_t id;
  };
  // Mostly the ends of the lists and the borders between groups: 13 is still BASIC and 14 already
  // EDGES. Past the end the id is -1, but the name depends on the list: "Unknown" for looks and
  // adjustments, "Normal" for borders.
  const Item kItems[] = {
      {LOOKS, 0, "Normal1", LOOKSTYPE_FREE},
      {LOOKS, 101, "Unknown", -1},
      {ADJUST, 0, "Clarity", KvoClarity},
      {ADJUST, 5, "Defog", KvoDehaze},
      {ADJUST, 22, "Full", KvoBlur},
      {ADJUST, 23, "Unknown", -1},
      {ADJUST, -1, "Unknown", -1},
      {BORDER, 0, "Normal", BASIC},
      {BORDER, 13, "", BASIC},
      {BORDER, 14, "", EDGES},
      {BORDER, 21, "", FRAMES},
      {BORDER, 32, "Normal", -1},
      {CROP, 0, "Unknown", -1},
  };
  for (const Item& item : kItems) {
    if (!item.name.empty()) {
      EXPECT_EQ(engine(&Editor::GetItemName, item.index, item.type), item.name);
    }
    EXPECT_EQ(engine(&Editor::GetItemParamId, item.index, item.type), item.id) << item.type << " " << item.index;
  }
  // This call takes no list type. Its places are those of the adjustments, so 23, one past the
  // last, has no group.
  EXPECT_EQ(engine(&Editor::GetItemGroup, 17), EFFECTS);
  EXPECT_EQ(engine(&Editor::GetItemGroup, 23), -1);

  struct Slider {
    KvoAdjustments id;
    int32_t minimum;
    int32_t maximum;
    int32_t rest;
  };
  for (const auto [id, minimum, maximum, rest] :
       {Slider{KvoTint, -100, 100, 0}, Slider{KvoFade, 0, 70, 0}, Slider{KvoBlur, 0, 100, 0},
        Slider{KvoExposure, -500, 500, 0}, Slider{KvoSharpen, 0, 150, 0}, Slider{KvoSplitToneHighlightHue, 0, 360, 0},
        Slider{KvoGrain, 0, 100, 0}}) {
    EXPECT_EQ(engine(&Editor::GetAdjustmentMin, id), minimum) << id;
    EXPECT_EQ(engine(&Editor::GetAdjustmentMax, id), maximum) << id;
    EXPECT_EQ(engine(&Editor::GetAdjustmentDefault, id), rest) << id;
  }
  // A slider holds what it is given within its ends.
  Set(KvoExposure, 800);
  EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoExposure), 500);
  Set(KvoFade, 100);
  EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoFade), 70);
  // The slider already holds 70 from the clamping above. Setting the same value again is reported
  // as done when the last argument is true and as not done when it is false.
  EXPECT_TRUE(engine(&Editor::SetAdjustmentValue, KvoFade, 70, true));
  EXPECT_FALSE(engine(&Editor::SetAdjustmentValue, KvoFade, 70, false));
}

TEST_F(Asking, TurnsAndCropsFollowTheirArithmetic) {
  // With -n exiftool takes the plain number, and 6 stands for a quarter turn clockwise. The tag
  // has to be written before the file is loaded.
  test::RunCommand({"exiftool", "-n", "-overwrite_original", "-Orientation=6", PathOf("source.jpg")});
  ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
  EXPECT_EQ(engine(&Editor::GetImageOrientation), FQImageOrientationRotate90CW);

  struct Turn {
    void (*apply)(driver::Client&);
    int32_t user;  ///< What the user's orientation is afterwards.
    int32_t exif;
  };
  // Each row starts from the state the row before it left. A flip acts on the picture as shown,
  // after its turn: a quarter turn clockwise flipped left to right is 5, flipped back it is 6, and
  // flipped top to bottom it is 7. Rotate with 2 then leads from that mirrored state to Normal,
  // which no turn alone could do.
  const Turn kTurns[] = {
      {[](driver::Client& e) { e(&Editor::Rotate, kRotateClockwise); }, FQImageOrientationRotate90CW, 6},
      {[](driver::Client& e) { e(&Editor::Flip, kFlipLeftRight); }, FQImageOrientationMirror90CCW, 5},
      {[](driver::Client& e) { e(&Editor::Flip, kFlipLeftRight); }, FQImageOrientationRotate90CW, 6},
      {[](driver::Client& e) { e(&Editor::Flip, kFlipTopBottom); }, FQImageOrientationMirror90CW, 7},
      {[](driver::Client& e) { e(&Editor::Rotate, 2); }, FQImageOrientationNormal, 1},
      {[](driver::Client& e) { e(&Editor::Rotate, kRotateCounterClockwise); }, FQImageOrientationRotate90CCW, 8},
  };
  for (const Turn& turn : kTurns) {
    turn.apply(engine);
    EXPECT_EQ(engine(&Editor::GetOrientation), turn.user);
    EXPECT_EQ(engine(&Editor::GetExifOrientation), turn.exif) << turn.user;
  }
  // The file's quarter turn, then the user's quarter turn back: upright, in the file's own shape.
  EXPECT_EQ(engine(&Editor::GetTotalOrientation), FQImageOrientationNormal);
  int32_t width = 0;
  int32_t height = 0;
  // A quarter turn left over in the total would swap the sides to 300 by 400.
  engine(&Editor::GetImageSizeInt, width, height);
  EXPECT_EQ(std::tuple(width, height), std::tuple(400, 300));
  // The summary tells of the state and not of the calls: after three Rotate calls and three flips,
  // "Rotate;" stands there once.
  EXPECT_EQ(engine(&Editor::GetOperationsSummary), "Rotate;");

  const auto crop = [&] {
    std::array<double, 5> values;
    engine(&Editor::GetCropValues, values[0], values[1], values[2], values[3], values[4]);
    return values;
  };
  // The first four values are held within 0 and 1, so -0.1 becomes 0 and 1.5 becomes 1. The fifth
  // has no such limit and stays 3.
  engine(&Editor::SetCropValues, -0.1, 0.2, 1.5, 0.5, 3);
  EXPECT_THAT(crop(), testing::ElementsAre(0, 0.2, 1, 0.5, 3));
  // An overshoot as small as 0.0000002 is kept as given. ElementsAre compares exactly, so even
  // rounding to 0 and 1 would fail here.
  engine(&Editor::SetCropValues, -0.0000002, 0.2, 1.0000002, 0.5, 0);
  EXPECT_THAT(crop(), testing::ElementsAre(-0.0000002, 0.2, 1.0000002, 0.5, 0));
  // Crop is named first although it was set after the turns.
  EXPECT_EQ(engine(&Editor::GetOperationsSummary), "Crop;Rotate;");
}

TEST_F(Asking, TheHistoryKeepsItsOrder) {
  EXPECT_FALSE(engine(&Editor::CanUndo));
  EXPECT_FALSE(engine(&Editor::RemoveLastUndoEntry));
  // Set before the entry is added, so that the entry holds 2. The 5 chosen afterwards is what the
  // undo has to replace.
  engine(&Editor::SetSelectedConstraintIndex, 2);
  engine(&Editor::AddUndoEntry);
  Set(KvoContrast, 40);
  engine(&Editor::SetSelectedConstraintIndex, 5);
  engine(&Editor::UndoRedo, true);
  EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoContrast), 0);
  EXPECT_EQ(engine(&Editor::GetSelectedConstraintIndex), 2);
  EXPECT_TRUE(engine(&Editor::CanRedo));

  // A new step forgets what was undone.
  engine(&Editor::AddUndoEntry);
  EXPECT_FALSE(engine(&Editor::CanRedo));
  EXPECT_TRUE(engine(&Editor::RemoveLastUndoEntry));
  // The undo used up the first entry, so the one just removed was the last.
  EXPECT_FALSE(engine(&Editor::CanUndo));

  // Opening a file only to ask about it keeps the history, but not the constraint.
  engine(&Editor::AddUndoEntry);
  EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("source.jpg")), 0);
  EXPECT_TRUE(engine(&Editor::CanUndo));
  EXPECT_EQ(engine(&Editor::GetSelectedConstraintIndex), 0);
  engine(&Editor::SetSelectedConstraintIndex, 4);
  ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
  // The entry added before OpenImageFile was still there after it. Loading the same file for
  // editing is what empties the history.
  EXPECT_FALSE(engine(&Editor::CanUndo));
  EXPECT_FALSE(engine(&Editor::HasUnsavedChanges));
}

TEST_F(Asking, TellsWhatThePictureIs) {
  // The two tags come back joined in the capture date below, the 25 as the fraction in 02.25. Only
  // the start of that date is compared, so the test passes in any time zone.
  test::RunCommand({"exiftool", "-overwrite_original", "-DateTimeOriginal=2021:06:05 04:03:02",
                    "-SubSecTimeOriginal=25", PathOf("source.jpg")});
  zv_host host;
  test::WriteFile(PathOf("raw.dng"), test::DNGOf(*test::Photograph(host, {30, 40}, test::SmoothScene)));

  struct Picture {
    std::string file;
    std::string mimeType;
    std::string model;  ///< Only a raw file names the camera that the application looks for a profile of.
    bool hasCameraProfile;
  };
  for (const auto& [file, mimeType, model, hasCameraProfile] :
       {Picture{"source.jpg", "image/jpeg", "", false}, Picture{"raw.dng", "image/DNG", "Test Camera", true}}) {
    // Opening the file is enough to ask for these facts, without loading it for editing.
    ASSERT_EQ(engine(&Editor::OpenImageFile, PathOf(file)), 0);
    EXPECT_EQ(engine(&Editor::GetMimeType), mimeType);
    EXPECT_EQ(engine(&Editor::GetCameraModelName), model);
    EXPECT_EQ(engine(&Editor::HasCameraProfile), hasCameraProfile) << file;
  }
  ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
  // The file gives no time zone, so the engine takes the local one.
  EXPECT_THAT(engine(&Editor::GetCaptureDate), testing::StartsWith("2021-06-05T04:03:02.25"));
  int32_t width = 0;
  int32_t height = 0;
  engine(&Editor::GetOriginalImageSizeInt, width, height);
  EXPECT_EQ(std::tuple(width, height), std::tuple(400, 300));
}

}  // namespace
