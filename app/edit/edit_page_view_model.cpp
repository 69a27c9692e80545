/*
 * Ties the editor's tools, view, history and status together and carries a picture through
 * loading, resetting and leaving. The constructor wires the signals by which the tools follow the
 * open tool, the history and the layout. Work for the engine goes through a queue, which is
 * flushed before the engine is used directly. Opening a picture resets the state first and then
 * shows the loading status; leaving one cancels the loading, resets and finally reports the
 * clean-up.
 */
#include "edit/edit_page_view_model.h"

#include "edit/crop/crop_state.h"
#include "edit/lists/lists_state.h"
#include "edit/radial_blur/radial_blur_state.h"
#include "platform/local_settings.h"
#include "platform/service_locator.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/localized_strings.h"

namespace Kiravo {

using namespace std::chrono_literals;

EditPageViewModel::EditPageViewModel(IImageEditService& inImageEditService)
    : fImageEditService(inImageEditService),
      fSaving(std::make_unique<SavingTool>(*this, [this](bool shown) { fAccount->SetBetaUserIAMVisibility(shown); })),
      fQueue(inImageEditService) {
  // The crop box and the radial blur's control need the whole picture in view.
  const auto followOverlays = [this] {
    // Either condition alone keeps zooming off, and either can change by itself, so both signals
    // below lead here.
    fView->SetIsImageZoomEnabled(OpenTool() != EditTool::Crop && !fRadialBlurTool->ControlShown());
  };
  connect(this, &EditPageViewModel::OpenToolChanged, this, followOverlays);
  connect(fRadialBlurTool.get(), &RadialBlurState::ControlShownChanged, this, followOverlays);
  connect(fHistory.get(), &EditHistory::SnapshotApplied, this, [this](const EditSnapshot& snapshot) {
    fRadialBlurTool->SetRadialBlurInvertEnabled(snapshot.isRadialBlurInverted);
  });
  connect(this, &EditPageViewModel::HistoryChanged, this, [this] { fCropTool->FollowHistory(); });
  // Each change of tool drops the crop's geometry, so the next opening is arranged from a fresh
  // render.
  connect(this, &EditPageViewModel::OpenToolChanged, this, [this] { fCropTool->Forget(); });
  connect(fView.get(), &PictureView::PictureLaidOut, this, [this] { fRadialBlurTool->FollowLayout(); });
  connect(this, &EditPageViewModel::HistoryChanged, this, [this] { fRadialBlurTool->FollowHistory(); });
}

void EditPageViewModel::setThumbImage(QImage thumbnail, int index, KvoViewPreviewType type) {
  const auto show = [this, thumbnail = std::move(thumbnail), index, type] {
    if (type == KvoViewPreviewType::BORDER) {
      fFramesTool->ShowThumbnail(thumbnail);
    } else {
      fLists.ShowThumbnail(thumbnail, index, type);
    }
  };
  // The call is queued to this object's thread, so a thumbnail may come from another one. The
  // lambda owns its copy of the image, as the caller has returned by then.
  QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

EditPageViewModel::~EditPageViewModel() {
  if (fOpening.inProgress) CancelImageLoading();
  // Going through `Engine()` flushes the queue before the release.
  Engine().Release();
}

Task<> EditPageViewModel::WaitForImageActivityOnPageAsync() {
  do {
    co_await WhileAlive(this, fStatus->WaitForImageActivityToCompleteAsync());
    co_await WhileAlive(this, fQueue.Drained());
  } while (fStatus->ImageActivityInProgress());
}

// Take the reference anew for each use: jobs posted after this call are not flushed by it.
IImageEditService& EditPageViewModel::Engine() {
  fQueue.Flush();
  return fImageEditService;
}

void EditPageViewModel::LoadViewModelState(const QVariant&, const QVariantMap&, const NavigationEventArgs&) {
  DefaultState();
  fHealTool->Reset();
  fRedEyeTool->Reset();
  // Must follow `DefaultState`, which clears the status text that this sets.
  ShowLoadingStatus();
  fAccount->SetIsOrrinImage(Service<LocalSettings>().Contains("OrrinImageFileName"));
}

Task<> EditPageViewModel::backButtonPressed() {
  CancelImageLoading();
  // The page ignores its commands while this is set; `CleanUpEditorPostMsg` ends it once the reset
  // is done.
  fStatus->SetImageActivityInProgress(true);
  co_await PrepareForNewImage(&EditPageViewModel::DefaultState);
  CleanUpEditorPostMsg();
}

void EditPageViewModel::BackCommandExecute() {
  // Only the first call is reported, however often the command runs.
  if (!std::exchange(fBackReported, true)) TrackAction(kEditCategory, "Loupe:  Edit Main:  Back Button");
}

void EditPageViewModel::CleanUpEditorPostMsg() {
  // The page may stay, for other pictures of its folder, but holds none now.
  fStatus->SetIsMainControlEnabled(false);
  // `EditPage::LeaveAfterCleanUp` waits for this flag to change. `ShowLoadingStatus` takes it
  // back, so that the next clean-up is a change again.
  fStatus->SetIsCleanupDoneCompleted(true);
  fStatus->SetImageActivityInProgress(false);
}

void EditPageViewModel::DefaultState() {
  DefaultStateWithoutLeavingEditor();
  fView->SetEditImageBitmap({});
}

// Leaves the shown bitmap in place, which is all that `DefaultState` adds to it.
void EditPageViewModel::DefaultStateWithoutLeavingEditor() {
  fOpening.loaded = false;
  fOpening.firstRenderHandled = false;
  fRenders.Take();
  fView->renderedArea = {};
  fView->ImageRectCoords = {};
  // The page's error dialog returns at once for this value, so the reset shows nothing.
  SetImageLoadError(kNoLoadError);
  fStatus->SetImageActivityStatusText({});

  CollapsedState();
  fAccount->SetBetaUserIAMVisibility(false);
  fLists.ReleaseThumbLists();

  fHistory->EndUndoStep();
  fSaving->Forget();
  fHistory->SetViewOriginalEnabled(false);
  fHistory->ApplySnapshot({});
  emit EditorReset();
}

void EditPageViewModel::ShowLoadingStatus() {
  fStatus->SetIsCleanupDoneCompleted(false);
  fStatus->SetImageActivityInProgress(true);
  fStatus->SetImageActivityStatusText(GetResourceString("LoadingImage"));
}

}  // namespace Kiravo
