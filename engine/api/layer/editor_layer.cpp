// The runtime class. Each method is a line or two over the session; `Call` is its calling convention.

#include "velmora/editor_layer.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/client/sniffer.h"
#include "api/core/catalogue.h"
#include "api/core/files.h"
#include "api/core/radial_corrections.h"
#include "api/layer/session.h"
#include "foundation/core/scalar.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/task_queues.h"
#include "ingest/read_negative.h"
#include "metadata/records/exif.h"
#include "negative/engine_negative.h"
#include "negative/profiles/camera_profile.h"

namespace Velmora {
namespace {

using namespace FQManagerUtils;
using Text = std::string_view;

constexpr Text kIdentity = "Kiravo";
constexpr int32_t kNoSuchItem = -1;
// Twice the look's normal strength, since 100 percent is an amount of 1.0.
constexpr int32_t kGreatestLookPercent = 200;

/// The options that the environment gives over the options files.
std::vector<std::string> OptionDefines() {
  // Splits the variable at white space: "a=1 b=2" gives two defines, and a value cannot itself
  // contain a space. An unset variable gives an empty list. Moving from the word is fine because
  // the next extraction clears it before filling it.
  std::vector<std::string> defines;
  const char* given = std::getenv(kEngineOptionsVariable);
  std::istringstream words(given ? given : "");
  for (std::string word; words >> word;) defines.push_back(std::move(word));
  return defines;
}

// Turns exceptions into result codes. The methods are noexcept, so an exception that got past this
// would end the process. The error code is asked for inside the handler, while the exception is
// still current; running out of memory has a result of its own, and every other error becomes
// kFailed.
Result ResultOf(auto&& work) noexcept {
  try {
    work();
    return Result::kOk;
  } catch (...) {
    return CurrentErrorCode() == kErrorMemoryFull ? Result::kOutOfMemory : Result::kFailed;
  }
}

// The engine's points hold the vertical part first, while Size takes the width first.
Size SizeOf(dng_point size) { return {float(size.h), float(size.v)}; }

Text MimeTypeOf(SourceKind kind) {
  switch (kind) {
    case SourceKind::kDNG: return "image/DNG";
    case SourceKind::kJPEG: return "image/jpeg";
    case SourceKind::kPNG: return "image/png";
    default: return "UnKnown";
  }
}

// Both readers hold on to the caller's argument, the characters through a view and the stream by
// reference, without copying it. A reader must therefore not outlive the call that made it; work
// that runs later needs its own copy, as in LoadImageFromBuffer.
KvoEditorCore::Reader From(Text path) {
  return [path](zv_host& host) { return ReadNegativeFromPath(host, path); };
}
KvoEditorCore::Reader From(IRandomAccessStream& stream) {
  return [&stream](zv_host& host) { return ReadNegativeFromStream(host, stream); };
}

// All instances work on the one shared session, so a picture opened through one is seen by the
// others. A method picks its route by what it needs: Call for the session alone, Edit for the open
// picture, Ask for its negative, and plain ResultOf where the session's mutex is not wanted. Edit
// also serves methods that only read the picture.
class KvoWinEditorLayer final : public IKvoWinEditorLayer {
  /// Clears the results, and runs `work` in its turn. What it returns goes to the results, several as a tuple.
  template <class... Results>
  Result Call(auto&& work, Results&... results) noexcept {
    ((results = Results()), ...);
    // The results were cleared before this point, so after an exception they hold defaults, not
    // the caller's old values. The mutex is not recursive: work passed to Call must not call
    // another method that locks, or the thread would wait for itself.
    return ResultOf([&] {
      const std::lock_guard lock(fSession.fMutex);
      if constexpr (sizeof...(Results) == 0) {
        work();
      } else if constexpr (sizeof...(Results) == 1) {
        ((results = work()), ...);
      } else {
        // Matched by position: the tuple that the work returns must list its values in the order
        // in which the results were passed.
        std::tie(results...) = work();
      }
    });
  }

  /// The same for work on something that may not be there; the results then stay clear.
  Result CallOn(auto find, auto&& work, auto&... results) noexcept {
    // With nothing open the answer is still kOk and the results are default values, so a caller
    // cannot tell from the Result alone that the work was skipped.
    return Call(
        [&] {
          // Looked up under the mutex, so no other locked call can replace the subject between the
          // lookup and its use.
          auto* subject = std::invoke(find, fCore);
          return subject ? work(*subject) : decltype(work(*subject))();
        },
        results...);
  }

