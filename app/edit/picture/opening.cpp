/*
 * Takes a file from its path to the first render. Each open replaces the stop source, which
 * cancels the open before it, and every later step checks its token after waiting, so that a late
 * result is dropped. A rough picture is decoded in the background while the engine, reached
 * through its queue, checks the camera profile and loads the file. Success ends in a request for a
 * render, failure in an error state with the main controls disabled.
 */
#include <QFileInfo>

#include <functional>

#include "controls/dialogs.h"
#include "edit/bridge/file_stream.h"
#include "edit/crop/aspect_ratios.h"
#include "edit/edit_page_view_model.h"
#include "edit/hints/hints.h"
#include "edit/picture/fitting.h"
#include "edit/picture/quick_decode.h"
#include "platform/deployment.h"
#include "platform/failures.h"
#include "services/analytics.h"
#include "services/camera_profiles.h"
#include "services/localized_strings.h"
#include "xaml/app_window.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

// Starts out as a failure, so a job that leaves early needs to set nothing.
struct LoadOutcome {
  int result = Velmora::kLoadFailed;
  QSizeF originalSize;
  QString reason;
};

/// What the person is told of a path that names no file, or one that the system would not open; empty for a file.
QString WhyUnreadable(const FileStream& stream) {
  if (stream.IsNoFile()) return GetResourceString("NotAFileText");
  if (stream.SystemReason().isEmpty()) return {};
  return GetResourceString("UnreadableFileText").arg(stream.SystemReason());
}

/// The camera whose profile a raw file needs. A file that cannot be read names none, and fails when it is loaded.
QString CameraNeedingProfile(IImageEditService& engine, const QString& path) {
  FileStream stream(path);
  const bool needsProfile = engine.ReadRawImage(stream) == Velmora::kLoadSucceeded && engine.HasCameraProfile();
  return needsProfile ? engine.GetCameraModelName() : QString();
}

}  // namespace

// Without a list of neighbours both directions are off. In a list of three, index 0 allows only
// the next image and index 2 only the previous one.
void EditPageViewModel::SetNavigationData(const NewImageData& image) {
  fOpening.navigation = image;
  SetHasPreviousImage(image.NeighbourFiles && image.Index > 0);
  SetHasNextImage(image.NeighbourFiles && image.Index + 1 < image.NeighbourFiles->size());
}

void EditPageViewModel::UpdateTitleBarImageName(const QString& title) {
  SetImageName(title);
  AppWindow::Current().SetSubject(title);
}

Task<> EditPageViewModel::OpenAndInitializeImage() {
  if (!std::exchange(fOpening.engineInitialized, true)) Engine().Initialize(*this);
  // Stops the open before this one and leaves a fresh source in its place, from which the token is
  // then taken. The other way round, this open would cancel itself.
  std::exchange(fOpening.cancellation, {}).request_stop();
  const std::stop_token token = fOpening.cancellation.get_token();
  // A copy, since the navigation data may move on to another file while this coroutine waits.
  const QString path = fOpening.navigation.File;

  fOpening.inProgress = true;
  ShowLoadingStatus();
  UpdateTitleBarImageName(QFileInfo(path).fileName());
  Detach(ShowQuickDecodedPicture(path, token), "EditPageViewModel::ShowQuickDecodedPicture");

  const bool wanted = co_await CheckCameraProfileBeforeOpen(path, token);
  // The check also answers true when it was cancelled, so the token has to be looked at before the
  // answer is used.
  if (token.stop_requested()) co_return;
  if (wanted) {
    Detach(LoadPictureStep(path, token), "EditPageViewModel::LoadPictureStep");
  } else {
    BackButtonCommand.Execute();
  }
}

Task<> EditPageViewModel::OpenNewOpenWithImage() {
  CancelImageLoading();
  const std::stop_token token = fOpening.cancellation.get_token();
  // Set after the cancelling, which clears this flag.
  fStatus->SetImageActivityInProgress(true);
  co_await PrepareForNewImage(&EditPageViewModel::DefaultStateWithoutLeavingEditor);
  // If another open began during the wait, this one ends here. The navigation data already names
  // the newer file, and the newer call opens it.
  if (!token.stop_requested()) Detach(OpenAndInitializeImage(), "EditPageViewModel::OpenAndInitializeImage");
}

void EditPageViewModel::OpenNeighbour(int step) {
  // Guards the index for steps of -1 and 1: at index 0 a step of -1 stops here, before the list is
  // read.
  if (!(step < 0 ? HasPreviousImage() : HasNextImage())) return;
  EndImageNavigationHint();
  NewImageData neighbour = NewImageData::ForFile(NavigationData().NeighbourFiles->at(NavigationData().Index + step));
  neighbour.NeighbourFiles = NavigationData().NeighbourFiles;
  neighbour.Index = NavigationData().Index + step;
  SetNavigationData(neighbour);
  Detach(OpenNewOpenWithImage(), "EditPageViewModel::OpenNewOpenWithImage");
}

void EditPageViewModel::CancelImageLoading() {
  std::exchange(fOpening.cancellation, {}).request_stop();
  fOpening.inProgress = false;
  SetIsNavigationInProgress(false);
  fStatus->SetImageActivityInProgress(false);
  if (fOpening.engineInitialized) fImageEditService.CancelRender();
}

