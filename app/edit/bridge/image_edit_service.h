#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

#include "velmora/types.h"

namespace Kiravo {

using KvoViewPreviewType = Velmora::FQManagerUtils::KVOPREVIEWTYPE;
using KvoViewLayerType = Velmora::FQManagerUtils::FQLayerType;
using KvoViewStatusType = Velmora::FQManagerUtils::FQStatusType;
using KvoImageOrientation = Velmora::FQManagerUtils::FQImageOrientation;
using KvoLocalCorrectionType = Velmora::FQManagerUtils::KvoLocalCorrectionType;
using KvoEditType = Velmora::FQManagerUtils::KvoAdjustments;

/// Two opposite corners of the crop, as fractions of the unturned picture, and its tilt in degrees.
struct CropValues {
  double top = 0;
  double left = 0;
  double bottom = 1;
  double right = 1;
  double angle = 0;
};

/// The ellipse of a local correction, in fractions of the unturned, uncropped picture.
struct CircularGradient {
  double centerX = 0;
  double centerY = 0;
  double radiusX = 0;
  double radiusY = 0;
  /// In percent.
  int feather = 0;
};

/// Receives what the engine sends, on the engine's threads.
class IEditorMVCallback {
 public:
  virtual void setThumbImage(QImage thumbnail, int index, KvoViewPreviewType type) = 0;
  /// `area` is the part of the full-size picture that the render shows.
  virtual void setImage(QImage render, QRectF area, KvoViewLayerType layer, KvoViewStatusType status) = 0;
  virtual void imageLoaded() = 0;
  /// `code` is a load result of the engine.
  virtual void imageLoadError(int code) = 0;

 protected:
  ~IEditorMVCallback() = default;
};

/// The application's one way to the engine; `Velmora::IKvoWinEditorLayer` says what each operation does.
///
/// Nothing here throws. A call that the engine cannot run is logged and gives false, 0 or, for a load, a failure.
class IImageEditService {
 public:
  virtual ~IImageEditService() = default;

  /// Starts the engine and has it report to `target`.
  virtual void Initialize(IEditorMVCallback& target) = 0;
  /// Closes the picture; the target hears nothing more.
  virtual void Release() = 0;

  // Opening and rendering.
  virtual void CancelRender() = 0;
  virtual int LoadImageFromStream(Velmora::IRandomAccessStream& stream) = 0;
  virtual int ReadRawImage(Velmora::IRandomAccessStream& stream) = 0;
  virtual bool HasCameraProfile() = 0;
  virtual QString GetCameraModelName() = 0;
  /// Why the engine refused the last file that it was given, as a sentence to show; empty unless it said.
  virtual QString GetRefusalReason() = 0;
  virtual void ClearForLoad() = 0;
  virtual void RenderImage(double scale, QRectF area, bool renderOnlyCropArea) = 0;
  virtual QSizeF GetOriginalImageSize() = 0;
  virtual QSizeF GetImageSize() = 0;

  // Adjustments.
  virtual double GetAdjustmentValue(KvoEditType id) = 0;
  virtual int GetAdjustmentMin(KvoEditType id) = 0;
  virtual int GetAdjustmentMax(KvoEditType id) = 0;
  virtual bool SetAdjustmentValue(KvoEditType id, double value, bool reportAlways) = 0;
  virtual bool IsAutoFixOn() = 0;
  virtual void AutoFix(bool on) = 0;

  // Looks and borders.
  virtual bool ApplyLook(int index) = 0;
  virtual int GetCurrentLookIndex() = 0;
  virtual bool SetLookAmount(int percent) = 0;
  virtual int GetLookAmount(int index) = 0;
  virtual QString GetPresetXmp() = 0;
  virtual int CountCustomLooks() = 0;
  virtual void DeleteCustomLook(int index) = 0;
  virtual bool ApplyBorder(int index) = 0;
  virtual int GetCurrentBorderIndex() = 0;
  virtual QString GetBorderName(int index) = 0;

  // The lists and their thumbnails.
  virtual int GetItemCount(KvoViewPreviewType type) = 0;
  virtual int GetGroupCount(KvoViewPreviewType type) = 0;
  virtual QString GetItemName(int index, KvoViewPreviewType type) = 0;
  virtual int GetItemGroup(int index) = 0;
  virtual int GetItemParamId(int index, KvoViewPreviewType type) = 0;
  /// Whether the item is one that the user made.
  virtual bool GetItemFlag(int index, KvoViewPreviewType type) = 0;
  virtual void InitializePreviewItems(KvoViewPreviewType type) = 0;
  virtual void RenderPreviews(int size, int start, int count, KvoViewPreviewType type) = 0;
  virtual void CancelPreviews(KvoViewPreviewType type) = 0;
  virtual void ReleasePreviews(KvoViewPreviewType type) = 0;

  // History.
  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual bool AddUndoEntry() = 0;
  virtual bool RemoveLastUndoEntry() = 0;
  virtual bool UndoRedo(bool undo) = 0;
  virtual void SnapshotSettings(bool take) = 0;
  virtual bool HasUnsavedChanges() = 0;

  // Crop and orientation.
  virtual void SetCropValues(const CropValues& crop) = 0;
  /// The whole picture when it has no crop.
  virtual CropValues GetCropValues() = 0;
  virtual KvoImageOrientation GetTotalOrientation() = 0;
  virtual bool SetOrientation(KvoImageOrientation orientation) = 0;
  virtual void Flip(bool vertical) = 0;
  virtual void Rotate(bool clockwise) = 0;
  virtual int GetSelectedConstraintIndex() = 0;
  virtual void SetSelectedConstraintIndex(int index) = 0;

  // Retouching.
  virtual bool FixRedEyeAt(float x, float y, bool pet) = 0;
  virtual bool AutoRedEye() = 0;
  virtual int SetRedEyeParams(double pupilSize, double darken) = 0;
  virtual bool FixBlemishAt(float x, float y, double radius, float scale) = 0;

  // Blurs. An empty id means the radial blur.
  virtual void SetFullBlurActive(bool active) = 0;
  virtual bool SetLocalCorrectionActive(bool active) = 0;
  virtual double GetLocalCorrectionAmount() = 0;
  virtual bool GetLocalCorrectionMaskFlag() = 0;
  virtual bool SetCircularGradient(const CircularGradient& gradient, bool inverted, const QString& id) = 0;
  virtual std::optional<CircularGradient> GetLocalCorrection(const QString& id) = 0;
  virtual bool SetLocalCorrectionParam(KvoEditType parameter, double percent, bool reportAlways, const QString& id,
                                       KvoLocalCorrectionType kind) = 0;

  // Saving.
  virtual bool SaveImageToFile(const QString& path, int quality, int size) = 0;
  virtual bool SaveRenditionToFile(const QString& folder, const QString& name) = 0;
  virtual bool SaveReducedCopy(const QString& path, double size) = 0;
};

std::shared_ptr<IImageEditService> CreateImageEditService();

}  // namespace Kiravo