  Result Edit(auto&& work, auto&... results) noexcept { return CallOn(&KvoEditorCore::Picture, work, results...); }
  Result Ask(auto&& work, auto&... results) noexcept { return CallOn(&KvoEditorCore::Negative, work, results...); }

  // Reads the correction found without an id. The leading colons reach the free function, which
  // the method of the same name would otherwise hide. Each pick returns its field by value, so
  // nothing refers to the correction after this expression.
  Result AskRadial(auto&& pick, auto& result) noexcept {
    return Edit([&](KvoPicture& p) { return pick(::GetLocalCorrection(p.Params().LocalCorrections())); }, result);
  }

  /// For edits whose only result is that they were made.
  Result Make(auto&& work, bool& succeeded) noexcept {
    // The flag turns true only after the work has returned; without a picture, or after an
    // exception, it stays false.
    return Edit(
        [&](KvoPicture& p) {
          work(p);
          return true;
        },
        succeeded);
  }

  // Direction 0 or 1 selects a turn, which is added to the present orientation. Any other value
  // goes back to the default orientation: -1 becomes 4294967295 as unsigned and so fails the same
  // test as 2 does.
  Result Turn(int32_t direction, std::array<dng_orientation, 2> turns) noexcept {
    return Edit([&](KvoPicture& p) {
      p.fState.fOrientation =
          uint32_t(direction) < turns.size() ? p.fState.fOrientation + turns[direction] : dng_orientation();
    });
  }

  // Atomic because instances come and go without holding the session's mutex.
  static inline std::atomic<int32_t> gInstanceCount = 0;
  // Must be declared before the core's reference, which is initialized through it.
  KvoEditorSession& fSession = KvoEditorSession::Instance();
  KvoEditorCore& fCore = fSession.fCore;

 public:
  KvoWinEditorLayer() {
    // Comes before the count. If it throws, the object was never made and its destructor will not
    // run, so counting first would leave one instance too many.
    fq_Initialize(kIdentity, OptionDefines());
    ++gInstanceCount;
  }

  /// The picture stays for the next instance; but the process may now end, so no worker is left running.
  ~KvoWinEditorLayer() override {
    // Only the last instance stops the work; earlier ones would be stopping it for those that
    // remain.
    if (--gInstanceCount > 0) return;
    CancelRender();
    for (const KVOPREVIEWTYPE type : {LOOKS, ADJUST, BORDER}) CancelPreviews(type);
    // Waits without the mutex. A load started from a buffer needs that mutex to finish, so holding
    // it here could block both sides for ever.
    fCore.Outlet().WaitUntilIdle();
  }

  // Listeners.

  Result SetManagedAppCallback(std::shared_ptr<IManagedAppCallback> listener) noexcept override {
    // Also takes away the image view's listener, so SetImageViewCallback has to be called after
    // this method, not before it.
    fCore.Outlet().SetListener(nullptr);
    // The swap puts the old callback into the parameter, which is destroyed after Call has
    // unlocked. The callback's destructor therefore does not run under the session's mutex.
    return Call([&] { fSession.fAppCallback.swap(listener); });
  }
  Result SetImageViewCallback(std::shared_ptr<IImageViewCallBackInterface> listener) noexcept override {
    // Does not take the session's mutex, so it need not wait for a call that holds it.
    return ResultOf([&] { fCore.Outlet().SetListener(std::move(listener)); });
  }

  // Opening and rendering.

