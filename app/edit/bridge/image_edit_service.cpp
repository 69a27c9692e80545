/*
 * Passes the application's calls to the engine and the engine's reports back to one target. A call
 * goes through Call, which checks that there is an engine and logs a failure; Ask, AskText,
 * AskSize and Load build on it and turn the engine's last parameter into a return value. Reports
 * come in through EngineListener, which passes them to the target under a lock, on the thread that
 * brought them. Initialize has to run before the other calls can reach an engine, and Release has
 * to run before the target goes away, since destroying the service does not detach it.
 */
#include "edit/bridge/image_edit_service.h"

#include <mutex>

#include "platform/async.h"
#include "platform/device_info.h"
#include "velmora/editor_layer.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;
using Layer = Velmora::IKvoWinEditorLayer;
using Velmora::Result;

/// The picture takes over the pixels; nothing is copied.
QImage AdoptPixels(Velmora::Pixels pixels, int width, int height) {
  constexpr size_t kBytesPerPixel = 4;
  // kBytesPerPixel is a size_t, so the product is worked out in that type and not in int. A
  // picture of 100 by 50 needs 20000 bytes; with fewer, or with a side of zero or less, the result
  // is a null QImage, which is still delivered.
  if (width <= 0 || height <= 0 || pixels.size() < kBytesPerPixel * width * height) return {};
  // QImage does not own a buffer that it is given, so the pixels move to the heap, and the release
  // function deletes them once the last copy of the picture that shares them is gone.
  auto* owner = new Velmora::Pixels(std::move(pixels));
  const auto release = [](void* owned) { delete static_cast<Velmora::Pixels*>(owned); };
  return QImage(owner->data(), width, height, QImage::Format_RGB32, release, owner);
}

/// The engine keeps its listeners for as long as it likes, so they stand apart from the service that owns it.
class EngineListener : public IImageViewCallBackInterface, public IManagedAppCallback {
 public:
  /// Waits for a delivery that is under way.
  void SetTarget(IEditorMVCallback* target) {
    // Deliver holds the same mutex during the callback, so once SetTarget(nullptr) returns, the
    // old target is no longer in use. The mutex is not recursive: a target must not call
    // Initialize or Release from inside a callback.
    const std::lock_guard lock(fMutex);
    fTarget = target;
  }

  void imageLoadError(int32_t error) override { Deliver(&IEditorMVCallback::imageLoadError, error); }
  void imageLoaded() override { Deliver(&IEditorMVCallback::imageLoaded); }

  void setImage(Velmora::Pixels pixels, int32_t width, int32_t height, Velmora::Rect area, FQLayerType layer,
                FQStatusType status) override {
    Deliver(&IEditorMVCallback::setImage, AdoptPixels(std::move(pixels), width, height),
            QRectF(area.X, area.Y, area.Width, area.Height), layer, status);
  }

  void setThumbImage(Velmora::Pixels pixels, int32_t width, int32_t height, int32_t index,
                     KVOPREVIEWTYPE type) override {
    Deliver(&IEditorMVCallback::setThumbImage, AdoptPixels(std::move(pixels), width, height), index, type);
  }

  // Goes round the target and its lock, so the engine's handlers are still posted after Release.
  void RunOnUIThread(std::function<void()> handler) override { PostToUiThread(std::move(handler)); }
  uint64_t GetAppMemoryUsageLimit() override { return DeviceInfo::MemoryLimit(); }

 private:
  // The method's parameters and the arguments are deduced apart, so they need not match exactly: a
  // temporary QImage is moved into a parameter taken by value.
  template <class... Parameters, class... Arguments>
  void Deliver(void (IEditorMVCallback::*method)(Parameters...), Arguments&&... arguments) {
    const std::lock_guard lock(fMutex);
    if (fTarget) (fTarget->*method)(std::forward<Arguments>(arguments)...);
  }

  std::mutex fMutex;
  IEditorMVCallback* fTarget = nullptr;
};

std::shared_ptr<Layer> ActivateEngine() {
  std::shared_ptr<Velmora::IActivationFactory> factory;
  std::shared_ptr<Layer> engine;
  // Without a factory the pointer stays empty, and Call then answers kClassNotAvailable for each
  // operation.
  if (Velmora::DllGetActivationFactory(Velmora::kEditorLayerClassName, factory) == Result::kOk) {
    factory->ActivateInstance(engine);
  }
  return engine;
}

