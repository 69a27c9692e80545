// Ten thousand calls on the runtime class, each picked at random with arguments that a careless caller might pass, from
// a fixed seed. The engine must answer every one, and afterwards open, show and save a picture as before; the address
// checker finds what it leaked when the process ends.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_driver/client.h"
#include "support/byte_picture.h"
#include "support/dng_files.h"
#include "support/temporary_folder.h"

namespace {

using namespace Velmora;
using namespace Velmora::FQManagerUtils;
using Editor = IKvoWinEditorLayer;

constexpr int kCalls = 10'000;
// Every draw comes from one generator started with this seed, so a failure at call 5,000 comes
// after the same 4,999 choices when the same build runs again. The engine's own threads still keep
// their own pace, so timing may differ between runs.
constexpr uint32_t kSeed = 20261228;

// One listener serves each editor that the test makes, so its counts run over the whole test and
// not over one editor. The counters are atomic so that a callback may come on an engine thread
// while the test goes on calling or reads them.
class CountingListener final : public IImageViewCallBackInterface {
 public:
  void imageLoadError(int32_t) override {}
  void imageLoaded() override {}
  void setImage(Pixels pixels, int32_t width, int32_t height, Rect, FQLayerType, FQStatusType) override {
    // A picture must hold four bytes for each pixel, so 96 by 64 takes 24,576. The sides are
    // widened before they are multiplied, which keeps a large picture from overflowing 32 bits. A
    // mismatch is only counted here, and the test looks at the count after the last call.
    if (pixels.size() != size_t(width) * size_t(height) * 4) ++malformed;
    ++images;
  }
  void setThumbImage(Pixels pixels, int32_t width, int32_t height, int32_t, KVOPREVIEWTYPE) override {
    if (pixels.size() != size_t(width) * size_t(height) * 4) ++malformed;
    ++thumbnails;
  }

  std::atomic<int> images = 0;
  std::atomic<int> thumbnails = 0;
  std::atomic<int> malformed = 0;
};

class AppCallback final : public IManagedAppCallback {
 public:
  // Runs the handler at once on the calling thread, so there is no queue that could still hold
  // work when the callback object goes away.
  void RunOnUIThread(std::function<void()> handler) override { handler(); }
  // One gibibyte, 1,073,741,824 bytes.
  uint64_t GetAppMemoryUsageLimit() override { return uint64_t{1} << 30; }
};

/// Bytes in memory that sometimes cannot be read.
class RandomStream final : public IRandomAccessStream {
 public:
  RandomStream(test::Bytes bytes, bool failing) : fBytes(std::move(bytes)), fFailing(failing) {}
  uint64_t Size() override { return fBytes.size(); }
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes) override {
    // The offset is checked before it is subtracted, since the unsigned difference would otherwise
    // wrap round. With 100 bytes, a read of 10 at 90 succeeds and one of 20 at 90 is refused
    // whole, so the target is never filled in part. An empty read at 100 is allowed.
    if (fFailing || offset > fBytes.size() || bytes.size() > fBytes.size() - offset) return false;
    std::copy_n(fBytes.begin() + ptrdiff_t(offset), bytes.size(), bytes.begin());
    return true;
  }

 private:
  test::Bytes fBytes;
  bool fFailing;
};

// Goes through the factory, as a client of the library does. Null means that either the factory or
// the instance could not be had, so callers must check it.
std::shared_ptr<Editor> NewEditor() {
  std::shared_ptr<IActivationFactory> factory;
  std::shared_ptr<Editor> editor;
  if (DllGetActivationFactory(kEditorLayerClassName, factory) != Result::kOk ||
      factory->ActivateInstance(editor) != Result::kOk)
    return nullptr;
  return editor;
}

