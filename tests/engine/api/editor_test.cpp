/*
 * Drives the editor through a client that calls its methods and collects the pictures it delivers,
 * then judges the results with ImageMagick, exiftool and a separate JPEG decoder. Each test starts
 * with a 400 by 300 source.jpg open, changes sliders or loads other files, and compares rendered,
 * saved or delivered pixels. The tests of refusals build their files in memory and check the
 * load's result together with the reason and camera name that it leaves. Others race threads
 * against rendering, make saves fail half way, or read the engine's log and counters, which are
 * shared by the whole process and so must be put back.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "editor_fixture.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/log.h"
#include "foundation/platform/switches.h"
#include "foundation/scratch/memory_usage.h"
#include "support/dng_files.h"
#include "support/raf_files.h"
#include "support/tiff_builder.h"

namespace {

using namespace Velmora::FQManagerUtils;
using driver::Deliveries;
using test::BytePicture;
using Editing = test::EditorFixture;

// Lets the engine load from memory, where there is no file name to judge a format by. A read must
// lie within Size(), since ReadAt copies without a check. The bytes stay open to the tests, so
// that one can lengthen its data before loading.
struct MemoryStream final : Velmora::IRandomAccessStream {
  explicit MemoryStream(test::Bytes bytes) : bytes(std::move(bytes)) {}
  uint64_t Size() override { return bytes.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> target) override {
    std::copy_n(bytes.begin() + offset, target.size(), target.begin());
    return true;
  }
  test::Bytes bytes;
};

// Samples are interleaved by threes, so a channel is every third sample: for a picture of 2 by 1
// and channel 1, samples 1 and 4 are added and divided by 2.
double MeanOf(const BytePicture& picture, uint32_t channel) {
  double sum = 0;
  for (size_t i = channel; i < picture.samples.size(); i += 3) sum += picture.samples[i];
  return sum / (picture.width * picture.height);
}

TEST_F(Editing, SavesEveryOrientationAsImageMagickTurnsIt) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // The tag alone changes here, not the pixels, and overwriting the original keeps exiftool from
    // leaving a backup beside it.
    test::RunCommand(
        {"exiftool", "-n", "-overwrite_original", "-Orientation=" + std::to_string(orientation), PathOf("source.jpg")});
    // Loading again makes the new tag count and drops the rotation and flip of the pass before.
    ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
    EXPECT_GT(PSNR(Saved(), Converted("source.jpg", {"-auto-orient"})), 40) << orientation;
    // The order matters: a quarter turn followed by a mirroring differs from the same two
    // reversed, so the command below names them in the order of these calls.
    engine(&Editor::Rotate, kRotateClockwise);
    engine(&Editor::Flip, kFlipLeftRight);
    EXPECT_GT(PSNR(Saved(), Converted("source.jpg", {"-auto-orient", "-rotate", "90", "-flop"})), 40) << orientation;
  }
  // Flip stands first although Rotate was called first, so the summary does not follow the order
  // of the calls.
  EXPECT_EQ(engine(&Editor::GetOperationsSummary), "Flip;Rotate;");

  // The file describes its new pixels: upright, and in their own size.
  const BytePicture saved = Saved();
  // With -s3, exiftool prints bare values, one to a line in the order asked for, so the expected
  // text is the orientation 1, then the width, then the height.
  const std::string tags = "1\n" + std::to_string(saved.width) + "\n" + std::to_string(saved.height) + "\n";
  EXPECT_EQ(test::RunCommand(
                {"exiftool", "-n", "-s3", "-Orientation", "-ExifImageWidth", "-ExifImageHeight", PathOf("saved.jpg")})
                .output,
            tags);
  // The last pass had orientation 8, which stands the 400 by 300 picture upright as 300 by 400,
  // and the quarter turn laid it down again. So the saved width is 400, and a copy limited to 100
  // is 100 wide, a quarter of it.
  ASSERT_TRUE(engine(&Editor::SaveReducedCopy, PathOf("saved.jpg"), 100));
  const BytePicture reduced = *test::JudgeDecodeJPEG(test::ReadFile(PathOf("saved.jpg")));
  EXPECT_EQ(reduced.width * 4, saved.width);
}

TEST_F(Editing, ShowsWhatItSaves) {
  Open(test::MakeScene(1201, 803));
  Set(KvoExposure, -60);
  Set(KvoContrast, 30);
  Set(KvoTemperature, 25);
  Set(KvoVignetteAmount, -60);
  // No tilt, and a tilt to either side, so that a wrong sign of the angle shows as a poor match.
  for (const double angle : {0.0, 8.0, -8.0}) {
    engine(&Editor::SetCropValues, 0.2, 0.1, 0.8, 0.7, angle);
    const Deliveries shown = engine.View(330);
    // A view comes in two passes, a coarser picture and the final one, and the comparison below is
    // meant for the final one.
    ASSERT_EQ(shown.passes, 2);
    Saved();
    // The exclamation mark makes ImageMagick take the size exactly. Without it the aspect ratio
    // would be kept, and rounding could leave a picture a pixel off, which cannot be compared
    // sample by sample.
    const std::string size = std::to_string(shown.image.width) + "x" + std::to_string(shown.image.height) + "!";
    // The source is 1201 wide, so this shows that the view was rendered at a reduced size.
    // Otherwise the comparison would prove nothing about the preview.
    EXPECT_LT(shown.image.width, 500);
    EXPECT_GT(PSNR(test::ToPicture(shown.image), Converted("saved.jpg", {"-resize", size})), 29) << angle;
  }
}

// A helper delivers the coarser picture while the worker renders the final one, which must still come last.
TEST_F(Editing, DeliversTheCoarserPictureOfEachMoveBeforeTheFinalOne) {
  Open(test::MakeScene(1201, 803));
  for (int value = 0; value < 20; ++value) {
    Set(KvoExposure, value);
    ASSERT_EQ(engine.View(330).passes, 2) << value;
    // Gives a straggler time to arrive. A coarser picture delivered after the final one would be
    // counted by the Await that follows, where no pass may be left.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(engine.Await([](auto&) { return true; }).passes, 0) << value;
  }
}

TEST_F(Editing, EndsOnTheLastOfManyChangesWhateverOtherThreadsDo) {
  {
    // Cancels about every 3 milliseconds, since the pause is the loop's step. As jthreads are
    // destroyed in reverse order, the loader is joined first and this one is told to stop only
    // afterwards, so cancels go on through all of the loads.
    const std::jthread canceller([&](std::stop_token stop) {
      for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds(3)))
        engine(&Editor::CancelRender);
    });
    // Takes no stop token, so its five rounds always run to their end. Each replaces the picture
    // and its history under the slider changes of the main thread.
    const std::jthread loader([&] {
      for (int i = 0; i < 5; ++i) {
        engine(&Editor::LoadImageFromPath, PathOf("source.jpg"));
        engine(&Editor::InitializeAdjustments);
        engine(&Editor::RenderPreviews, 16, 0, 23, ADJUST);
        engine(&Editor::UndoRedo, true);
      }
    });
    // Asks for 300 views without waiting for one, so that requests overtake renders which are
    // being cancelled or whose picture is being replaced.
    for (int i = 0; i < 300; ++i) {
      engine(&Editor::AddUndoEntry);
      Set(KvoExposure, i);
      engine.RequestView(200);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // The cancel that came while nothing was running must not reach what follows.
  engine(&Editor::CancelRender);
  // Both threads have ended, so this load gives a known state, whatever picture and history the
  // race left.
  ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
  Set(KvoExposure, -100);
  // Again a cancel with nothing running, now between a change and its view. The view must still
  // come, because it is the reference for the rest of the test.
  engine(&Editor::CancelRender);
  const Velmora::Pixels expected = engine.View(400).image.pixels;

  // Runs down through 200 values without waiting and ends at -100, the value of the reference.
  for (int value = 99; value >= -100; --value) {
    Set(KvoExposure, value);
    engine.RequestView(400);
  }
  // Final pictures of earlier values may come first, so the wait goes on until one has exactly the
  // reference's pixels.
  engine.Await([&](const Deliveries& received) { return received.isFinal && received.image.pixels == expected; });
  // Clearing the picture must also silence whatever was still to be delivered for it.
  engine(&Editor::ClearForLoad);
  EXPECT_EQ(engine.Await([](auto&) { return true; }).passes, 0);
}

TEST_F(Editing, UndoAndCompareRestoreEverything) {
  const BytePicture original = Rendered();
  // The entry keeps the state as it is before the changes, so one undo takes back the slider, the
  // rotation and the constraint together.
  engine(&Editor::AddUndoEntry);
  Set(KvoFade, 100);
  engine(&Editor::Rotate, kRotateCounterClockwise);
  engine(&Editor::SetSelectedConstraintIndex, 3);
  // The slider ends at 70, so the 100 set above is held to that.
  EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoFade), 70);
  const BytePicture edited = Rendered();

  // True shows the original and false goes back to the edits. Taking it twice shows that a second
  // snapshot does not replace the kept edits with the original already on show.
  for (const bool take : {true, true, false}) {
    engine(&Editor::SnapshotSettings, take);
    EXPECT_TRUE(Rendered() == (take ? original : edited));
  }
  // One entry was added, so this undo uses up the history, and the redo after it uses up the way
  // back.
  engine(&Editor::UndoRedo, true);
  EXPECT_TRUE(Rendered() == original);
  EXPECT_EQ(engine(&Editor::GetSelectedConstraintIndex), 0);
  EXPECT_FALSE(engine(&Editor::CanUndo));
  engine(&Editor::UndoRedo, false);
  EXPECT_TRUE(Rendered() == edited);
  EXPECT_FALSE(engine(&Editor::CanRedo));

  // Another instance goes on with the same picture and history.
  driver::Client other;
  // The first client still lives, so picture, edits and history belong to something that the
  // clients share. The value is 70, as held to the slider's end, not the 100 that was asked for.
  EXPECT_EQ(other(&Editor::GetAdjustmentValue, KvoFade), 70);
  EXPECT_TRUE(other(&Editor::CanUndo));
  EXPECT_TRUE(test::ToPicture(other.Render()) == edited);
}

TEST_F(Editing, TemperatureAndTintAreIndependentAndStartFromTheShot) {
  // A raw file shot under warm light: its sliders start at that light, not at daylight.
  zv_host host;
  // Without a mosaic the picture needs no demosaicing, which leaves colour as the matter of the
  // test.
  const auto warm = test::Photograph(host, {300, 400}, test::SmoothScene, {.fMosaic = false});
  // A neutral surface gives this camera 0.8 of red and 0.35 of blue for each 1 of green. So little
  // blue is the mark of warm light.
  warm->SetCameraNeutral(dng_vector::Of({0.8, 1, 0.35}));
  test::WriteFile(PathOf("warm.dng"), test::DNGOf(*warm));

  for (const char* file : {"source.jpg", "warm.dng"}) {
    ASSERT_EQ(engine(&Editor::LoadImageFromPath, PathOf(file)), 0);
    EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoTemperature), 0) << file;
    const BytePicture original = Rendered();
    // If the slider started from a fixed daylight rather than from the shot, even a single step
    // would jump to another white balance and fall below 40.
    Set(KvoTemperature, 1);
    EXPECT_GT(PSNR(Rendered(), original), 40) << file << ": the first step must be a small one";
    Set(KvoTemperature, 37);
    EXPECT_GT(MeanOf(Rendered(), 0), MeanOf(original, 0) + 5) << file;
    // Walks through all 201 tints. If each step worked the temperature out anew from a white
    // point, rounding would add up and move it off 37.
    for (int tint = -100; tint <= 100; ++tint) Set(KvoTint, tint);
    EXPECT_EQ(engine(&Editor::GetAdjustmentValue, KvoTemperature), 37) << file;
    // Setting both sliders back to 0, without any undo, must restore the very same pixels and
    // count as no change at all.
    Set(KvoTint, 0);
    Set(KvoTemperature, 0);
    EXPECT_FALSE(engine(&Editor::HasUnsavedChanges)) << file;
    EXPECT_TRUE(Rendered() == original) << file;
  }
}

/// A DNG of a camera whose one strip holds `data`, coded as `compression` says.
test::Bytes DNGWithStrip(uint32_t compression, const test::Bytes& data, uint32_t bits, dng_point size) {
  test::TiffBuilder builder;
  // The data goes in first, because the directory has to name the offset at which it lies.
  const uint32_t offset = builder.Add(data);
  // The factor 1.0 turns each variable into a double, since C++ allows no narrowing of a variable
  // integer within a braced list.
  return builder.Finish(test::MinimalDNG(size.h, size.v, offset)
                            .Set(kTagCompression, kTypeShort, {1.0 * compression})
                            .Set(kTagBitsPerSample, kTypeShort, {1.0 * bits})
                            .Set(kTagStripByteCounts, kTypeLong, {1.0 * data.size()})
                            .SetText(kTagMake, "Acme")
                            .SetText(kTagModel, "Cine 2"));
}

/// Sound files of codings that the engine does not decode are refused, with what it knows of why, rather than failed
/// as though damaged.
TEST_F(Editing, SaysWhyItRefusesAPictureOfACodingThatItDoesNotRead) {
  const dng_point size(16, 16);
  // 512 bytes are what 16 by 16 samples of 16 bits take. They are mere zeros, so the refusal has
  // to come from the compression tag.
  const test::Bytes vc5 = DNGWithStrip(kCompressionVC5, test::Bytes(512, 0), 16, size);
  // A scene of one channel, as raw data would hold it, coded as an ordinary DCT JPEG.
  const test::Bytes dct = DNGWithStrip(kCompressionJPEG, test::JudgeEncodeJPEG(test::MakeScene(16, 16, 1)), 8, size);
  const struct {
    const test::Bytes& file;
    const char* reason;
  } cases[] = {
      {vc5, "VC-5 compression is not supported (Acme Cine 2)."},
      {dct, "DCT-coded JPEG is not supported in raw data (Acme Cine 2)."},
  };
  // Each file goes in once as a stream and once by path, since both ways must give the same result
  // and reason.
  for (const auto& c : cases) {
    MemoryStream stream(c.file);
    EXPECT_EQ(engine(&Editor::LoadImageFromStream, stream), Velmora::kLoadKindRefused) << c.reason;
    EXPECT_EQ(engine(&Editor::GetSnifferInfo), c.reason);
    test::WriteFile(PathOf("refused.dng"), c.file);
    EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("refused.dng")), Velmora::kLoadKindRefused) << c.reason;
    EXPECT_EQ(engine(&Editor::GetSnifferInfo), c.reason);
    EXPECT_EQ(engine(&Editor::GetCameraModelName), "Acme Cine 2");
  }
  // A load that succeeds must clear the reason that the refusal before it left.
  MemoryStream good(test::ReadFile(PathOf("source.jpg")));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, good), 0);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "");
}

/// The names that a file gives reach the window without their control characters, whether it opens or is refused.
TEST_F(Editing, ShowsTheCameraOfAFileWithoutItsControlCharacters) {
  // The uncompressed file opens and the VC-5 one is refused, so the name is checked on both ways
  // out of a load.
  for (const uint32_t compression : {kCompressionNone, kCompressionVC5}) {
    SCOPED_TRACE(compression);
    test::TiffBuilder builder;
    const uint32_t offset = builder.Add(test::Bytes(512, 0));
    // The control characters end the make and stand within and after the model, so dropping them
    // must leave "Acme" and "Cine 2" whole, with a single space between.
    const test::Bytes file = builder.Finish(test::MinimalDNG(16, 16, offset)
                                                .Set(kTagCompression, kTypeShort, {1.0 * compression})
                                                .Set(kTagStripByteCounts, kTypeLong, {512})
                                                .SetText(kTagMake, "Acme\r")
                                                .SetText(kTagModel, "Cine\x05 2\x11")
                                                .SetText(kTagUniqueCameraModel, "Acme\r Cine 2\x11"));
    test::WriteFile(PathOf("named.dng"), file);
    const bool refused = compression == kCompressionVC5;
    EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("named.dng")),
              refused ? Velmora::kLoadKindRefused : Velmora::kLoadSucceeded);
    EXPECT_EQ(engine(&Editor::GetCameraModelName), "Acme Cine 2");
    EXPECT_EQ(engine(&Editor::GetSnifferInfo), refused ? "VC-5 compression is not supported (Acme Cine 2)." : "");
  }
}

/// A name in bytes that no camera writes in its own is damage, not a name: no sentence and no window quotes it,
/// whether the file is refused for another reason or fails for it, and the next photo opens as ever.
TEST_F(Editing, QuotesNoCameraNameInBytesThatNoCameraWrites) {
  // Takes the directory by value and spoils its make and model, so each case keeps whatever else
  // it set.
  const auto garbled = [](test::TiffDirectory directory) {
    return test::TiffBuilder().Finish(directory.SetText(kTagMake, "\xC0\xC7\xCE").SetText(kTagModel, "Cine\x7F 2\xFF"));
  };
  // An empty camera means that no name may be shown. The reasons must then end without the
  // parentheses that would hold one.
  const struct {
    test::Bytes file;
    int32_t result;
    const char* reason;
    const char* camera;
  } cases[] = {
      {garbled(test::MinimalDNG().Set(kTagCompression, kTypeShort, {kCompressionVC5})), Velmora::kLoadKindRefused,
       "VC-5 compression is not supported.", ""},
      {garbled(test::MinimalDNG().Set(kTagDNGVersion, kTypeByte, {1, 5, 0, 0})), Velmora::kLoadKindRefused,
       "It needs a newer DNG reader.", ""},
      {garbled(test::MinimalDNG().Remove(kTagDNGVersion)), Velmora::kLoadFailed, "", ""},
      // The make stays, in plain ASCII; the model of the header and of the EXIF data is garbled.
      {test::WriteRAF({.fModel = "FinePix S5100\x7F\xFF",
                       .fWidth = 64,
                       .fHeight = 48,
                       .fSamples = std::vector<uint16_t>(64 * 48, 0x200)}),
       Velmora::kLoadFailed, "", "FUJIFILM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    test::WriteFile(PathOf("garbled.raw"), c.file);
    EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("garbled.raw")), c.result);
    EXPECT_EQ(engine(&Editor::GetSnifferInfo), c.reason);
    EXPECT_EQ(engine(&Editor::GetCameraModelName), c.camera);
    // The good load in each round also clears the reason and name, so the next case cannot pass on
    // what this one left.
    EXPECT_EQ(engine(&Editor::LoadImageFromPath, PathOf("source.jpg")), 0);
  }
}

/// A TIFF-built file of a Kodak camera: its mosaic, or else a finished RGB picture.
test::Bytes KodakFile(std::string_view model, bool isMosaic) {
  // Without the DNG version the file is no longer a DNG but a plain TIFF structure, to be known by
  // its make, model and contents.
  test::TiffDirectory directory = test::MinimalDNG(8, 6).Remove(kTagDNGVersion);
  if (!isMosaic) {
    test::TiffBuilder builder;
    const uint32_t offset = builder.Add(test::Bytes(8 * 6 * 3, 0x80));
    // Every tag that speaks of a mosaic must go, or the picture would not count as finished. The
    // new strip holds 8 by 6 pixels of three bytes, 144 in all.
    directory.Remove(kTagCFARepeatPatternDim)
        .Remove(kTagCFAPattern)
        .Remove(kTagColorMatrix1)
        .Set(kTagBitsPerSample, kTypeShort, {8, 8, 8})
        .Set(kTagSamplesPerPixel, kTypeShort, {3})
        .Set(kTagPhotometricInterpretation, kTypeShort, {kPhotometricRGB})
        .Set(kTagStripOffsets, kTypeLong, {1.0 * offset})
        .Set(kTagStripByteCounts, kTypeLong, {8 * 6 * 3});
    return builder.Finish(directory.SetText(kTagMake, "EASTMAN KODAK COMPANY").SetText(kTagModel, model));
  }
  return test::TiffBuilder(true).Finish(directory.SetText(kTagMake, "EASTMAN KODAK COMPANY").SetText(kTagModel, model));
}

/// Raw files of kinds that no reader reads are refused with their kind named, not failed as though damaged.
TEST_F(Editing, RefusesTheRawKindsThatItDoesNotReadByName) {
  // The dump has no header, so its exact length is what it can be recognised by; its contents are
  // one repeated byte.
  constexpr size_t kC330DumpLength = 2247168;
  const test::Bytes dump(kC330DumpLength, 0x60);
  test::Bytes x3f = {'F', 'O', 'V', 'b', 0, 0, 4, 0};
  // Fills up with zeros, so that the file is more than its first eight bytes.
  x3f.resize(4096);
  const char* kodakReason = "Kodak's raw files of the DC25, DC40, DC50 and DC120 are not supported";
  const struct {
    test::Bytes file;
    const char* name;
    std::string reason;
    const char* camera;
  } cases[] = {
      {KodakFile("KODAK DC50 ZOOM DIGITAL CAMERA", true), "dc50.kdc", kodakReason + std::string(" (Kodak DC50)."),
       "Kodak DC50"},
      {KodakFile("DC120", true), "dc120.kdc", kodakReason + std::string(" (Kodak DC120)."), "Kodak DC120"},
      // As the camera itself names it.
      {KodakFile("Kodak Digital Science DC50 Zoom Camera", true), "science_dc50.kdc",
       kodakReason + std::string(" (Kodak DC50)."), "Kodak DC50"},
      // Its finished picture is no mosaic, but a file of the camera's raw extension is its raw file.
      {KodakFile("DC40", false), "dc40.kdc", kodakReason + std::string(" (Kodak DC40)."), "Kodak DC40"},
      // A later camera, whose name only begins like theirs.
      {KodakFile("KODAK DC5000 ZOOM DIGITAL CAMERA", true), "dc5000.kdc",
       "File appears to be an unsupported raw format (KODAK DC5000 ZOOM DIGITAL CAMERA).",
       "KODAK DC5000 ZOOM DIGITAL CAMERA"},
      {x3f, "sigma.x3f", "Sigma's X3F raw files are not supported.", ""},
      {dump, "c330.raw", "Headerless raw files, such as the Kodak EasyShare C330's, are not supported.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(PathOf(c.name), c.file);
    EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf(c.name)), Velmora::kLoadKindRefused);
    EXPECT_EQ(engine(&Editor::GetSnifferInfo), c.reason);
    EXPECT_EQ(engine(&Editor::GetCameraModelName), c.camera);
    // The second way of loading by path must refuse the file too, not only OpenImageFile.
    EXPECT_EQ(engine(&Editor::LoadImageFromPath, PathOf(c.name)), Velmora::kLoadKindRefused);
  }

  // Without a name, a mosaic still tells what it is, and the length alone what the dump is.
  for (const test::Bytes* file : {&cases[0].file, &dump}) {
    // The streams carry no name, so neither file can be known by its extension here.
    MemoryStream stream(*file);
    EXPECT_EQ(engine(&Editor::LoadImageFromStream, stream), Velmora::kLoadKindRefused);
    EXPECT_NE(engine(&Editor::GetSnifferInfo), "");
  }
  // With a name, the dump must have its camera's extension too; and a byte more makes it any file.
  test::WriteFile(PathOf("c330.dat"), dump);
  EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("c330.dat")), Velmora::kLoadFailed);
  test::Bytes longer = dump;
  // One byte more than the length that is recognised, and the same contents fail as unknown data,
  // without a reason.
  longer.push_back(0x60);
  MemoryStream longerStream(longer);
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, longerStream), Velmora::kLoadFailed);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "");

  // A finished picture of the camera, under a name of its own kind, opens.
  test::WriteFile(PathOf("dc40.tif"), KodakFile("DC40", false));
  // These are the bytes that were refused above as dc40.kdc, so the extension alone makes the
  // difference. As a stream, without any name, they open as well.
  EXPECT_EQ(engine(&Editor::OpenImageFile, PathOf("dc40.tif")), Velmora::kLoadSucceeded);
  MemoryStream finished(KodakFile("DC40", false));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, finished), Velmora::kLoadSucceeded);
}

TEST_F(Editing, ReportsWhyALoadFailedAndIsHarmlessAfterwards) {
  MemoryStream good(test::ReadFile(PathOf("source.jpg")));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, good), 0);
  EXPECT_EQ(engine(&Editor::GetMimeType), "image/jpeg");

  MemoryStream layered({'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 9, 0, 8, 0, 3});
  // Pads the 26 bytes of the header with zeros; the kind must be told from the header alone.
  layered.bytes.resize(400);
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, layered), Velmora::kLoadKindRefused);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "PSD files are not supported.");
  // The length is given because the text begins with a zero byte, at which a plain conversion
  // would stop. The literal is split because the f of "ftyp" is a hexadecimal digit and would
  // otherwise be read as part of \x18.
  const std::string_view heifHeader(
      "\0\0\0\x18"
      "ftypheic\0\0\0\0mif1heic",
      24);
  MemoryStream heif(test::Bytes(heifHeader.begin(), heifHeader.end()));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, heif), Velmora::kLoadKindRefused);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "HEIF pictures are not supported.");
  // A mosaic in a TIFF-like file of a camera that no reader knows.
  MemoryStream unknownRaw(
      test::TiffBuilder(false, 0x4F52)
          .Finish(test::MinimalDNG().Remove(kTagDNGVersion).SetText(kTagMake, "Acme").SetText(kTagModel, "Sensor 1")));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, unknownRaw), Velmora::kLoadKindRefused);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "File appears to be an unsupported raw format (Acme Sensor 1).");
  // One of a make that the engine reads, which has lost its model, is damaged.
  MemoryStream modelless(
      test::TiffBuilder().Finish(test::MinimalDNG().Remove(kTagDNGVersion).SetText(kTagMake, "NIKON CORPORATION")));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, modelless), Velmora::kLoadFailed);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "");
  // Bytes that resemble no format at all: a failure without a reason, unlike the refusals above,
  // which name a kind.
  MemoryStream garbage(test::Bytes(500, 7));
  EXPECT_EQ(engine(&Editor::LoadImageFromStream, garbage), Velmora::kLoadFailed);
  EXPECT_EQ(engine(&Editor::GetSnifferInfo), "");
  EXPECT_EQ(engine(&Editor::LoadImageFromPath, PathOf("missing.jpg")), Velmora::kLoadFailed);

  // After the failed load no picture is open, so views, previews, undo, sliders and saving must
  // all do nothing, and those that answer must answer false.
  engine.RequestView(100);
  engine(&Editor::InitializeLooks);
  engine(&Editor::RenderPreviews, 80, 0, 101, LOOKS);
  EXPECT_FALSE(engine(&Editor::UndoRedo, true));
  EXPECT_FALSE(engine(&Editor::SetAdjustmentValue, KvoExposure, 10, true));
  EXPECT_FALSE(engine(&Editor::SaveImageToFile, "", PathOf("saved.jpg"), 10, -1));
  // The names of looks and adjustments do not depend on a picture. The 23 adjustments end at index
  // 22, so 23 is the first without a name.
  EXPECT_EQ(engine(&Editor::GetItemName, 0, LOOKS), "Normal1");
  EXPECT_EQ(engine(&Editor::GetItemName, 23, ADJUST), "Unknown");

  // This load may still be running when the call returns, so the loop polls until the width leaves
  // 0. That it ever does shows that the failures left the editor fit for use.
  engine(&Editor::LoadImageFromBuffer, good.bytes);
  while (engine(&Editor::GetImageSize).Width == 0) std::this_thread::yield();
}

/// The lines that the engine logs while it lives.
class LogLines {
 public:
  LogLines() {
    // The callback holds a pointer to this object and may be called from the engine's threads,
    // hence the lock around each added line.
    SetLogCallback([this](std::string_view text) {
      const std::lock_guard lock(fMutex);
      fLines.emplace_back(text);
    });
  }
  // Must take the callback away while the members still live, or a later line would be added to a
  // destroyed vector.
  ~LogLines() { SetLogCallback(nullptr); }

  // Hands out copies, so the caller can compare them without the lock while the engine goes on
  // logging.
  std::vector<std::string> Starting(std::string_view start) {
    const std::lock_guard lock(fMutex);
    std::vector<std::string> lines;
    std::ranges::copy_if(fLines, std::back_inserter(lines),
                         [&](const std::string& line) { return line.starts_with(start); });
    return lines;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fLines;
};

TEST_F(Editing, LogsTheStepsOfALoadAnAutoFixAndASave) {
  // Made after the fixture has opened its picture, so that load's lines are not among those
  // compared below.
  LogLines log;
  // Sets the size to 0. With the fixture's picture still open, the loop that waits for the load
  // would end at once and the AutoFix would hit the old picture.
  engine(&Editor::ClearForLoad);
  engine(&Editor::LoadImageFromBuffer, test::ReadFile(PathOf("source.jpg")));
  while (engine(&Editor::GetImageSize).Width == 0) std::this_thread::yield();
  engine(&Editor::AutoFix, true);
  // Upright, and turned: rendered in stripes as it is written, or whole before.
  for (int turned = 0; turned < 2; ++turned) {
    if (turned) engine(&Editor::Rotate, kRotateClockwise);
    Saved();
    // The folder does not exist, so this save gets as far as rendering and then cannot open its
    // file.
    EXPECT_FALSE(engine(&Editor::SaveImageToFile, "", PathOf("nowhere/saved.jpg"), 10, -1));
  }
  const std::string load = "Inside kiravo_load Doing", save = "Inside kiravo_save Doing";
  const std::vector<std::string> saving = {save + "Beginning to Save file\n", save + "File Rendered\n",
                                           save + "File Encoded\n"};
  // The line about clearing stands after the beginning of the load, so it comes from the load
  // itself and not from the call to ClearForLoad above.
  std::vector<std::string> expected = {load + "Beginning to load file\n", load + "ClearForload\n",
                                       load + "File opened.\n", load + "Params applied. Load done.\n",
                                       "Inside kiravo_edit DoingSetting Auto\n"};
  // One round each for upright and turned, with a good save of three lines and a failed one of
  // two: 10 lines after the 5 above, in exactly this order.
  for (int twice = 0; twice < 2; ++twice) {
    expected.insert(expected.end(), saving.begin(), saving.end());
    // The file that cannot be opened is not encoded.
    expected.insert(expected.end(), saving.begin(), saving.end() - 1);
  }
  EXPECT_EQ(log.Starting("Inside kiravo_"), expected);
}

// The option "printImageBufferAllocs".
TEST_F(Editing, CountsThePicturesThatItDeliversWhenAsked) {
  LogLines log;
  // The counters run on through the whole process, so the test can only judge by how much they
  // grow.
  const uint64_t bytesBefore = zv_memory_stats::fImageBufferBytes, counted = zv_memory_stats::fCountedImageBufferKiB;
  const size_t uncountedSize = engine.Render(300).pixels.size();
  // The bytes are counted with the option off too, while the KiB counter and the log stay as they
  // were.
  EXPECT_GE(zv_memory_stats::fImageBufferBytes - bytesBefore, uncountedSize);
  EXPECT_EQ(zv_memory_stats::fCountedImageBufferKiB, counted);
  EXPECT_THAT(log.Starting("Image buffer"), testing::IsEmpty());

  SetPrintImageBufferAllocsSwitch(true);
  const size_t size = engine.Render(200).pixels.size();
  // The switch is global, so it goes off before the checks and cannot make later tests log their
  // buffers.
  SetPrintImageBufferAllocsSwitch(false);
  // The counter is in KiB and the division rounds down: a picture of 200 by 150 pixels has 120000
  // bytes, which makes 117.
  EXPECT_GE(zv_memory_stats::fCountedImageBufferKiB - counted, size / 1024);
  // Other buffers may be logged as well, so one line that gives this picture's size is enough.
  EXPECT_THAT(log.Starting("Image buffer"),
              testing::Contains(testing::StartsWith("Image buffer of " + std::to_string(size) + " bytes")));
}

TEST_F(Editing, SharesAnEditedCopyOfBoundedSizeInSRGB) {
  Open(test::MakeScene(3000, 1000));
  Set(KvoExposure, 50);
  // The file's path is the two parts joined: "shared_" and "1.jpg" make shared_1.jpg.
  ASSERT_TRUE(engine(&Editor::SaveRenditionToFile, PathOf("shared_"), "1.jpg"));
  const BytePicture shared = *test::JudgeDecodeJPEG(test::ReadFile(PathOf("shared_1.jpg")));
  // The longer side is held to 2048, and 1000 * 2048 / 3000 is 682.67, which rounds to 683.
  EXPECT_EQ(std::tuple(shared.width, shared.height), std::tuple(2048u, 683u));
  // Tagged sRGB, without a profile.
  EXPECT_EQ(
      test::RunCommand({"exiftool", "-n", "-s3", "-ColorSpace", "-ICC_Profile:all", PathOf("shared_1.jpg")}).output,
      "1\n");
  // The full-size save holds the same edit, so scaled down it shows what the shared copy should
  // look like.
  Saved();
  EXPECT_GT(PSNR(shared, Converted("saved.jpg", {"-resize", "2048x683!"})), 35);
}

TEST_F(Editing, AFailedSaveKeepsTheOldFileAndTheChangesUnsaved) {
  Saved();
  EXPECT_FALSE(engine(&Editor::HasUnsavedChanges));
  const test::Bytes old = test::ReadFile(PathOf("saved.jpg"));
  // Makes a change that is not in the file, so each failure below can be seen to leave it unsaved.
  engine(&Editor::Rotate, kRotateClockwise);
  // The quality goes up to 12, so 13 is turned down.
  EXPECT_FALSE(engine(&Editor::SaveImageToFile, "", PathOf("saved.jpg"), 13, -1));
  EXPECT_FALSE(engine(&Editor::SaveImageToFile, "", PathOf("nowhere/saved.jpg"), 12, -1));

  // A limit on the size of files acts as a full disk does.
  rlimit usual;
  getrlimit(RLIMIT_FSIZE, &usual);
  // Lowers only the soft limit. A process without privileges may not raise its hard limit again,
  // and so could not restore the usual one.
  const rlimit small = {4096, usual.rlim_max};
  // By default this signal ends the process. Ignored, it lets the write fail with an error that
  // the engine can report.
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = engine(&Editor::SaveImageToFile, "", PathOf("saved.jpg"), 12, -1);
  // Goes back before any check, since a limited process might also be unable to write the test's
  // own report.
  setrlimit(RLIMIT_FSIZE, &usual);

  EXPECT_FALSE(saved);
  EXPECT_TRUE(engine(&Editor::HasUnsavedChanges));
  EXPECT_TRUE(test::ReadFile(PathOf("saved.jpg")) == old);
  // Only source.jpg and saved.jpg may be there, so the failed saves left no partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

  // A folder that may not be written to; whoever may write anywhere cannot try it.
  if (geteuid() != 0) {
    namespace fs = std::filesystem;
    const fs::path locked = folder.Path() / "locked";
    create_directory(locked);
    test::WriteFile(locked / "saved.jpg", old);
    // Takes the right to write from the folder, not from the file in it, so nothing can be created
    // beside the old file or renamed over it.
    permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
    EXPECT_FALSE(engine(&Editor::SaveImageToFile, "", (locked / "saved.jpg").string(), 12, -1));
    // Without this right the folder's contents could not be deleted when the test cleans up.
    permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(test::ReadFile(locked / "saved.jpg") == old);
  }
}

TEST_F(Editing, AProcessKilledInMidSaveLeavesTheOldFileWhole) {
  Saved();
  const test::Bytes old = test::ReadFile(PathOf("saved.jpg"));
  // The driver is looked for beside the running test program, which Linux names in /proc/self/exe.
  const std::filesystem::path driver = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "engine_driver";

  // A process that writes beyond its limit on the size of files is killed there.
  std::signal(SIGXFSZ, SIG_DFL);
  // The shell sets the limit and then replaces itself with the driver, which inherits it. The
  // three arguments after the script become $0, $1 and $2, so paths need no quoting of their own.
  const test::CommandResult run =
      test::RunCommand({"sh", "-c", "ulimit -f 16 && exec \"$0\" open \"$1\" rotate save \"$2\" 12", driver,
                        PathOf("source.jpg"), PathOf("saved.jpg")});
  // Death by a signal shows as -1 when the process itself was killed, or as 128 plus the signal's
  // number when a shell reports it.
  EXPECT_TRUE(run.status == -1 || run.status == 128 + SIGXFSZ) << run.status;
  // The output proves when it died: rotate had reported its end, and save had not.
  EXPECT_THAT(run.output, testing::HasSubstr("rotate\t"));
  EXPECT_THAT(run.output, testing::Not(testing::HasSubstr("save\t")));
  EXPECT_TRUE(test::ReadFile(PathOf("saved.jpg")) == old);
}

TEST_F(Editing, ThumbnailsComeOnceForEachStateOfThePicture) {
  constexpr int32_t kCount = 23;
  constexpr int32_t kExposureIndex = 6;
  constexpr int32_t kRadialIndex = 21;
  // Asks for thumbnails of 40 pixels and waits until the expected number of deliveries has come.
  // Thumbnails are kept by index, so a repeated delivery raises the count but not the number of
  // entries.
  const auto thumbnails = [&](int32_t start, int32_t count, int32_t expected) {
    engine(&Editor::RenderPreviews, 40, start, count, ADJUST);
    return engine.Await([&](const Deliveries& received) { return received.thumbnailCount == expected; }).thumbnails;
  };
  Set(KvoExposure, -100);
  engine(&Editor::InitializeAdjustments);
  // Waits for 46 deliveries for 23 thumbnails, two for each, whereas the request at the end waits
  // for just 2 for its two.
  auto all = thumbnails(0, kCount, 2 * kCount);
  // 40 by 40 pixels of four bytes make 6400, and the fourth byte of the first pixel is 255, fully
  // opaque.
  EXPECT_EQ(all[0].pixels.size(), 40u * 40 * 4);
  EXPECT_EQ(all[0].pixels[3], 255);
  // The radial thumbnail leaves the overall brightness about as it is, while the exposure one must
  // be far lighter than a picture whose exposure is at -100.
  EXPECT_NEAR(MeanOf(test::ToPicture(all[kRadialIndex]), 1), MeanOf(Rendered(), 1), 15);
  EXPECT_GT(MeanOf(test::ToPicture(all[kExposureIndex]), 1), MeanOf(Rendered(), 1) + 50);

  // All 23 are asked for, but the change of exposure makes them out of date. Just 3 and 4, asked
  // for afterwards, may arrive.
  engine(&Editor::RenderPreviews, 40, 0, kCount, ADJUST);
  Set(KvoExposure, 0);
  EXPECT_THAT(thumbnails(3, 2, 2), testing::ElementsAre(testing::Key(3), testing::Key(4)));
}

TEST_F(Editing, AThumbnailPushesASliderPastItsEnd) {
  constexpr int32_t kCount = 23;
  constexpr int32_t kUnpushedIndex = 21;
  // Positions in the strip of adjustments, and the end of the slider towards which each thumbnail pushes. The white
  // balance's sliders end where the temperatures and tints that it knows end.
  const std::tuple<int32_t, int32_t, int32_t> atTheirEnds[] = {
      {9, KvoShadows, -100}, {15, KvoSaturation, 100}, {16, KvoFade, 70}};
  // Puts each slider at the end towards which its own thumbnail pushes, where a push held to the
  // slider's range would change nothing.
  for (const auto& [index, id, end] : atTheirEnds) Set(id, end);
  engine(&Editor::InitializeAdjustments);
  engine(&Editor::RenderPreviews, 40, 0, kCount, ADJUST);
  const auto all =
      engine.Await([&](const Deliveries& received) { return received.thumbnailCount == 2 * kCount; }).thumbnails;
  // The thumbnail at index 21 pushes none of these sliders. One that matched it at 45 or more
  // would show no effect of its own.
  for (const auto& [index, id, end] : atTheirEnds) {
    EXPECT_LT(PSNR(test::ToPicture(all.at(index)), test::ToPicture(all.at(kUnpushedIndex))), 45) << id;
  }
}

TEST_F(Editing, AUserLookIsListedAppliedAndDeleted) {
  const BytePicture original = Rendered();
  Set(KvoContrast, 50);
  Set(KvoFade, 30);
  const BytePicture edited = Rendered();
  const std::filesystem::path looks = std::filesystem::path(ApplicationFolders().appData.Str()) / "MyLooks";
  create_directories(looks);
  // The look is made from the edits now set. Its extension is in capitals, so the listing must not
  // depend on case.
  test::WriteFile(looks / "Crisp.XMP", engine(&Editor::GetPresetXmp));
  test::WriteFile(looks / "Broken.xmp", "<not a look");

  engine(&Editor::InitializeLooks);
  // The built-in looks take indices 0 to 100, so the new one is 101 and the count 102. The broken
  // file adds nothing.
  ASSERT_EQ(engine(&Editor::GetItemCount, LOOKS), 102);
  EXPECT_EQ(engine(&Editor::GetItemName, 101, LOOKS), "Crisp");
  EXPECT_EQ(engine(&Editor::GetItemParamId, 101, LOOKS), LOOKSTYPE_CUSTOM);
  engine(&Editor::ApplyLook, 101);
  EXPECT_GT(PSNR(Rendered(), edited), 40) << "the edits that the look was made of must not count twice";

  // Loading again drops the edits, so the look alone has to bring them back.
  engine(&Editor::LoadImageFromPath, PathOf("source.jpg"));
  engine(&Editor::ApplyLook, 101);
  EXPECT_EQ(engine(&Editor::GetCurrentLookIndex), 101);
  EXPECT_GT(PSNR(Rendered(), edited), 40);
  engine(&Editor::SetLookAmount, 29);
  EXPECT_EQ(engine(&Editor::GetLookAmount, 101), 29);
  // Undo brings back the strength that the picture had, whatever was chosen last.
  engine(&Editor::AddUndoEntry);
  engine(&Editor::SetLookAmount, 60);
  engine(&Editor::UndoRedo, true);
  EXPECT_EQ(engine(&Editor::GetLookAmount, 101), 29);
  // Look 23 changes nothing, so choosing it must give the original back to the last pixel.
  engine(&Editor::ApplyLook, 23);
  EXPECT_TRUE(Rendered() == original);

  // Index 100 is built in and must survive, the first 101 deletes the user's look, and the second
  // finds none there. The count therefore falls by one only.
  for (const int32_t index : {100, 101, 101}) engine(&Editor::DeleteCustomLook, index);
  EXPECT_EQ(engine(&Editor::GetItemCount, LOOKS), 101);
  // This folder belongs to the application's data, not to the fixture's temporary folder, so looks
  // left in it could be listed in later tests.
  remove_all(looks);
}

TEST_F(Editing, TheRadialBlurKeepsItsAmountWhenMoved) {
  // Answers whether the amount changed: false without a gradient to set it on, true the first
  // time, and false when it is already 40.
  const auto setAmount = [&] {
    return engine(&Editor::SetLocalCorrectionParam, KvoRadialBlur, 40, false, "", KvoLocalCorrectionCircularGradient);
  };
  EXPECT_FALSE(setAmount());
  engine(&Editor::SetCircularGradient, 0.5, 0.5, 0.2, 0.3, false, 50, "");
  EXPECT_TRUE(setAmount());
  EXPECT_FALSE(setAmount());
  // Moves the gradient that is there instead of starting a new one, so the amount of 40 stays. The
  // values 0.125 and 0.25 are exact in binary, so they can be compared for equality even after
  // passing through a float.
  engine(&Editor::SetCircularGradient, 0.125, 0.5, 0.25, 0.3, true, 60, "KVOBLUR");
  EXPECT_EQ(engine(&Editor::GetLocalCorrectionAmount), 40);
  EXPECT_EQ(engine(&Editor::GetLocalCorrectionCenterX), 0.125);
  EXPECT_EQ(engine(&Editor::GetLocalCorrectionRadiusX), 0.25);
  EXPECT_TRUE(engine(&Editor::GetLocalCorrectionMaskFlag));
}

}  // namespace