// Empties the engine on its queue first and resets the page only once that is done. Before the
// engine's first use there is nothing to release, and the reset runs at once.
Task<> EditPageViewModel::PrepareForNewImage(void (EditPageViewModel::*reset)()) {
  fOpening.loaded = false;
  const auto close = [](IImageEditService& engine) {
    for (const KvoViewPreviewType type : {LOOKS, ADJUST, BORDER}) engine.ReleasePreviews(type);
    engine.ClearForLoad();
    return true;
  };
  if (fOpening.engineInitialized) co_await fQueue.Run(close);
  std::invoke(reset, this);
}

// The path is taken by value because the coroutine outlives the caller's string.
Task<> EditPageViewModel::ShowQuickDecodedPicture(QString path, std::stop_token token) {
  // Room and ratio are copied before the work leaves for the background, so the view is not read
  // there. A room of 1000 by 800 at a ratio of 2 allows 2000 by 1600 pixels.
  const auto decode = [path, room = RoomForPicture(fView->holder), ratio = fView->devicePixelRatio] {
    return DecodeScaledPicture(path, room * ratio);
  };
  const QuickPicture quick = co_await WhileAlive(this, RunInBackground(decode));
  // Wanted while the file loads, and then until the engine's first render has been handled; any
  // later it would cover the better picture.
  const bool stillWanted = fOpening.inProgress || (fOpening.loaded && !fOpening.firstRenderHandled);
  if (token.stop_requested() || !stillWanted || quick.picture.isNull()) co_return;
  fView->renderedArea = quick.fullSize;
  // The decoder has already turned the picture upright. A further turn would put it on its side.
  fView->orientation = FQImageOrientationNormal;
  RescaleImage();
  fView->SetEditImageBitmap(quick.picture);
}

Task<bool> EditPageViewModel::CheckCameraProfileBeforeOpen(QString path, std::stop_token token) {
  // Without a service to fetch profiles from, the file need not be read twice.
  if (!IsConfigured(DeploymentKey::kCameraProfilesAddress)) co_return true;
  const auto askCamera = [path](IImageEditService& engine) { return CameraNeedingProfile(engine, path); };
  const QString model = co_await fQueue.Run(askCamera);
  if (model.isEmpty()) co_return true;
  const bool present = co_await WhileAlive(this, AppUtility::EnsureCameraProfileAsync(model));
  // Once cancelled, no question is put to the user; the caller drops the answer.
  if (present || token.stop_requested()) co_return true;
  co_return co_await WhileAlive(this, AskToContinueWithoutCameraProfile());
}

Task<> EditPageViewModel::LoadPictureStep(QString path, std::stop_token token) {
  const auto load = [path, token](IImageEditService& engine) {
    LoadOutcome outcome;
    // Spares the engine a file that was given up while the job waited in the queue. The outcome is
    // not used, as the token is checked again below.
    if (token.stop_requested()) return outcome;
    FileStream stream(path);
    outcome.result = engine.LoadImageFromStream(stream);
    if (outcome.result == Velmora::kLoadKindRefused) outcome.reason = engine.GetRefusalReason();
    // Asked within the job, while the stream still exists.
    if (outcome.result == Velmora::kLoadFailed) outcome.reason = WhyUnreadable(stream);
    if (outcome.result != Velmora::kLoadSucceeded) return outcome;
    outcome.originalSize = engine.GetOriginalImageSize();
    // The engine would keep that of the picture before.
    engine.SetSelectedConstraintIndex(kFreeAspectRatio);
    return outcome;
  };
  const LoadOutcome outcome = co_await fQueue.Run(load);
  if (token.stop_requested()) co_return;
  if (outcome.result == Velmora::kLoadSucceeded) {
    ApplyLoadedPicture(outcome.originalSize);
  } else {
    ApplyLoadError(outcome.result, outcome.reason);
  }
}

void EditPageViewModel::imageLoaded() {
  const auto askSize = [](IImageEditService& engine) { return engine.GetOriginalImageSize(); };
  fQueue.Ask(askSize, [this](QSizeF size) { ApplyLoadedPicture(size); });
}

void EditPageViewModel::imageLoadError(int code) {
  // Queued, so the error is handled on this object's own thread, whichever thread reports it.
  QMetaObject::invokeMethod(this, [this, code] { ApplyLoadError(code); }, Qt::QueuedConnection);
}

void EditPageViewModel::ApplyLoadedPicture(QSizeF originalSize) {
  fView->originalSize = originalSize;
  fOpening.inProgress = false;
  fOpening.loaded = true;
  fStatus->SetIsMainControlEnabled(true);
  AnalyticsTracker::Count(AnalyticsTracker::Counter::kImageOpened);
  // Comes last, because the render job copies the original size as it is made.
  RenderFitToScreen(true);
}

void EditPageViewModel::ApplyLoadError(int code, const QString& reason) {
  fOpening.inProgress = false;
  // Stored before the error is set below, so that whoever reacts to the error finds the reason
  // that belongs to it.
  fOpening.failureReason = reason;
  fView->SetEditImageBitmap({});
  fStatus->SetImageActivityStatusText({});
  fStatus->SetImageActivityInProgress(false);
  // Until another picture opens, nothing may act as though this one had.
  fStatus->SetIsMainControlEnabled(false);
  SetImageLoadError(code == Velmora::kLoadOutOfMemory   ? kImageTooLarge
                    : code == Velmora::kLoadKindRefused ? kImageNotSupported
                                                        : kGenericLoadError);
}

}  // namespace Kiravo