class ImageEditService : public IImageEditService {
 public:
  void Initialize(IEditorMVCallback& target) override {
    // The target is in place before the engine exists, so a report made as soon as the callbacks
    // are set finds it.
    fListener->SetTarget(&target);
    fEngine = ActivateEngine();
    Call(&Layer::SetManagedAppCallback, fListener);
    Call(&Layer::SetImageViewCallback, fListener);
  }

  void Release() override {
    // Detaching comes first, so that nothing the engine reports while it clears reaches the
    // target. The engine itself stays until the service goes or Initialize replaces it.
    fListener->SetTarget(nullptr);
    if (fEngine) ClearForLoad();
  }

  void CancelRender() override { Call(&Layer::CancelRender); }
  int LoadImageFromStream(Velmora::IRandomAccessStream& stream) override {
    return Load(&Layer::LoadImageFromStream, stream);
  }
  int ReadRawImage(Velmora::IRandomAccessStream& stream) override { return Load(&Layer::ReadRawImage, stream); }
  bool HasCameraProfile() override { return Ask<bool>(&Layer::HasCameraProfile); }
  QString GetCameraModelName() override { return AskText(&Layer::GetCameraModelName); }
  QString GetRefusalReason() override { return AskText(&Layer::GetSnifferInfo); }
  void ClearForLoad() override { Call(&Layer::ClearForLoad); }
  void RenderImage(double scale, QRectF area, bool renderOnlyCropArea) override {
    const Velmora::Rect rect{float(area.x()), float(area.y()), float(area.width()), float(area.height())};
    // Both scales and both rectangles get the same value, narrowed to float.
    Call(&Layer::RenderImage, float(scale), float(scale), rect, rect, renderOnlyCropArea);
  }
  QSizeF GetOriginalImageSize() override { return AskSize(&Layer::GetOriginalImageSize); }
  QSizeF GetImageSize() override { return AskSize(&Layer::GetImageSize); }

  double GetAdjustmentValue(KvoEditType id) override { return Ask<double>(&Layer::GetAdjustmentValue, id); }
  int GetAdjustmentMin(KvoEditType id) override { return Ask<int>(&Layer::GetAdjustmentMin, id); }
  int GetAdjustmentMax(KvoEditType id) override { return Ask<int>(&Layer::GetAdjustmentMax, id); }
  bool SetAdjustmentValue(KvoEditType id, double value, bool reportAlways) override {
    return Ask<bool>(&Layer::SetAdjustmentValue, id, value, reportAlways);
  }
  bool IsAutoFixOn() override { return Ask<bool>(&Layer::IsAutoFixOn); }
  void AutoFix(bool on) override { Call(&Layer::AutoFix, on); }

  bool ApplyLook(int index) override { return Ask<bool>(&Layer::ApplyLook, index); }
  int GetCurrentLookIndex() override { return Ask<int>(&Layer::GetCurrentLookIndex); }
  bool SetLookAmount(int percent) override { return Ask<bool>(&Layer::SetLookAmount, percent); }
  int GetLookAmount(int index) override { return Ask<int>(&Layer::GetLookAmount, index); }
  QString GetPresetXmp() override { return AskText(&Layer::GetPresetXmp); }
  int CountCustomLooks() override { return Ask<int>(&Layer::CountCustomLooks); }
  void DeleteCustomLook(int index) override { Call(&Layer::DeleteCustomLook, index); }
  bool ApplyBorder(int index) override { return Ask<bool>(&Layer::ApplyBorder, index); }
  int GetCurrentBorderIndex() override { return Ask<int>(&Layer::GetCurrentBorderIndex); }
  QString GetBorderName(int index) override { return AskText(&Layer::GetBorderName, index); }

