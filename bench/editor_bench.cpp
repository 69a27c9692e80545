// What a person waits for, through the public interface, with a 24-megapixel JPEG and a DNG of the same scene. Every
// ratio is to the time libjpeg-turbo needs to decode the JPEG.

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "api/core/catalogue.h"
#include "compare.h"
#include "engine_driver/client.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/temporary_folder.h"

namespace {

using namespace Velmora::FQManagerUtils;
using driver::Editor;

constexpr int32_t kViewSize = 1500;

test::Bytes MakeDNG(const test::BytePicture& picture) {
  std::array<double, 256> linear;
  for (size_t level = 0; level < linear.size(); ++level) linear[level] = 0.7 * std::pow(double(level) / 255, 2.2);
  return test::MakeTestDNG(
      {int32_t(picture.height), int32_t(picture.width)},
      [&](int32_t row, int32_t col, uint32_t plane) { return linear[picture.At(col, row, plane)]; });
}

class Desk {
 public:
  static Desk& Shared() {
    static Desk desk;
    return desk;
  }

  void Open(const std::string& name) {
    if (engine(&Editor::LoadImageFromPath, (fFolder / name).string()) != Velmora::kLoadSucceeded)
      throw std::runtime_error("cannot open " + name);
  }
  void Save() { engine(&Editor::SaveImageToFile, "", (fFolder / "saved.jpg").string(), 10, -1); }
  void Compare(benchmark::State& state, auto&& work) {
    CompareWithPeer(state, work, [this] { test::JudgeDecodeJPEGInto(fJPEG, fPicture); });
  }

  driver::Client engine;

 private:
  Desk() : fPicture(test::MakeLargePhotograph()), fJPEG(test::JudgeEncodeJPEG(fPicture)) {
    test::WriteFile(fFolder / "picture.jpg", fJPEG);
    test::WriteFile(fFolder / "picture.dng", MakeDNG(fPicture));
  }

  test::TemporaryFolder fFolder;
  test::BytePicture fPicture;
  test::Bytes fJPEG;
};

void Open(benchmark::State& state, const std::string& file) {
  Desk& desk = Desk::Shared();
  desk.Compare(state, [&] { desk.Open(file); });
}

void OpenAndShow(benchmark::State& state, const std::string& file) {
  Desk& desk = Desk::Shared();
  desk.Compare(state, [&] {
    desk.Open(file);
    desk.engine.View(kViewSize);
  });
}

void Save(benchmark::State& state, const std::string& file) {
  Desk& desk = Desk::Shared();
  desk.Open(file);
  desk.Compare(state, [&] { desk.Save(); });
}

void Move(driver::Client& engine, const KvoAdjustmentEntry& slider, double value) {
  if (slider.fId != KvoRadialBlur) return void(engine(&Editor::SetAdjustmentValue, slider.fId, value, false));
  engine(&Editor::SetCircularGradient, 0.5, 0.5, 0.3, 0.3, false, 50, "");
  engine(&Editor::SetLocalCorrectionParam, KvoRadialBlur, value, false, "", KvoLocalCorrectionCircularGradient);
}

/// From a move to its final picture. What the first move computes once and keeps is not counted.
void MoveSlider(benchmark::State& state, const std::string& file, const KvoAdjustmentEntry& slider) {
  Desk& desk = Desk::Shared();
  desk.Open(file);
  if (slider.fGroup == SPLITTONE)
    for (const auto id : {KvoSplitToneShadowSaturation, KvoSplitToneHighlightSaturation})
      desk.engine(&Editor::SetAdjustmentValue, id, 40, false);

  double value = 50;
  const auto move = [&] {
    Move(desk.engine, slider, value++);
    desk.engine.View(kViewSize);
  };
  move();
  desk.Compare(state, move);
}

[[maybe_unused]] const bool kRegistered = [] {
  const auto add = [](const std::string& name, auto... call) {
    benchmark::RegisterBenchmark(name.c_str(), call...)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
  };
  for (const std::string kind : {"jpg", "dng"}) {
    const std::string file = "picture." + kind;
    add(kind + "/Open", Open, file);
    add(kind + "/OpenAndShow", OpenAndShow, file);
    add(kind + "/Save", Save, file);
    for (const KvoAdjustmentEntry& slider : kAdjustmentCatalogue)
      add(kind + "/Slider/" + std::string(slider.fName), MoveSlider, file, slider);
  }
  return true;
}();

}  // namespace
