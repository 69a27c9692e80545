// Writing the edited picture out, and what follows a save.

#include <QDir>

#include "controls/dialogs.h"
#include "edit/crop/aspect_ratios.h"
#include "edit/edit_page_view_model.h"
#include "edit/save/live_tile.h"
#include "edit/save/saving_tool.h"
#include "panels/prompts/prompts.h"
#include "platform/desktop/file_picker.h"
#include "platform/desktop/tile_updater.h"
#include "platform/device_info.h"
#include "platform/failures.h"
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
          .suggestedName = image.DisplayName.isEmpty() ? MadeUpName() : image.DisplayName + "_edited.jpg",
          // A desktop without a picture library saves beside the photo, rather than in the home folder.
          .folderWithoutLibrary = image.File.isEmpty() ? QString() : QFileInfo(image.File).path()};
}

// Runs on the engine's queue, as it reads the engine. An index of 0 or below counts as no look or
// no border, and a crop is reported only above the free ratio.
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

Task<bool> SavingTool::Save(NewImageData picture) {
  // Nothing is awaited between this check and the flag, so a second call cannot slip in while the
  // picker is open. It gets false and leaves the flag and the status to the first.
  if (fState.inProgress) co_return false;
  fState.inProgress = true;
  fContext.Status()->SetImageActivityInProgress(true);
  fShowBetaInvitation(false);
  Task<bool> saving = DeviceInfo::IsHandset() ? SaveToCameraRoll() : SaveToChosenFile(std::move(picture));
  const bool saved = co_await saving;
  // Cleared only after the whole save, which takes in the copy for the tile, and on a cancelled or
  // failed save as well.
  fState.inProgress = false;
  fContext.Status()->SetImageActivityInProgress(false);
  co_return saved;
}

Task<bool> SavingTool::SaveToChosenFile(NewImageData picture) {
  const FilePickerOptions options = PickerOptions(picture);
  const std::optional<QString> path =
      co_await WhileAlive(&fContext.Queue(), Service<FilePicker>().PickFileToSave(options));
  // A picker closed without a choice ends as a plain false: nothing is written and no message
  // comes up.
  if (!path) co_return false;

  const int size = SavePreferences::Size();
  const int quality = SavePreferences::JpegQuality();
  TrackAction("ResizeImage", QString("ImageSaved: %1").arg(size));
  TrackAction("JpegQuality", QString("ImageSaved: %1").arg(quality));
  const bool saved = co_await WritePicture(*path, SavePreferences::JpegQualityLevel(quality), size);
  // The message is detached, so the save ends without waiting for the user to close it.
  if (!saved) {
    Detach(ShowInfoDialog(GetResourceString("CantSavePhoto"), GetResourceString("CantSavePhotoAdvice")),
           "SavingTool::ShowInfoDialog");
    co_return false;
  }
  // Posted rather than awaited: the engine's choices are read in their turn on the queue, and the
  // save does not wait for the tracking.
  fContext.Queue().Post(TrackSavedEdits);
  // Counted before OfferBeta asks whether the invitation is due, so this save is already among the
  // occasions.
  kBetaInvitation.CountOccasion();
  OfferBeta();
  // The picture is already where the user wanted it, so trouble with the tile does not change the
  // answer.
  if (Service<TileUpdater>().IsAvailable()) co_await AddToLiveTile(*path);
  co_return true;
}

Task<bool> SavingTool::SaveToCameraRoll() {
  TrackAction(kSaveShareCategory, "CameraRoll");
  AnalyticsTracker::Count(AnalyticsTracker::Counter::kImageSaved);
  const bool saved = co_await WritePicture(QDir(Package::PicturesFolder()).filePath(MadeUpName()),
                                           kStandardQualityLevel, SavePreferences::kOriginalSize);
  // Success and failure both show as a status text for two seconds, where a save to a chosen file
  // reports failure in a dialog.
  fContext.Status()->SetImageActivityStatusText(GetResourceString(saved ? "SaveCameraRoll" : "CantSavePhoto"));
  fContext.Status()->HideImageActivityStatusTextAfter(kStatusTime);
  co_return saved;
}

// The engine writes to a local file first, and only a finished one is copied to `path`. An engine
// that fails halfway therefore never touches the user's file.
Task<bool> SavingTool::WritePicture(QString path, int qualityLevel, int size) {
  fContext.Status()->SetImageActivityInProgress(true);
  const QString localPath = Package::LocalFolder() + "/SavedImage/KvoImage.jpg";
  const auto write = [=](IImageEditService& engine) {
    // Each step runs only if the one before it succeeded: no folder means no engine write, and no
    // engine write means no copying.
    const bool written = QDir().mkpath(QFileInfo(localPath).path()) &&
                         engine.SaveImageToFile(localPath, qualityLevel, size) && CopyFileContent(localPath, path);
    QFile::remove(localPath);
    return written;
  };
  // Has to be asked before the write, after which the engine takes the edits for saved. If there
  // were unsaved edits and the copying then fails, the flag becomes true and HasUnsavedEdits goes
  // on answering true; if the copying succeeds, it becomes false.
  const bool hadUnsavedEdits = co_await HasUnsavedEdits();
  const bool written = co_await fContext.Queue().Run(write);
  fState.editsWrittenOnlyLocally = hadUnsavedEdits && !written;
  co_return written;
}