  int GetItemCount(KvoViewPreviewType type) override { return Ask<int>(&Layer::GetItemCount, type); }
  int GetGroupCount(KvoViewPreviewType type) override { return Ask<int>(&Layer::GetGroupCount, type); }
  QString GetItemName(int index, KvoViewPreviewType type) override { return AskText(&Layer::GetItemName, index, type); }
  int GetItemGroup(int index) override { return Ask<int>(&Layer::GetItemGroup, index); }
  int GetItemParamId(int index, KvoViewPreviewType type) override {
    return Ask<int>(&Layer::GetItemParamId, index, type);
  }
  bool GetItemFlag(int index, KvoViewPreviewType type) override {
    // The type is tested first, so for other lists the engine is not asked and the answer is
    // false.
    return type == LOOKS && GetItemParamId(index, type) == LOOKSTYPE_CUSTOM;
  }
  void InitializePreviewItems(KvoViewPreviewType type) override {
    // Types other than these three do nothing, without a warning.
    if (type == LOOKS) Call(&Layer::InitializeLooks);
    if (type == ADJUST) Call(&Layer::InitializeAdjustments);
    if (type == BORDER) Call(&Layer::InitializeBorders);
  }
  void RenderPreviews(int size, int start, int count, KvoViewPreviewType type) override {
    Call(&Layer::RenderPreviews, size, start, count, type);
  }
  void CancelPreviews(KvoViewPreviewType type) override { Call(&Layer::CancelPreviews, type); }
  void ReleasePreviews(KvoViewPreviewType type) override { Call(&Layer::ReleasePreviews, type); }

  bool CanUndo() override { return Ask<bool>(&Layer::CanUndo); }
  bool CanRedo() override { return Ask<bool>(&Layer::CanRedo); }
  bool AddUndoEntry() override { return Ask<bool>(&Layer::AddUndoEntry); }
  bool RemoveLastUndoEntry() override { return Ask<bool>(&Layer::RemoveLastUndoEntry); }
  bool UndoRedo(bool undo) override { return Ask<bool>(&Layer::UndoRedo, undo); }
  void SnapshotSettings(bool take) override { Call(&Layer::SnapshotSettings, take); }
  bool HasUnsavedChanges() override { return Ask<bool>(&Layer::HasUnsavedChanges); }

  void SetCropValues(const CropValues& crop) override {
    Call(&Layer::SetCropValues, crop.top, crop.left, crop.bottom, crop.right, crop.angle);
  }
  CropValues GetCropValues() override {
    CropValues crop;
    // The engine writes into the fields, in the same order as SetCropValues passes them. If the
    // call fails without writing, the whole picture stands.
    Call(&Layer::GetCropValues, crop.top, crop.left, crop.bottom, crop.right, crop.angle);
    // A crop of no width and no height means none: 0, 0, 0, 0 turns into 0, 0, 1, 1, and the angle
    // is reset to 0 with it. A box that is flat in one direction alone is handed on as it is.
    return crop.top == crop.bottom && crop.left == crop.right ? CropValues() : crop;
  }
  KvoImageOrientation GetTotalOrientation() override {
    return KvoImageOrientation(Ask<int>(&Layer::GetTotalOrientation));
  }
  bool SetOrientation(KvoImageOrientation orientation) override {
    return Ask<bool>(&Layer::SetOrientation, orientation);
  }
  void Flip(bool vertical) override { Call(&Layer::Flip, vertical ? kFlipTopBottom : kFlipLeftRight); }
  void Rotate(bool clockwise) override { Call(&Layer::Rotate, clockwise ? kRotateClockwise : kRotateCounterClockwise); }
  int GetSelectedConstraintIndex() override { return Ask<int>(&Layer::GetSelectedConstraintIndex); }
  void SetSelectedConstraintIndex(int index) override { Call(&Layer::SetSelectedConstraintIndex, index); }

  bool FixRedEyeAt(float x, float y, bool pet) override { return Ask<bool>(&Layer::FixRedEyeAt, x, y, pet); }
  bool AutoRedEye() override { return Ask<bool>(&Layer::AutoRedEye); }
  int SetRedEyeParams(double pupilSize, double darken) override {
    return Ask<int>(&Layer::SetRedEyeParams, pupilSize, darken);
  }
  bool FixBlemishAt(float x, float y, double radius, float scale) override {
    return Ask<bool>(&Layer::FixBlemishAt, x, y, radius, scale);
  }

