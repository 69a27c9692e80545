// Writing the edited picture out, and what follows a save.

#include <QDir>

#include "controls/dialogs.h"
#include "edit/crop/aspect_ratios.h"
#include "edit/edit_page_view_model.h"
#include "edit/save/live_tile.h"
#include "panels/prompts/prompts.h"
#include "platform/desktop/file_picker.h"
#include "platform/desktop/tile_updater.h"
#include "platform/device_info.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/analytics.h"
#include "services/localized_strings.h"
#include "services/prompt_schedule.h"
#include "services/save_preferences.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

constexpr int kStandardQualityLevel = 10;
constexpr std::chrono::seconds kStatusTime(2);

QString MadeUpName() { return Package::kPictureNamePrefix + UniqueNameDigits() + ".jpg"; }

FilePickerOptions PickerOptions(const NewImageData& image) {
  return {.title = GetResourceString("SavePickerTitle"),
          .typeName = "JPEG",
          .extensions = {".jpg"},
          .suggestedName = image.DisplayName.isEmpty() ? MadeUpName() : image.DisplayName + "_edited.jpg"};
}

void TrackSavedEdits(IImageEditService& engine) {
  if (const int look = engine.GetCurrentLookIndex(); look > 0) {
    TrackAction(kEditCategory, "Looks: " + engine.GetItemName(look, KvoViewPreviewType::LOOKS));
  }
  if (const int border = engine.GetCurrentBorderIndex(); border > 0) {
    TrackAction(kEditCategory, "Borders: " + engine.GetItemName(border, KvoViewPreviewType::BORDER));
  }
  if (const int ratio = engine.GetSelectedConstraintIndex(); ratio > kFreeAspectRatio) {
    TrackAction("Crop", QString("AspectRatio: ") + AspectRatios()[ratio].name);
  }
}

}  // namespace

Task<> EditPageViewModel::SavePicture() {
  if (fSave.inProgress) co_return;
  fSave.inProgress = true;
  SetImageActivityInProgress(true);
  SetBetaUserIAMVisibility(false);
  Task<bool> saving = DeviceInfo::IsHandset() ? SaveToCameraRoll() : SaveToChosenFile();
  const bool saved = co_await saving;
  fSave.inProgress = false;
  SetImageActivityInProgress(false);
  if (saved) {
    RunPostSaveWorkflow();
  } else {
    PostSaveWorkflow = SaveWorkflowSource::kNone;
    SetIsNavigationInProgress(false);
  }
}

Task<bool> EditPageViewModel::SaveToChosenFile() {
  const FilePickerOptions options = PickerOptions(NavigationData());
  const std::optional<QString> path = co_await WhileAlive(this, Service<FilePicker>().PickFileToSave(options));
  if (!path) co_return false;

  const int size = SavePreferences::Size();
  const int quality = SavePreferences::JpegQuality();
  TrackAction("ResizeImage", QString("ImageSaved: %1").arg(size));
  TrackAction("JpegQuality", QString("ImageSaved: %1").arg(quality));
  const bool saved = co_await WritePicture(*path, SavePreferences::JpegQualityLevel(quality), size);
  if (!saved) {
    ShowInfoDialog(GetResourceString("CantSavePhoto"), GetResourceString("CantSavePhotoAdvice"));
    co_return false;
  }
  SetImageActivityStatusText(GetResourceString("PhotoSaved").arg(QFileInfo(*path).fileName()));
  HideImageActivityStatusTextAfter(kStatusTime);
  fQueue.Post(TrackSavedEdits);
  kBetaInvitation.CountOccasion();
  CheckAndShowBetaUserIAM();
  if (Service<TileUpdater>().IsAvailable()) co_await AddToLiveTile(*path);
  co_return true;
}