  Result LoadImageFromBuffer(std::span<const uint8_t> bytes, int32_t& loadResult) noexcept override {
    // Only starts the load: kLoadSucceeded means that the task was handed over, not that the bytes
    // could be read. The history is cleared at once so that no old step is offered in the
    // meantime, and again by the session's Load, for entries added before the task gets its turn.
    const auto start = [&] {
      fSession.ClearHistory();
      // The task may outlast both this call and this instance. It therefore copies the bytes and
      // captures the session, which is never destroyed, instead of the instance.
      auto load = [&session = fSession, copy = std::vector(bytes.begin(), bytes.end())] {
        dng_stream stream(copy);
        // The task runs outside Call and has to lock for itself.
        const std::lock_guard lock(session.fMutex);
        session.Load([&](zv_host& host) { return ReadNegative(host, stream); }, /*isSaved=*/true,
                     /*clearsFirst=*/true);
      };
      fCore.Outlet().Start(plinth::ParHigh(), std::move(load), "LoadFromBufferTask", "kiravo_load");
      return kLoadSucceeded;
    };
    return Call(start, loadResult);
  }
  Result CancelRender() noexcept override {
    // Leaves the mutex alone, so that a cancel gets through while another method, such as
    // RenderImage, is holding it.
    return ResultOf([&] { fCore.CancelRender(); });
  }
  Result LoadImageFromStream(IRandomAccessStream& stream, int32_t& loadResult) noexcept override {
    // With isSaved false the session does not mark the loaded state as saved, as it does for loads
    // from a path or a buffer. The constraint index is kept too.
    return Call([&] { return fSession.Load(From(stream), /*isSaved=*/false); }, loadResult);
  }
  Result LoadImageFromPath(Text path, int32_t& loadResult) noexcept override {
    const auto load = [&] {
      // The session's Load leaves this index as it is, while its Open resets it. It is reset
      // before reading, so it is zero even if the load fails.
      fSession.fConstraintIndex = 0;
      return fSession.Load(From(path), /*isSaved=*/true);
    };
    return Call(load, loadResult);
  }
  Result RenderImage(float scale, float, Rect, Rect, bool renderOnlyCropArea) noexcept override {
    // The second parameter and both rectangles are ignored; only the scale and the crop choice
    // reach the core.
    return Edit([&](KvoPicture&) { fCore.RenderImage(scale, renderOnlyCropArea); });
  }
  Result OpenImageFile(Text path, int32_t& loadResult) noexcept override {
    return Call([&] { return fSession.Open(From(path)); }, loadResult);
  }
  Result ReadRawImage(IRandomAccessStream& stream, int32_t& loadResult) noexcept override {
    return Call([&] { return fSession.Open(From(stream)); }, loadResult);
  }
  Result HasCameraProfile(bool& hasProfile) noexcept override {
    // Having no profile at all counts as true, and testing that first keeps ProfileByIndex(0) from
    // being asked of an empty list. With profiles present, the first must not be the embedded one.
    // Negatives that are neither raw nor HEIF give false.
    const auto has = [](const zv_negative& n) {
      return n.IsRawOrHEIF() && (n.ProfileCount() == 0 || n.ProfileByIndex(0).Name() != kEmbeddedProfileName);
    };
    return Ask(has, hasProfile);
  }
  Result GetCameraModelName(std::string& name) noexcept override {
    return Call([&] { return fCore.ModelName(); }, name);
  }

  // Blurs.