  void SetFullBlurActive(bool active) override { Call(&Layer::SetFullBlurActive, active); }
  bool SetLocalCorrectionActive(bool active) override { return Ask<bool>(&Layer::SetLocalCorrectionActive, active); }
  double GetLocalCorrectionAmount() override { return Ask<double>(&Layer::GetLocalCorrectionAmount); }
  bool GetLocalCorrectionMaskFlag() override { return Ask<bool>(&Layer::GetLocalCorrectionMaskFlag); }
  bool SetCircularGradient(const CircularGradient& gradient, bool inverted, const QString& id) override {
    return Ask<bool>(&Layer::SetCircularGradient, gradient.centerX, gradient.centerY, gradient.radiusX,
                     gradient.radiusY, inverted, gradient.feather, id.toStdString());
  }
  std::optional<CircularGradient> GetLocalCorrection(const QString& id) override {
    CircularGradient gradient;
    // Ask adds its own bool as the last argument; the gradient's fields count only when that bool
    // comes back true.
    const bool exists = Ask<bool>(&Layer::GetLocalCorrection, gradient.centerX, gradient.centerY, gradient.radiusX,
                                  gradient.radiusY, gradient.feather, id.toStdString());
    return exists ? std::optional(gradient) : std::nullopt;
  }
  bool SetLocalCorrectionParam(KvoEditType parameter, double percent, bool reportAlways, const QString& id,
                               KvoLocalCorrectionType kind) override {
    return Ask<bool>(&Layer::SetLocalCorrectionParam, parameter, percent, reportAlways, id.toStdString(), kind);
  }

  bool SaveImageToFile(const QString& path, int quality, int size) override {
    return Ask<bool>(&Layer::SaveImageToFile, "", path.toStdString(), quality, size);
  }
  bool SaveRenditionToFile(const QString& folder, const QString& name) override {
    return Ask<bool>(&Layer::SaveRenditionToFile, folder.toStdString(), name.toStdString());
  }
  bool SaveReducedCopy(const QString& path, double size) override {
    return Ask<bool>(&Layer::SaveReducedCopy, path.toStdString(), size);
  }

 private:
  template <class Method, class... Arguments>
  Result Call(Method method, Arguments&&... arguments) {
    // Without an engine the method is not touched, so a call before Initialize, or after a failed
    // start, ends in a warning rather than a crash.
    const Result result =
        fEngine ? ((*fEngine).*method)(std::forward<Arguments>(arguments)...) : Result::kClassNotAvailable;
    if (result != Result::kOk) qWarning("A call of the engine failed with result %d", int(result));
    return result;
  }

  /// Calls a method whose last parameter is its answer.
  template <class Answer, class Method, class... Arguments>
  Answer Ask(Method method, Arguments&&... arguments) {
    // The braces give false, 0 or an empty string to start with; that is what a failed call
    // returns, unless the engine wrote to it before failing.
    Answer answer{};
    Call(method, std::forward<Arguments>(arguments)..., answer);
    return answer;
  }

  template <class Method, class... Arguments>
  QString AskText(Method method, Arguments... arguments) {
    // The engine's text is read as UTF-8; a failed call gives empty text.
    return QString::fromStdString(Ask<std::string>(method, arguments...));
  }

  // The parameter has the type of one member, which ties this helper to methods with the signature
  // of GetImageSize.
  QSizeF AskSize(decltype(&Layer::GetImageSize) method) {
    const auto size = Ask<Velmora::Size>(method);
    return {size.Width, size.Height};
  }

  // Two results meet here: whether the call ran, and what the load came to. loadResult counts only
  // when the call returned kOk. Otherwise an out-of-memory result keeps its own load code, and any
  // other failure, a missing engine included, becomes kLoadFailed.
  int Load(decltype(&Layer::LoadImageFromStream) method, Velmora::IRandomAccessStream& stream) {
    int loadResult = Velmora::kLoadSucceeded;
    const Result result = Call(method, stream, loadResult);
    if (result == Result::kOk) return loadResult;
    return result == Result::kOutOfMemory ? Velmora::kLoadOutOfMemory : Velmora::kLoadFailed;
  }

  // Declared before fEngine and so destroyed after it: the listener outlives the service's hold on
  // the engine.
  const std::shared_ptr<EngineListener> fListener = std::make_shared<EngineListener>();
  std::shared_ptr<Layer> fEngine;
};

}  // namespace

std::shared_ptr<IImageEditService> CreateImageEditService() { return std::make_shared<ImageEditService>(); }

}  // namespace Kiravo