Task<bool> SavingTool::WriteLocalCopy(QString path) {
  const auto write = [path](IImageEditService& engine) {
    return engine.SaveImageToFile(path, kStandardQualityLevel, SavePreferences::kOriginalSize);
  };
  // Set before the write and whatever its result, since this copy is no save for the user. With
  // unsaved edits, a print leaves the flag true, and the question still comes on leaving the
  // picture.
  fState.editsWrittenOnlyLocally = co_await HasUnsavedEdits();
  co_return co_await fContext.Queue().Run(write);
}

Task<bool> SavingTool::HasUnsavedEdits() {
  if (!fContext.HasPicture()) co_return false;
  // The flag is copied as the question is put, so the queue's work does not read the tool's state.
  // It stands in for the engine's own answer, but only while there is something to undo: with
  // every edit undone, nothing can be lost.
  const auto ask = [writtenOnlyLocally = fState.editsWrittenOnlyLocally](IImageEditService& engine) {
    return engine.CanUndo() && (writtenOnlyLocally || engine.HasUnsavedChanges());
  };
  co_return co_await fContext.Queue().Run(ask);
}

Task<> SavingTool::AddToLiveTile(QString savedPath) {
  const QString path = LiveTile::NewPicturePath(savedPath);
  const auto reduce = [savedPath, path](IImageEditService& engine) {
    // The full picture is copied first and then reduced in place, so the user's own file is only
    // read.
    return CopyFileContent(savedPath, path) && engine.SaveReducedCopy(path, LiveTile::kPictureSize);
  };
  const bool reduced = co_await fContext.Queue().Run(reduce);
  if (reduced) {
    LiveTile::UpdateLiveTile(path);
  } else {
    // A copy that could not be made or reduced is removed; the stored addresses never come to name
    // it, and the tile stays as it was.
    QFile::remove(path);
  }
}

void SavingTool::OfferBeta() {
  if (!IsInvitedToBeta() || !kBetaInvitation.IsDue()) return;
  // Checked before MarkShown, so that a save made offline does not use up the invitation. The
  // check stays silent because the user asked for nothing here.
  if (!AppUtility::IsInternetAvailable(AppUtility::WhenOffline::kStaySilent)) return;
  fShowBetaInvitation(true);
  kBetaInvitation.MarkShown();
  TrackAction(kBetaInvitationCategory, QString(kBetaInvitationCategory) + "_Shown");
}

Task<> EditPageViewModel::SavePicture() {
  // Leaves PostSaveWorkflow alone, as it belongs to the save that is still running and will be
  // followed when that one ends.
  if (fSaving->State().inProgress) co_return;
  const bool saved = co_await fSaving->Save(NavigationData());
  if (saved) {
    RunPostSaveWorkflow();
  } else {
    // A cancelled or failed save drops the step that was to follow. Otherwise a later save from
    // the menu could close the window or change the picture, long after the user had given that
    // up.
    PostSaveWorkflow = SaveWorkflowSource::kNone;
    SetIsNavigationInProgress(false);
  }
}

void EditPageViewModel::RunPostSaveWorkflow() {
  // Taken out and reset before it is followed, so each request runs once and whatever the step
  // starts finds kNone. Prompts also call this directly when the user declines to save.
  switch (std::exchange(PostSaveWorkflow, SaveWorkflowSource::kNone)) {
    case SaveWorkflowSource::kBackButton: LeavingByBack = true; return BackButtonCommand.Execute();
    case SaveWorkflowSource::kCloseWindow: return AppWindow::Current().CloseNow();
    case SaveWorkflowSource::kPrevNavigation: return OpenPreviousImage();
    case SaveWorkflowSource::kNextNavigation: return OpenNextImage();
    case SaveWorkflowSource::kOpenWith:
      // The waiting photo becomes the current one before the opening starts. It is read only now,
      // so if several were handed in during the wait, the last one opens.
      SetNavigationData(fSaving->State().activatedImage);
      Detach(OpenNewOpenWithImage(), "EditPageViewModel::OpenNewOpenWithImage");
      return;
    case SaveWorkflowSource::kNone:
    case SaveWorkflowSource::kExportMenu: return;
  }
}

}  // namespace Kiravo