Task<bool> EditPageViewModel::SaveToCameraRoll() {
  TrackAction(kSaveShareCategory, "CameraRoll");
  AnalyticsTracker::Count(AnalyticsTracker::Counter::kImageSaved);
  const bool saved = co_await WritePicture(QDir(Package::PicturesFolder()).filePath(MadeUpName()),
                                           kStandardQualityLevel, SavePreferences::kOriginalSize);
  SetImageActivityStatusText(GetResourceString(saved ? "SaveCameraRoll" : "CantSavePhoto"));
  HideImageActivityStatusTextAfter(kStatusTime);
  co_return saved;
}

Task<bool> EditPageViewModel::WritePicture(QString path, int qualityLevel, int size) {
  SetImageActivityInProgress(true);
  SetImageActivityStatusText(GetResourceString("SavingPhoto"));
  const QString localPath = Package::LocalFolder() + "/SavedImage/KvoImage.jpg";
  const auto write = [=](IImageEditService& engine) {
    const bool written = QDir().mkpath(QFileInfo(localPath).path()) &&
                         engine.SaveImageToFile(localPath, qualityLevel, size) && CopyFileContent(localPath, path);
    QFile::remove(localPath);
    return written;
  };
  const bool hadUnsavedEdits = co_await IsImageChangedAfterLastSaved();
  const bool written = co_await fQueue.Run(write);
  fSave.editsWrittenOnlyLocally = hadUnsavedEdits && !written;
  SetImageActivityStatusText({});
  co_return written;
}

Task<bool> EditPageViewModel::SaveEditedImageInLocalFolder(QString savedImagePath) {
  const auto write = [savedImagePath](IImageEditService& engine) {
    return engine.SaveImageToFile(savedImagePath, kStandardQualityLevel, SavePreferences::kOriginalSize);
  };
  fSave.editsWrittenOnlyLocally = co_await IsImageChangedAfterLastSaved();
  co_return co_await fQueue.Run(write);
}

Task<bool> EditPageViewModel::IsImageChangedAfterLastSaved() {
  if (!HasPicture()) co_return false;
  const auto ask = [writtenOnlyLocally = fSave.editsWrittenOnlyLocally](IImageEditService& engine) {
    return engine.CanUndo() && (writtenOnlyLocally || engine.HasUnsavedChanges());
  };
  co_return co_await fQueue.Run(ask);
}

Task<> EditPageViewModel::AddToLiveTile(QString savedPath) {
  const QString path = LiveTile::NewPicturePath(savedPath);
  const auto reduce = [savedPath, path](IImageEditService& engine) {
    return CopyFileContent(savedPath, path) && engine.SaveReducedCopy(path, LiveTile::kPictureSize);
  };
  const bool reduced = co_await fQueue.Run(reduce);
  if (reduced) {
    LiveTile::UpdateLiveTile(path);
  } else {
    QFile::remove(path);
  }
}

void EditPageViewModel::CheckAndShowBetaUserIAM() {
  if (!IsInvitedToBeta() || !kBetaInvitation.IsDue()) return;
  if (!AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) return;
  SetBetaUserIAMVisibility(true);
  kBetaInvitation.MarkShown();
  TrackAction(kBetaInvitationCategory, QString(kBetaInvitationCategory) + "_Shown");
}

void EditPageViewModel::RunPostSaveWorkflow() {
  switch (std::exchange(PostSaveWorkflow, SaveWorkflowSource::kNone)) {
    case SaveWorkflowSource::kBackButton: return BackButtonCommand.Execute();
    case SaveWorkflowSource::kCloseWindow: return AppWindow::Current().CloseNow();
    case SaveWorkflowSource::kPrevNavigation: return OpenPreviousImage();
    case SaveWorkflowSource::kNextNavigation: return OpenNextImage();
    case SaveWorkflowSource::kOpenWith:
      SetNavigationData(fSave.activatedImage);
      OpenNewOpenWithImage();
      return;
    case SaveWorkflowSource::kNone:
    case SaveWorkflowSource::kExportMenu: return;
  }
}

}  // namespace Kiravo