  Result GetBlurValue(double& percent) noexcept override { return GetAdjustmentValue(KvoBlur, percent); }
  Result GetLocalCorrectionAmount(double& percent) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fBlurPercent; }, percent);
  }
  Result GetLocalCorrectionMaskFlag(bool& flipped) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fFlipped; }, flipped);
  }
  Result GetLocalCorrectionMaskValue(double& feather) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fFeather; }, feather);
  }
  Result GetLocalCorrectionRadiusY(double& radius) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fRadius.v; }, radius);
  }
  Result GetLocalCorrectionRadiusX(double& radius) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fRadius.h; }, radius);
  }
  Result GetLocalCorrectionCenterX(double& x) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fCenter.h; }, x);
  }
  Result GetLocalCorrectionCenterY(double& y) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fShape.fCenter.v; }, y);
  }
  Result GetLocalCorrection(double& centerX, double& centerY, double& radiusX, double& radiusY, int32_t& feather,
                            Text id, bool& exists) noexcept override {
    // Existence is returned beside the values, so a caller can tell a missing correction from one
    // whose values happen to be zero. Without a picture it is false as well.
    const auto get = [&](KvoPicture& p) {
      const KvoRadialCorrection radial = ::GetLocalCorrection(p.Params().LocalCorrections(), id);
      const KvoRadialShape& shape = radial.fShape;
      return std::tuple(shape.fCenter.h, shape.fCenter.v, shape.fRadius.h, shape.fRadius.v, shape.fFeather,
                        radial.fExists);
    };
    return Edit(get, centerX, centerY, radiusX, radiusY, feather, exists);
  }
  Result SetCircularGradient(double centerX, double centerY, double radiusX, double radiusY, bool flipped,
                             int32_t feather, Text id, bool& succeeded) noexcept override {
    // Points take the vertical part first, so each pair is turned round: a centre with x 0.25 and
    // y 0.5 is stored as {0.5, 0.25}. The getters undo this by reading h for x and v for y.
    const KvoRadialShape shape = {{centerY, centerX}, {radiusY, radiusX}, flipped, feather};
    return Make([&](KvoPicture& p) { ::SetCircularGradient(p.Params().LocalCorrections(), shape, id); }, succeeded);
  }
  Result IsFullBlurActive(bool& active) noexcept override {
    return Edit([](KvoPicture& p) { return p.Params().fAdjust.fFullBlur.fActive; }, active);
  }
  Result IsLocalCorrectionActive(bool& active) noexcept override {
    return AskRadial([](const auto& radial) { return radial.fActive; }, active);
  }
  Result SetFullBlurActive(bool on) noexcept override {
    return Edit([&](KvoPicture& p) { p.Params().fAdjust.fFullBlur.fActive = on; });
  }
  Result SetLocalCorrectionActive(bool on, bool& changed) noexcept override {
    return Edit([&](KvoPicture& p) { return ::SetLocalCorrectionActive(p.Params().LocalCorrections(), on); }, changed);
  }
  Result SetLocalCorrectionParam(int32_t parameter, double percent, bool reportAlways, Text id,
                                 KvoLocalCorrectionType kind, bool& changed) noexcept override {
    const auto set = [&](KvoPicture& p) {
      // KvoNone sets nothing and gives false, even with reportAlways. For the rest the setter has
      // to stand before reportAlways: the other way round, a true flag would skip the edit.
      return parameter != KvoNone &&
             (::SetLocalCorrectionParam(p.Params().LocalCorrections(), parameter, percent, id, kind) || reportAlways);
    };
    return Edit(set, changed);
  }

  // Adjustments.

  Result GetImageSize(Size& size) noexcept override {
    return Edit([](KvoPicture& p) { return SizeOf(p.GetImageSize()); }, size);
  }
  Result GetAdjustmentValue(int32_t id, double& value) noexcept override {
    return Edit([&](KvoPicture& p) { return p.GetParamValue(id); }, value);
  }
  Result GetAdjustmentMin(int32_t id, int32_t& value) noexcept override {
    // The range depends on the id alone, so neither the mutex nor an open picture is needed. The
    // value is written only on success. The same holds for the maximum and the default.
    return ResultOf([&] { value = SliderRange(id).fMinimum; });
  }
  Result GetAdjustmentMax(int32_t id, int32_t& value) noexcept override {
    return ResultOf([&] { value = SliderRange(id).fMaximum; });
  }
  Result GetAdjustmentDefault(int32_t id, int32_t& value) noexcept override {
    return ResultOf([&] { value = SliderRange(id).fDefault; });
  }
  Result SetAdjustmentValue(int32_t id, double value, bool reportAlways, bool& changed) noexcept override {
    // The setter comes first so that it runs whatever the flag says; the flag only changes what is
    // reported.
    return Edit([&](KvoPicture& p) { return p.SetParamValue(id, value) || reportAlways; }, changed);
  }
  Result SetLookAmount(int32_t percent, bool& succeeded) noexcept override {
    // The percentage is remembered in the list entry even while no look is applied, and an applied
    // look is also updated in the picture. The entry holds percent and the picture a fraction: 150
    // becomes 1.5, and 250 is clamped to 200 and becomes 2.0.
    const auto set = [&](KvoPicture& p) {
      KvoLookList::Entry& look = *fCore.Looks().Find(fCore.Looks().GetCurrentLookIndex(p.Params(), p.Negative()));
      look.fPercent = Clamp(percent, 0, kGreatestLookPercent);
      if (p.Params().fLook.IsApplied()) p.Params().SetLookAmount(look.fPercent / 100.0);
    };
    return Make(set, succeeded);
  }
  Result GetLookAmount(int32_t index, int32_t& percent) noexcept override {
    const auto get = [&](KvoPicture& p) {
      // Undo can bring back another strength than the one last chosen.
      const bool isApplied = index > 0 && index == fCore.Looks().GetCurrentLookIndex(p.Params(), p.Negative());
      // Rounded, not truncated: in double arithmetic 0.29 * 100 falls just short of 29 and would
      // otherwise be shown as 28.
      if (isApplied) return RoundTo<int32_t>(p.Params().fLook.fAmount * 100);
      // A negative index is looked up as entry 0 but answers 100, whatever that entry holds. An
      // index that finds no entry answers 0. Entry 0 itself gives its stored percentage, since it
      // is never treated as the applied look above.
      const KvoLookList::Entry* look = fCore.Looks().Find(std::max(index, 0));
      return !look ? 0 : index < 0 ? 100 : look->fPercent;
    };
    return Edit(get, percent);
  }
  Result GetOriginalImageSize(Size& size) noexcept override {
    return Ask([](const zv_negative& n) { return SizeOf(n.OriginalFinalSize()); }, size);
  }
  Result IsAutoFixOn(bool& on) noexcept override {
    return Edit([](KvoPicture& p) { return p.IsAutoFixOn(); }, on);
  }
  Result AutoFix(bool on) noexcept override {
    return Edit([&](KvoPicture& p) { p.AutoFix(on); });
  }

  // Retouching.

  Result AutoRedEye(bool& found) noexcept override {
    return Edit([](KvoPicture& p) { return p.AutoRedEye(); }, found);
  }
  Result FixRedEyeAt(float x, float y, bool pet, bool& found) noexcept override {
    return Edit([&](KvoPicture& p) { return p.FixRedEyeAt({y, x}, pet); }, found);
  }
  Result FixRedEyesInRegions(std::span<const double> xs, std::span<const double> ys, bool& foundAny) noexcept override {
    // Cleared by hand, because the early return below does not reach Edit.
    foundAny = false;
    // The coordinates are paired by index. Three xs with two ys are refused before anything is
    // fixed; two xs with three ys use the first two pairs and ignore the last y.
    if (ys.size() < xs.size()) return Result::kOutOfBounds;
    const auto fix = [&](KvoPicture& p) {
      std::vector<dng_point_real64> places;
      places.reserve(xs.size());
      for (size_t i = 0; i < xs.size(); ++i) places.emplace_back(ys[i], xs[i]);
      return p.FixRedEyesInRegions(places);
    };
    return Edit(fix, foundAny);
  }
  Result SearchRedEyes(bool& found) noexcept override {
    return Edit([](KvoPicture& p) { return p.SearchRedEyes(); }, found);
  }
  Result GetRedEyeSpots(std::vector<Point>& centres) noexcept override {
    const auto get = [](KvoPicture& p) {
      std::vector<Point> points;
      points.reserve(p.fRedEyeSpots.size());
      for (const zv_redeye_spot& spot : p.fRedEyeSpots)
        points.push_back({float(spot.geometry.x), float(spot.geometry.y)});
      return points;
    };
    return Edit(get, centres);
  }
  Result SetRedEyeParams(double pupilSize, double darken, int32_t& hasSpots) noexcept override {
    // Applies to every spot at once. Zero means "leave as it is", so one property can be changed
    // without the other, but neither can be set to zero this way. The result is 1 if there are
    // spots and 0 if there are none, even when both values were zero.
    const auto set = [&](KvoPicture& p) {
      for (zv_redeye_spot& spot : p.fRedEyeSpots) {
        if (pupilSize != 0) spot.pupilSize = pupilSize;
        if (darken != 0) spot.pupilDarkenAmount = darken;
      }
      return !p.fRedEyeSpots.empty();
    };
    return Edit(set, hasSpots);
  }
  Result FixBlemishAt(float x, float y, double radius, float scale, bool& succeeded) noexcept override {
    // Only the radius is converted by the scale: 30 at a scale of 0.5 becomes 60. The position is
    // passed on unscaled, vertical part first.
    return Make([&](KvoPicture& p) { p.FixBlemishAt({y, x}, radius / scale); }, succeeded);
  }

  // Saving.

  Result SaveImageToFile(Text, Text path, int32_t quality, int32_t size, bool& saved) noexcept override {
    return Edit([&](KvoPicture& p) { return p.SaveImageToFile(path, quality, size); }, saved);
  }
  Result SaveImageAs(Text, Text, bool& saved) noexcept override {
    return ResultOf([&] { saved = false; });
  }
  Result SaveRenditionToFile(Text folder, Text name, bool& saved) noexcept override {
    // Joined without a separator, so the folder must end in one: "out/" and "a.jpg" give
    // "out/a.jpg", but "out" would give "outa.jpg".
    return Edit([&](KvoPicture& p) { return p.SaveRendition(std::string(folder).append(name)); }, saved);
  }
  Result SnapshotSettings(bool take) noexcept override {
    return Edit([&](KvoPicture& p) { p.SnapshotSettings(take); });
  }

  // The lists.

  Result GetCurrentLookIndex(int32_t& index) noexcept override {
    return Edit([&](KvoPicture& p) { return fCore.Looks().GetCurrentLookIndex(p.Params(), p.Negative()); }, index);
  }
  Result ApplyLook(int32_t index, bool& succeeded) noexcept override {
    // An index without an entry leaves the picture untouched and gives false, with a Result of
    // kOk.
    const auto apply = [&](KvoPicture& p) {
      const KvoLookList::Entry* look = fCore.Looks().Find(index);
      if (look) ::ApplyLook(p.Params(), p.Negative(), *look);
      return look != nullptr;
    };
    return Edit(apply, succeeded);
  }
  Result GetItemCount(KVOPREVIEWTYPE type, int32_t& count) noexcept override {
    // Lists exist without an open picture, so this goes through Call and not Edit. An unknown type
    // counts as empty.
    const auto get = [&]() -> size_t {
      if (type == LOOKS) return fCore.Looks().Entries().size();
      return type == ADJUST ? kAdjustmentCatalogue.size() : type == BORDER ? kBorderCount : 0;
    };
    return Call(get, count);
  }
  Result GetGroupCount(KVOPREVIEWTYPE type, int32_t& count) noexcept override {
    // Built from constants, so there is nothing to lock and nothing that can fail.
    count = type == LOOKS    ? kLookGroupCount
            : type == ADJUST ? kAdjustmentGroupCount
            : type == BORDER ? kBorderGroupCount
                             : 0;
    return Result::kOk;
  }
  Result GetItemName(int32_t index, KVOPREVIEWTYPE type, std::string& name) noexcept override {
    // Each test asks for both the type and a matching entry, so a wrong index falls through to
    // "Unknown" instead of becoming an error. The stated return type lets the branches return
    // different kinds of string.
    const auto get = [&]() -> std::string {
      if (type == LOOKS && fCore.Looks().Find(index)) return fCore.Looks().Find(index)->fName;
      if (type == ADJUST && AdjustmentAt(index)) return std::string(AdjustmentAt(index)->fName);
      if (type == BORDER && index >= 0 && index <= kBorderCount) return GetBorderTitle(index);
      return "Unknown";
    };
    return Call(get, name);
  }
  Result GetItemParamId(int32_t index, KVOPREVIEWTYPE type, int32_t& id) noexcept override {
    // What the number means depends on the type: for an adjustment it is the id that the value
    // methods take, for a look or a border it is the group. GetItemGroup gives the group of an
    // adjustment.
    const auto get = [&]() -> int32_t {
      if (type == LOOKS && fCore.Looks().Find(index)) return fCore.Looks().Find(index)->fGroup;
      if (type == ADJUST && AdjustmentAt(index)) return AdjustmentAt(index)->fId;
      if (type == BORDER && BorderGroupOf(index)) return *BorderGroupOf(index);
      return kNoSuchItem;
    };
    return Call(get, id);
  }
  Result GetItemGroup(int32_t index, int32_t& group) noexcept override {
    group = AdjustmentAt(index) ? int32_t{AdjustmentAt(index)->fGroup} : kNoSuchItem;
    return Result::kOk;
  }
  Result CancelPreviews(KVOPREVIEWTYPE type) noexcept override {
    // A type may have no preview cache, and then there is nothing to cancel. The method locks for
    // itself, so the destructor calls it with the mutex free.
    return Call([&] {
      if (fq_preview_cache* previews = fCore.Previews(type)) previews->Cancel();
    });
  }
  Result ReleasePreviews(KVOPREVIEWTYPE type) noexcept override {
    return Call([&] {
      if (fq_preview_cache* previews = fCore.Previews(type)) previews->Release();
    });
  }
  Result DeleteCustomLook(int32_t index) noexcept override {
    return Call([&] { fCore.Looks().DeleteCustomLook(index); });
  }
  Result CountCustomLooks(int32_t& count) noexcept override { return Call(KvoLookList::CountCustomLooks, count); }
  Result HasUnsavedChanges(bool& changed) noexcept override {
    return Edit([](KvoPicture& p) { return p.HasUnsavedChanges(); }, changed);
  }
  Result GetCaptureDate(std::string& date) noexcept override {
    return Ask([](const zv_negative& n) { return n.ExifRecord().fDateTimeOriginal.WriteIso8601().Str(); }, date);
  }

  // History.

  Result CanUndo(bool& possible) noexcept override {
    return Call([&] { return fSession.CanUndo(); }, possible);
  }
  Result CanRedo(bool& possible) noexcept override {
    return Call([&] { return fSession.CanRedo(); }, possible);
  }
  Result AddUndoEntry(bool& succeeded) noexcept override {
    // The session's AddUndoEntry reads the picture without a check; going through Make ensures
    // that there is one.
    return Make([&](KvoPicture&) { fSession.AddUndoEntry(); }, succeeded);
  }
  Result RemoveLastUndoEntry(bool& removed) noexcept override {
    return Call([&] { return fSession.DropNewest(); }, removed);
  }
  Result UndoRedo(bool undo, bool& succeeded) noexcept override {
    // Success means that a picture was open. With an empty history the step does nothing and this
    // still gives true; CanUndo and CanRedo tell whether there is a step to take.
    return Make([&](KvoPicture&) { undo ? fSession.Undo() : fSession.Redo(); }, succeeded);
  }

  // Crop and orientation.

  Result GetSelectedConstraintIndex(int32_t& index) noexcept override {
    return Call([&] { return fSession.fConstraintIndex; }, index);
  }
  Result SetSelectedConstraintIndex(int32_t index) noexcept override {
    return Call([&] { fSession.fConstraintIndex = index; });
  }
  Result GetCropValues(double& top, double& left, double& bottom, double& right, double& angle) noexcept override {
    const auto get = [](KvoPicture& p) {
      // A crop that is not valid is reported as the default crop, so the caller does not receive
      // unusable edges.
      const zv_crop_params crop = p.Params().fCrop.IsValid() ? p.Params().fCrop : zv_crop_params();
      return std::tuple(crop.fTop, crop.fLeft, crop.fBottom, crop.fRight, crop.fAngle);
    };
    return Edit(get, top, left, bottom, right, angle);
  }
  Result GetImageSizeInt(int32_t& width, int32_t& height) noexcept override {
    return Edit([](KvoPicture& p) { return std::tuple(p.GetImageSize().h, p.GetImageSize().v); }, width, height);
  }
  Result GetOriginalImageSizeInt(int32_t& width, int32_t& height) noexcept override {
    return Ask([](const zv_negative& n) { return std::tuple(n.OriginalFinalSize().h, n.OriginalFinalSize().v); }, width,
               height);
  }
  Result SetCropValues(double top, double left, double bottom, double right, double angle) noexcept override {
    return Edit([&](KvoPicture& p) { p.SetCropValues({top, left, bottom, right}, angle); });
  }
  Result RenderToBuffer(Pixels& pixels, int32_t maxWidth, int32_t maxHeight, int32_t& width,
                        int32_t& height) noexcept override {
    const auto render = [&](KvoPicture&) {
      // The limits go in height first. What comes back is the bitmap's own size, not the limits.
      // The pixels are moved out, which empties only that member, so the size can still be read
      // after it.
      KvoBitmap bitmap = fCore.RenderToBuffer({maxHeight, maxWidth});
      return std::tuple(std::move(bitmap.fPixels), bitmap.fSize.h, bitmap.fSize.v);
    };
    return Edit(render, pixels, width, height);
  }
  Result GetImageOrientation(int32_t& orientation) noexcept override {
    // The orientation of the negative itself; turns made in the editor are in GetOrientation, and
    // GetTotalOrientation asks the picture for the whole.
    return Ask([](const zv_negative& n) { return n.ComputeOrientation().Code(); }, orientation);
  }
  Result GetOrientation(int32_t& orientation) noexcept override {
    return Edit([](KvoPicture& p) { return p.fState.fOrientation.Code(); }, orientation);
  }
  Result GetExifOrientation(int32_t& orientation) noexcept override {
    // The same turn as in GetOrientation but in TIFF numbering, where upright is 1 and not 0.
    return Edit([](KvoPicture& p) { return p.fState.fOrientation.GetTIFF(); }, orientation);
  }
  Result GetTotalOrientation(int32_t& orientation) noexcept override {
    return Edit([](KvoPicture& p) { return p.TotalOrientation().Code(); }, orientation);
  }
  Result SetOrientation(int32_t orientation, bool& succeeded) noexcept override {
    // Replaces the present turn, where Flip and Rotate add to it. An invalid code changes nothing
    // and gives false.
    const auto set = [turn = dng_orientation(uint32_t(orientation))](KvoPicture& p) {
      if (turn.IsValid()) p.fState.fOrientation = turn;
      return turn.IsValid();
    };
    return Edit(set, succeeded);
  }
  Result Flip(int32_t direction) noexcept override {
    // Direction 0 mirrors left to right and 1 top to bottom.
    return Turn(direction, {dng_orientation::kMirror, dng_orientation::kMirror180});
  }
  Result Rotate(int32_t direction) noexcept override {
    // Direction 0 turns counterclockwise and 1 clockwise.
    return Turn(direction, {dng_orientation::kRotate90CCW, dng_orientation::kRotate90CW});
  }

  // Thumbnails.

  Result InitializeAdjustments() noexcept override {
    return Edit([&](KvoPicture&) { fCore.InitializePreviews(ADJUST); });
  }
  Result InitializeLooks() noexcept override {
    // The list is filled even with no picture open, so that names and counts are available early.
    // Previews need a picture, and the list has to be ready before they are set up.
    return Call([&] {
      fCore.Looks().Initialize();
      if (fCore.Picture()) fCore.InitializePreviews(LOOKS);
    });
  }
  Result InitializeBorders() noexcept override {
    return Edit([&](KvoPicture&) { fCore.InitializePreviews(BORDER); });
  }
  Result RenderPreviews(int32_t size, int32_t start, int32_t count, KVOPREVIEWTYPE type) noexcept override {
    return Edit([&](KvoPicture&) { fCore.RenderPreviews(size, start, count, type); });
  }
  Result GetPresetXmp(std::string& xmp) noexcept override {
    return Edit([](KvoPicture& p) { return MakeCustomLookPacket(p.Params(), p.Negative()); }, xmp);
  }
  Result SaveReducedCopy(Text path, double size, bool& saved) noexcept override {
    // It does not touch the open picture, so the other methods need not wait for it.
    saved = false;
    // A fractional size is cut, not rounded: 800.9 becomes 800.
    return ResultOf([&] { saved = ::SaveReducedCopy(path, TruncateTo<int32_t>(size)); });
  }

  // Borders and miscellany.

  Result ApplyBorder(int32_t index, bool& changed) noexcept override {
    return Edit([&](KvoPicture& p) { return p.ApplyBorder(index); }, changed);
  }
  Result GetCurrentBorderIndex(int32_t& index) noexcept override {
    return Edit([](KvoPicture& p) { return p.Params().fAdjust.fFrames.FrameIndex(); }, index);
  }
  Result GetBorderName(int32_t index, std::string& name) noexcept override {
    return Call([&] { return ::GetBorderName(index); }, name);
  }
  Result GetSnifferString(std::string& text) noexcept override {
    text.clear();
    return ResultOf([] { const fq_sniffer use; });
  }
  Result GetSnifferInfo(std::string& text) noexcept override {
    return Call(
        [&] {
          const fq_sniffer use;
          return fCore.Refusal();
        },
        text);
  }
  Result ClearForLoad() noexcept override {
    return Call([&] { fCore.ClearForLoad(); });
  }
  Result GetMimeType(std::string& type) noexcept override {
    // With no negative open the kind passed on is camera raw, which has no name of its own in
    // MimeTypeOf and so gives "UnKnown".
    return Call([&] { return MimeTypeOf(fCore.Negative() ? fCore.Negative()->Source() : SourceKind::kCameraRaw); },
                type);
  }
  Result GetOperationsSummary(std::string& summary) noexcept override {
    return Edit([](KvoPicture& p) { return p.GetOperationsSummary(); }, summary);
  }
};

class KvoWinEditorLayerActivationFactory final : public IActivationFactory {
 public:
  // The pointer is emptied first, so it is null whenever the result is not kOk. An exception from
  // the layer's constructor, such as a failed engine start, becomes a result code here.
  Result ActivateInstance(std::shared_ptr<IKvoWinEditorLayer>& instance) noexcept override {
    instance.reset();
    return ResultOf([&] { instance = std::make_shared<KvoWinEditorLayer>(); });
  }
};

}  // namespace

Result DllGetActivationFactory(const char* className, std::shared_ptr<IActivationFactory>& factory) noexcept {
  factory.reset();
  // Null has to be tested first, since a string view cannot be made from a null pointer. The name
  // must match exactly, including case.
  if (!className || Text(className) != kEditorLayerClassName) return Result::kClassNotAvailable;
  return ResultOf([&] { factory = std::make_shared<KvoWinEditorLayerActivationFactory>(); });
}

}  // namespace Velmora
