// What a person waits for, through the public interface, with a 24-megapixel JPEG and a DNG of the same scene. Every
// ratio is to the time libjpeg-turbo needs to decode the JPEG.

#include <memory>
#include <stdexcept>
#include <string>

#include "compare.h"
#include "sliders.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/temporary_folder.h"

namespace {

using namespace Velmora::FQManagerUtils;
using driver::Editor;

constexpr int32_t kViewSize = 1500;

// One engine and one set of files for all the benchmarks here. The engine keeps its open picture
// from one benchmark to the next, so each must open its own file before it saves or moves a
// slider.
class Desk {
 public:
  static Desk& Shared() {
    // Made at the first call and not at registration, so that listing the benchmarks does not pay
    // for encoding the pictures.
    static Desk desk;
    return desk;
  }

  void Open(const std::string& name) {
    if (engine(&Editor::LoadImageFromPath, (fFolder / name).string()) != Velmora::kLoadSucceeded)
      throw std::runtime_error("cannot open " + name);
  }
  // Saves whatever picture is open, each time to the same file.
  void Save() { engine(&Editor::SaveImageToFile, "", (fFolder / "saved.jpg").string(), 10, -1); }
  void Compare(benchmark::State& state, auto&& work) {
    // The decoder writes over fPicture, which is free for that once the constructor has made both
    // files from it.
    CompareWithPeer(state, work, [this] { test::JudgeDecodeJPEGInto(fJPEG, fPicture); });
  }

  driver::Client engine;

 private:
  Desk() : fPicture(test::MakeLargePhotograph()), fJPEG(test::JudgeEncodeJPEG(fPicture)) {
    test::WriteFile(fFolder / "picture.jpg", fJPEG);
    test::WriteFile(fFolder / "picture.dng", test::MakeTestDNG(fPicture));
  }

  test::TemporaryFolder fFolder;
  // Must stay declared before fJPEG: members are initialised in the order of declaration, and
  // fJPEG is encoded from this one.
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
  // Opened once outside the time, so only the saving is measured.
  desk.Open(file);
  desk.Compare(state, [&] { desk.Save(); });
}

/// From a move to its final picture. What the first move computes once and keeps is not counted.
void TimeSlider(benchmark::State& state, const std::string& file, const KvoAdjustmentEntry& slider) {
  Desk& desk = Desk::Shared();
  desk.Open(file);
  PrepareSlider(desk.engine, slider);

  // Every move goes to a value not used before, so that none finds its picture already made: 50 in
  // the uncounted move, then 51 to 54 in the four timed ones.
  double value = 50;
  const auto move = [&] {
    MoveSlider(desk.engine, slider, value++);
    desk.engine.View(kViewSize);
  };
  move();
  desk.Compare(state, move);
}

// The initialiser runs before main and registers benchmarks under names such as "jpg/Open", with
// one more for each slider in the catalogue.
[[maybe_unused]] const bool kRegistered = [] {
  const auto add = [](const std::string& name, const auto&... call) {
    benchmark::RegisterBenchmark(name.c_str(), call...)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
  };
  for (const std::string kind : {"jpg", "dng"}) {
    // Must match the names under which the constructor of Desk writes its files.
    const std::string file = "picture." + kind;
    add(kind + "/Open", Open, file);
    add(kind + "/OpenAndShow", OpenAndShow, file);
    add(kind + "/Save", Save, file);
    for (const KvoAdjustmentEntry& slider : kAdjustmentCatalogue)
      add(kind + "/Slider/" + std::string(slider.fName), TimeSlider, file, slider);
  }
  return true;
}();

}  // namespace