/// The state of the calls, and the arguments that they draw.
struct RandomCaller {
  // The caller keeps a reference to the folder, which must therefore outlive it. The listener
  // already exists when this body runs, because its initializer comes first.
  explicit RandomCaller(const test::TemporaryFolder& folder) : fFolder(folder) {
    const test::BytePicture scene = test::MakeScene(96, 64);
    // The order of these entries matters: GoodFile takes entry 0, SomeBytes reads entries 0 and 1,
    // and SaveReducedCopy uses entry 2. New files belong at the end, where File finds them by the
    // length of the list.
    fFiles.push_back(Write("scene.jpg", test::JudgeEncodeJPEG(scene)));
    fFiles.push_back(Write("raw.dng", test::MakeTestDNG(test::MakeScene(40, 30))));
    test::Bytes cut = test::JudgeEncodeJPEG(scene);
    // Keeps the first half of a good JPEG, so the header is there but the picture data ends early.
    cut.resize(cut.size() / 2);
    fFiles.push_back(Write("cut.jpg", cut));
    fFiles.push_back(Write("words.jpg", test::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
    // This path is added without writing a file, and the next entry is a folder where a file is
    // expected.
    fFiles.push_back(folder / "missing.jpg");
    fFiles.push_back(folder.Path());
    fEditor = NewEditor();
    // The constructor cannot report a failure, so it leaves the editor null and the test asks
    // HasEditor before it makes a call.
    if (fEditor) fEditor->SetImageViewCallback(fListener);
  }

  /// One call; false if the engine did not answer it as the interface says.
  bool CallOne();

  // The view points at a name in the constant table, so it stays valid after the call. It is empty
  // before the first one.
  std::string_view Last() const { return fLast; }
  bool HasEditor() const { return fEditor != nullptr; }
  // Needs an editor to exist. The reference is good only until ReplaceInstance swaps the editor,
  // so take it after the random calls and not before.
  Editor& editor() { return *fEditor; }
  CountingListener& listener() { return *fListener; }
  const std::string& GoodFile() const { return fFiles[0]; }

  std::string Write(const std::string& name, const test::Bytes& bytes) {
    test::WriteFile(fFolder / name, bytes);
    return fFolder / name;
  }

  bool Coin() { return std::bernoulli_distribution()(fRandom); }
  // Both ends are included, so Whole(0, 3) == 0 holds one time in four.
  int32_t Whole(int32_t least, int32_t most) { return std::uniform_int_distribution(least, most)(fRandom); }

  /// Mostly ordinary values of a parameter, with now and then one that no caller should pass.
  double Number(double least, double most) {
    // One draw in ten comes from this list and ignores the range that was asked for. Not-a-number
    // is the value that slips through plain comparisons, since each ordering test on it is false.
    constexpr double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               1e12,
                               -1e12,
                               0};
    if (Whole(0, 9) == 0) return kOdd[Whole(0, int(std::size(kOdd)) - 1)];
    return std::uniform_real_distribution(least, most)(fRandom);
  }
  int32_t Index(int32_t most) {
    // One draw in ten is one of these, which are wrong for a plain list index. The rest run from 0
    // to `most`, both included, so a caller that wants indices past the end of a list passes a
    // larger `most`.
    constexpr int32_t kOdd[] = {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    if (Whole(0, 9) == 0) return kOdd[Whole(0, int(std::size(kOdd)) - 1)];
    return Whole(0, most);
  }
  // A fraction of the picture that also falls outside it: of the ordinary draws, 0.4 of a range of
  // 1.4, or two in seven, lie below 0 or above 1.
  float Place() { return float(Number(-0.2, 1.2)); }
  // Reaches one value past CROP, besides the odd indices, so the engine also gets kinds outside
  // the range up to CROP.
  KVOPREVIEWTYPE Kind() { return KVOPREVIEWTYPE(Index(CROP + 1)); }
  // Half the draws take the good file outright and the other half pick evenly among all six, so
  // the good one comes up 7 times in 12 and each of the others once in 12.
  std::string File() { return Coin() ? GoodFile() : fFiles[size_t(Whole(0, int(fFiles.size()) - 1))]; }
  std::string SavePath() { return fFolder / (Coin() ? "saved.jpg" : "no-such-folder/saved.jpg"); }
  std::string_view BlurId() { return Coin() ? "" : "KVOBLUR"; }
  /// A picture, most often whole, else with a few bytes changed or cut short.
  test::Bytes SomeBytes() {
    // Only the two whole pictures are read, so there is at least one byte to change below.
    test::Bytes bytes = test::ReadFile(fFiles[size_t(Whole(0, 1))]);
    if (Coin()) return bytes;
    // About half the answers are whole, a quarter have one to four bytes overwritten, and a
    // quarter are also cut to a random length, which may be 0. The same byte may be hit twice or
    // be given the value it had.
    for (int i = Whole(1, 4); i > 0; --i) bytes[size_t(Whole(0, int(bytes.size()) - 1))] = uint8_t(Whole(0, 255));
    if (Coin()) bytes.resize(size_t(Whole(0, int(bytes.size()))));
    return bytes;
  }

  const test::TemporaryFolder& fFolder;
  std::vector<std::string> fFiles;
  // The choice of the call and its arguments share this generator, so an added, removed or moved
  // draw changes all that follow it.
  std::mt19937 fRandom{kSeed};
  std::shared_ptr<CountingListener> fListener = std::make_shared<CountingListener>();
  std::shared_ptr<Editor> fEditor;
  std::string_view fLast;
};

template <class Answer>
Result AskFor(Result (Editor::*method)(Answer&) noexcept, Editor& editor) {
  Answer answer{};
  return (editor.*method)(answer);
}

/// Calls a method whose only argument is its answer.
template <auto method>
Result Ask(RandomCaller&, Editor& editor) {
  // With the method as a template argument, each use becomes a plain function of the type that the
  // table holds. The first parameter has no name because there is nothing to draw.
  return AskFor(method, editor);
}

struct NamedCall {
  std::string_view name;
  // A plain function pointer lets the table be a constant, and it means that a lambda in it must
  // capture nothing: all state comes through the two arguments.
  Result (*call)(RandomCaller&, Editor&);
  double weight = 1;
};

constexpr int32_t kCommonSliders[] = {KvoExposure, KvoContrast, KvoHighlights, KvoShadows, KvoVibrance, KvoSharpen};

// The weights add up to 84, so in ten thousand calls an entry of weight 1 comes up about 119 times
// and the good load, of weight 8, about 950 times. An entry added here is picked up without
// further changes, but it shifts the whole sequence of calls.
constexpr NamedCall kRandomCalls[] = {
    {"ReplaceInstance",
     [](RandomCaller& c, Editor&) {
       std::shared_ptr<Editor> editor = NewEditor();
       if (!editor) return Result::kFailed;
       // This may destroy the editor that the second argument refers to, which is why that
       // argument has no name and the next line goes through the caller. The old editor is let go
       // only once a new one exists, possibly with work still under way.
       c.fEditor = std::move(editor);
       return c.fEditor->SetImageViewCallback(c.fListener);
     }},
    {"SetManagedAppCallback",
     [](RandomCaller& c, Editor& e) {
       // The test keeps no pointer to the callback, so it lives only as long as the engine holds
       // on to it.
       return e.SetManagedAppCallback(c.Coin() ? std::make_shared<AppCallback>() : nullptr);
     }},
    {"SetImageViewCallback",
     [](RandomCaller& c, Editor& e) { return e.SetImageViewCallback(c.Whole(0, 3) == 0 ? nullptr : c.fListener); }},
    {"LoadImageFromPath",
     [](RandomCaller& c, Editor& e) {
       // How the load itself went is written here and not looked at; the table passes on only the
       // result of the call.
       int32_t r;
       return e.LoadImageFromPath(c.File(), r);
     }},
    // Most other calls do more with a picture open.
    {"LoadImageFromPath",
     [](RandomCaller& c, Editor& e) {
       int32_t r;
       return e.LoadImageFromPath(c.GoodFile(), r);
     },
     8},
    {"LoadImageFromBuffer",
     [](RandomCaller& c, Editor& e) {
       int32_t r;
       return e.LoadImageFromBuffer(c.SomeBytes(), r);
     }},
    {"LoadImageFromStream",
     [](RandomCaller& c, Editor& e) {
       // One stream in five refuses each read. It lives on this function's stack, so the engine
       // must be done with it when the call returns.
       RandomStream stream(c.SomeBytes(), c.Whole(0, 4) == 0);
       int32_t r;
       return e.LoadImageFromStream(stream, r);
     }},
    {"OpenImageFile",
     [](RandomCaller& c, Editor& e) {
       int32_t r;
       return e.OpenImageFile(c.File(), r);
     }},
    {"ReadRawImage",
     [](RandomCaller& c, Editor& e) {
       RandomStream stream(c.SomeBytes(), c.Whole(0, 4) == 0);
       int32_t r;
       return e.ReadRawImage(stream, r);
     }},
    {"CancelRender", [](RandomCaller&, Editor& e) { return e.CancelRender(); }},
    // Gives the engine's own threads time to go on with what the calls began.
    {"Pause",
     [](RandomCaller& c, Editor&) {
       // At about 476 pauses of 3 milliseconds on average, this adds roughly a second and a half
       // to the test.
       std::this_thread::sleep_for(std::chrono::milliseconds(c.Whole(1, 5)));
       return Result::kOk;
     },
     4},
    {"RenderImage",
     [](RandomCaller& c, Editor& e) {
       const Rect area = {c.Place(), c.Place(), float(c.Number(0, 200)), float(c.Number(0, 200))};
       return e.RenderImage(float(c.Number(0, 1.5)), float(c.Number(0, 2)), area, area, c.Coin());
     }},
    {"RenderToBuffer",
     [](RandomCaller& c, Editor& e) {
       Pixels pixels;
       int32_t width, height;
       return e.RenderToBuffer(pixels, c.Index(300), c.Index(300), width, height);
     }},
    {"HasCameraProfile", Ask<&Editor::HasCameraProfile>},
    {"GetCameraModelName", Ask<&Editor::GetCameraModelName>},
    {"GetBlurValue", Ask<&Editor::GetBlurValue>},
    {"GetLocalCorrection",
     [](RandomCaller& c, Editor& e) {
       double x, y, rx, ry;
       int32_t feather;
       bool exists;
       return e.GetLocalCorrection(x, y, rx, ry, feather, c.BlurId(), exists);
     }},
    {"GetLocalCorrectionAmount", Ask<&Editor::GetLocalCorrectionAmount>},
    {"SetCircularGradient",
     [](RandomCaller& c, Editor& e) {
       bool done;
       return e.SetCircularGradient(c.Place(), c.Place(), c.Number(0, 1), c.Number(0, 1), c.Coin(), c.Index(100),
                                    c.BlurId(), done);
     }},
    {"SetFullBlurActive", [](RandomCaller& c, Editor& e) { return e.SetFullBlurActive(c.Coin()); }},
    {"SetLocalCorrectionActive",
     [](RandomCaller& c, Editor& e) {
       bool changed;
       return e.SetLocalCorrectionActive(c.Coin(), changed);
     }},
    {"SetLocalCorrectionParam",
     [](RandomCaller& c, Editor& e) {
       bool changed;
       const auto kind = c.Coin() ? KvoLocalCorrectionCircularGradient : KvoLocalCorrectionPaint;
       // Half the calls name the radial blur and the others any number, so that the setting is
       // often one known to exist.
       return e.SetLocalCorrectionParam(c.Coin() ? KvoRadialBlur : c.Index(120), c.Number(-100, 100), c.Coin(),
                                        c.BlurId(), kind, changed);
     }},
    {"GetImageSize", Ask<&Editor::GetImageSize>},
    {"GetAdjustment",
     [](RandomCaller& c, Editor& e) {
       const int32_t id = c.Index(120);
       double value;
       int32_t least, most, usual;
       // The results of these three are dropped, as in the other entries that ask several things
       // in a row: they only have to return. The shared id makes all four ask about the same
       // setting.
       e.GetAdjustmentMin(id, least);
       e.GetAdjustmentMax(id, most);
       e.GetAdjustmentDefault(id, usual);
       return e.GetAdjustmentValue(id, value);
     }},
    {"SetAdjustmentValue",
     [](RandomCaller& c, Editor& e) {
       bool changed;
       return e.SetAdjustmentValue(c.Index(120), c.Number(-150, 150), c.Coin(), changed);
     }},
    {"SetAdjustmentValue",
     [](RandomCaller& c, Editor& e) {
       bool changed;
       // The bound 5 is the last index of kCommonSliders and must change with it. This entry stays
       // with settings in common use, while the one above tries any number and a wider range of
       // values.
       return e.SetAdjustmentValue(kCommonSliders[size_t(c.Whole(0, 5))], c.Number(-100, 100), false, changed);
     }},
    {"SetLookAmount",
     [](RandomCaller& c, Editor& e) {
       bool done;
       return e.SetLookAmount(c.Index(120), done);
     }},
    {"GetLookAmount",
     [](RandomCaller& c, Editor& e) {
       int32_t percent;
       return e.GetLookAmount(c.Index(110), percent);
     }},
    {"GetOriginalImageSize", Ask<&Editor::GetOriginalImageSize>},
    {"AutoFix", [](RandomCaller& c, Editor& e) { return e.AutoFix(c.Coin()); }},
    {"AutoRedEye", Ask<&Editor::AutoRedEye>},
    {"FixRedEyeAt",
     [](RandomCaller& c, Editor& e) {
       bool found;
       return e.FixRedEyeAt(c.Place(), c.Place(), c.Coin(), found);
     }},
    {"FixRedEyesInRegions",
     [](RandomCaller& c, Editor& e) {
       // The lengths are drawn apart, so six times in seven the two lists do not match, and either
       // may be empty.
       std::vector<double> xs(size_t(c.Whole(0, 6))), ys(size_t(c.Whole(0, 6)));
       for (double& x : xs) x = c.Place();
       for (double& y : ys) y = c.Place();
       bool found;
       return e.FixRedEyesInRegions(xs, ys, found);
     }},
    {"SearchRedEyes", Ask<&Editor::SearchRedEyes>},
    {"GetRedEyeSpots", Ask<&Editor::GetRedEyeSpots>},
    {"SetRedEyeParams",
     [](RandomCaller& c, Editor& e) {
       int32_t spots;
       return e.SetRedEyeParams(c.Number(0, 100), c.Number(0, 100), spots);
     }},
    {"FixBlemishAt",
     [](RandomCaller& c, Editor& e) {
       bool done;
       return e.FixBlemishAt(c.Place(), c.Place(), c.Number(0, 0.2), float(c.Number(0, 2)), done);
     }},
    {"SaveImageToFile",
     [](RandomCaller& c, Editor& e) {
       bool saved;
       return e.SaveImageToFile("", c.SavePath(), c.Index(13), c.Coin() ? -1 : c.Index(200), saved);
     }},
    {"SaveImageAs",
     [](RandomCaller& c, Editor& e) {
       bool saved;
       return e.SaveImageAs(c.SavePath(), "", saved);
     }},
    {"SaveRenditionToFile",
     [](RandomCaller& c, Editor& e) {
       bool saved;
       return e.SaveRenditionToFile(c.fFolder.Path().string() + "/", c.Coin() ? "rendition.jpg" : "", saved);
     }},
    {"SaveReducedCopy",
     [](RandomCaller& c, Editor& e) {
       const std::string copy = c.fFolder / "copy.jpg";
       // The call gets a fresh copy, so the files that other calls open are not the ones handed to
       // it. Without the overwrite option, copy_file would throw the second time, when copy.jpg is
       // already there.
       std::filesystem::copy_file(c.File() == c.GoodFile() ? c.GoodFile() : c.fFiles[2], copy,
                                  std::filesystem::copy_options::overwrite_existing);
       bool saved;
       return e.SaveReducedCopy(copy, c.Number(0, 100), saved);
     }},
    {"SnapshotSettings", [](RandomCaller& c, Editor& e) { return e.SnapshotSettings(c.Coin()); }},
    {"GetCurrentLookIndex", Ask<&Editor::GetCurrentLookIndex>},
    {"ApplyLook",
     [](RandomCaller& c, Editor& e) {
       bool done;
       return e.ApplyLook(c.Index(105), done);
     }},
    {"ListFacts",
     [](RandomCaller& c, Editor& e) {
       // Kind and index are drawn once, so that the questions below are about the same list and
       // entry.
       const KVOPREVIEWTYPE kind = c.Kind();
       const int32_t index = c.Index(110);
       int32_t count, groups, id, group;
       std::string name;
       e.GetItemCount(kind, count);
       e.GetGroupCount(kind, groups);
       e.GetItemName(index, kind, name);
       e.GetItemParamId(index, kind, id);
       return e.GetItemGroup(index, group);
     }},
    {"CancelPreviews", [](RandomCaller& c, Editor& e) { return e.CancelPreviews(c.Kind()); }},
    {"ReleasePreviews", [](RandomCaller& c, Editor& e) { return e.ReleasePreviews(c.Kind()); }},
    {"DeleteCustomLook", [](RandomCaller& c, Editor& e) { return e.DeleteCustomLook(c.Index(105)); }},
    {"HasUnsavedChanges", Ask<&Editor::HasUnsavedChanges>},
    {"GetCaptureDate", Ask<&Editor::GetCaptureDate>},
    {"AddUndoEntry", Ask<&Editor::AddUndoEntry>},
    {"RemoveLastUndoEntry", Ask<&Editor::RemoveLastUndoEntry>},
    {"UndoRedo",
     [](RandomCaller& c, Editor& e) {
       bool done, possible;
       e.CanUndo(possible);
       e.CanRedo(possible);
       return e.UndoRedo(c.Coin(), done);
     }},
    {"SetSelectedConstraintIndex",
     [](RandomCaller& c, Editor& e) {
       int32_t index;
       e.GetSelectedConstraintIndex(index);
       return e.SetSelectedConstraintIndex(c.Index(12));
     }},
    {"SetCropValues",
     [](RandomCaller& c, Editor& e) {
       // The four places are drawn independently, so the edges may cross or lie outside the
       // picture.
       return e.SetCropValues(c.Place(), c.Place(), c.Place(), c.Place(), c.Number(-50, 50));
     }},
    {"GetCropValues",
     [](RandomCaller&, Editor& e) {
       double top, left, bottom, right, angle;
       int32_t width, height;
       e.GetImageSizeInt(width, height);
       e.GetOriginalImageSizeInt(width, height);
       return e.GetCropValues(top, left, bottom, right, angle);
     }},
    {"Orientations",
     [](RandomCaller&, Editor& e) {
       int32_t orientation;
       e.GetImageOrientation(orientation);
       e.GetOrientation(orientation);
       e.GetExifOrientation(orientation);
       return e.GetTotalOrientation(orientation);
     }},
    {"SetOrientation",
     [](RandomCaller& c, Editor& e) {
       bool done;
       return e.SetOrientation(c.Index(8), done);
     }},
    {"Flip", [](RandomCaller& c, Editor& e) { return e.Flip(c.Index(3)); }},
    {"Rotate", [](RandomCaller& c, Editor& e) { return e.Rotate(c.Index(3)); }},
    {"InitializeAdjustments", [](RandomCaller&, Editor& e) { return e.InitializeAdjustments(); }},
    {"InitializeLooks", [](RandomCaller&, Editor& e) { return e.InitializeLooks(); }},
    {"InitializeBorders", [](RandomCaller&, Editor& e) { return e.InitializeBorders(); }},
    {"RenderPreviews",
     [](RandomCaller& c, Editor& e) { return e.RenderPreviews(c.Index(64), c.Index(110), c.Index(110), c.Kind()); }},
    // What the application does to show a list.
    {"ShowList",
     [](RandomCaller& c, Editor& e) {
       constexpr int32_t kSide = 24;
       constexpr int32_t kAll = 200;
       // Stays within the real lists, without odd values. The list is set up first and its
       // previews are asked for after that; a kind that is neither LOOKS nor ADJUST counts as
       // borders.
       const KVOPREVIEWTYPE kind = KVOPREVIEWTYPE(c.Whole(LOOKS, BORDER));
       (e.*(kind == LOOKS    ? &Editor::InitializeLooks
            : kind == ADJUST ? &Editor::InitializeAdjustments
                             : &Editor::InitializeBorders))();
       return e.RenderPreviews(kSide, 0, kAll, kind);
     },
     3},
    {"GetPresetXmp", Ask<&Editor::GetPresetXmp>},
    {"ApplyBorder",
     [](RandomCaller& c, Editor& e) {
       bool changed;
       int32_t index;
       e.GetCurrentBorderIndex(index);
       return e.ApplyBorder(c.Index(33), changed);
     }},
    {"GetBorderName",
     [](RandomCaller& c, Editor& e) {
       std::string name;
       return e.GetBorderName(c.Index(33), name);
     }},
    {"Sniffer",
     [](RandomCaller&, Editor& e) {
       std::string text;
       e.GetSnifferInfo(text);
       return e.GetSnifferString(text);
     }},
    {"ClearForLoad", [](RandomCaller&, Editor& e) { return e.ClearForLoad(); }},
    {"GetMimeType", Ask<&Editor::GetMimeType>},
    {"GetOperationsSummary", Ask<&Editor::GetOperationsSummary>},
};

bool RandomCaller::CallOne() {
  // Built once, at the first call. The weights are gathered in table order, so the number drawn is
  // also the index of the entry.
  static std::discrete_distribution<size_t> pick = [] {
    std::vector<double> weights;
    for (const NamedCall& each : kRandomCalls) weights.push_back(each.weight);
    return std::discrete_distribution<size_t>(weights.begin(), weights.end());
  }();
  const auto& [name, call, weight] = kRandomCalls[pick(fRandom)];
  // Set before the call, so that the name is already right if the engine does not come back from
  // it.
  fLast = name;
  // The editor is looked up afresh each time, because the call before may have replaced it.
  const Result result = call(*this, *fEditor);
  // An error code is a proper answer to a bad argument; only a value outside the range of the
  // interface's codes fails.
  return result >= Result::kOk && result <= Result::kClassNotAvailable;
}

TEST(RandomCalls, TenThousandLeaveTheEngineWhole) {
  // Declared before the caller, so it is destroyed after it and the caller's reference to the
  // folder stays good.
  const test::TemporaryHome home;
  RandomCaller caller(home);
  ASSERT_TRUE(caller.HasEditor());
  // Stops at the first bad answer and names the call and its number.
  for (int i = 0; i < kCalls; ++i) ASSERT_TRUE(caller.CallOne()) << "call " << i << ", " << caller.Last();
  EXPECT_EQ(caller.listener().malformed, 0);
  EXPECT_GT(caller.listener().images, 0) << "the calls must reach the renders";
  // Without these two checks the test could pass on an engine that turned each call away.
  EXPECT_GT(caller.listener().thumbnails, 0);

  // The engine still does what it did before.
  Editor& editor = caller.editor();
  // Starts as a failure, so that a load which leaves its answer unwritten cannot pass.
  int32_t loaded = kLoadFailed;
  ASSERT_EQ(editor.LoadImageFromPath(caller.GoodFile(), loaded), Result::kOk);
  ASSERT_EQ(loaded, kLoadSucceeded);
  Pixels pixels;
  int32_t width = 0, height = 0;
  ASSERT_EQ(editor.RenderToBuffer(pixels, 0, 0, width, height), Result::kOk);
  // The size of the good file as it was written. A rotation or crop left over from the random
  // calls would show here, for instance as 64 by 96.
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  bool saved = false;
  ASSERT_EQ(editor.SaveImageToFile("", (home / "last.jpg").string(), 10, -1, saved), Result::kOk);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(test::JudgeDecodeJPEG(test::ReadFile(home / "last.jpg")));
}

}  // namespace
