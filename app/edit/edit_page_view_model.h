#pragma once

#include <QPointer>

#include <stop_token>

#include "accounts/sign_in/account_flags.h"
#include "edit/bar/edit_bar.h"
#include "edit/bar/edit_history.h"
#include "edit/bridge/edit_snapshot.h"
#include "edit/bridge/engine_queue.h"
#include "edit/crop/crop_tool.h"
#include "edit/edit_types.h"
#include "edit/hints/hints.h"
#include "edit/lists/adjust_tool.h"
#include "edit/lists/frames_tool.h"
#include "edit/lists/looks_tool.h"
#include "edit/picture/picture_state.h"
#include "edit/picture/picture_view.h"
#include "edit/picture/status.h"
#include "edit/radial_blur/radial_blur_tool.h"
#include "edit/retouch/heal_tool.h"
#include "edit/retouch/red_eye_tool.h"
#include "edit/save/saving_tool.h"
#include "edit/zoom/picture_zoom.h"
#include "platform/failures.h"
#include "services/new_image_data.h"
#include "xaml/observable_property.h"

namespace Kiravo {

/// What the edit page shows and every edit it can make: the objects that markup reads by subject, the picture's view,
/// status, history, accounts and tools, and what joins them, which the tools use as their context. There is one for
/// the whole run, and it belongs to the interface thread. Each group of members is defined in the folder that its
/// heading names.
class EditPageViewModel : public Kiravo::ManagedViewModelBase, public IEditorMVCallback, public ToolContext {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditPageViewModel is made by its page")
  Q_PROPERTY(Kiravo::PictureView* Picture READ Picture CONSTANT)
  Q_PROPERTY(Kiravo::EditStatus* Status READ Status CONSTANT)
  Q_PROPERTY(Kiravo::EditHistory* History READ History CONSTANT)
  Q_PROPERTY(Kiravo::EditBar* Bar READ Bar CONSTANT)
  Q_PROPERTY(Kiravo::PictureZoom* Zoom READ Zoom CONSTANT)
  Q_PROPERTY(Kiravo::EditHints* Hints READ Hints CONSTANT)
  Q_PROPERTY(Kiravo::AccountFlags* Account READ Account CONSTANT)
  Q_PROPERTY(Kiravo::CropTool* Crop READ Crop CONSTANT)
  Q_PROPERTY(Kiravo::FramesTool* Frames READ Frames CONSTANT)
  Q_PROPERTY(Kiravo::AdjustTool* Adjust READ Adjust CONSTANT)
  Q_PROPERTY(Kiravo::LooksTool* Looks READ Looks CONSTANT)
  Q_PROPERTY(Kiravo::RadialBlurTool* RadialBlur READ RadialBlur CONSTANT)
  Q_PROPERTY(Kiravo::HealTool* Heal READ Heal CONSTANT)
  Q_PROPERTY(Kiravo::RedEyeTool* RedEye READ RedEye CONSTANT)
  Q_PROPERTY(Kiravo::EditTool::Id OpenTool READ OpenTool NOTIFY OpenToolChanged)

 public:
  explicit EditPageViewModel(IImageEditService& inImageEditService);
  ~EditPageViewModel() override;

  // ---- The engine ----

  /// For calls that the engine answers at once. It first lets the queue run dry, so that calls keep their order;
  /// it must therefore not be used while `ImageActivityInProgress`.
  IImageEditService& Engine();
  /// For everything else.
  EngineQueue& Queue() override { return fQueue; }

  // ---- picture/: status ----

  EditStatus* Status() const override { return fStatus.get(); }
  /// Ends when no operation is running and the engine is free.
  Task<> WaitForImageActivityOnPageAsync();

  // ---- Arriving and leaving ----

  void LoadViewModelState(const QVariant& navigationParameter, const QVariantMap& savedState,
                          const NavigationEventArgs& navigation) override;
  /// Closes the picture and has the page go back, without asking.
  Task<> backButtonPressed();
  void CleanUpEditorPostMsg();

  const RelayCommand BackButtonCommand{[this] { Detach(backButtonPressed(), "EditPageViewModel::backButtonPressed"); }};
  /// Only reports that the user went back, and only the first time.
  const RelayCommand BackCommand{[this] { BackCommandExecute(); }};

  // ---- picture/: opening ----

  /// The name of the open file.
  KIRAVO_PROPERTY(QString, ImageName);
  KIRAVO_PROPERTY(bool, HasPreviousImage);
  KIRAVO_PROPERTY(bool, HasNextImage);
  KIRAVO_PROPERTY(bool, IsNavigationInProgress);
  /// A `LoadError`.
  KIRAVO_PROPERTY(int, ImageLoadError, kNoLoadError);

  const NewImageData& NavigationData() const { return fOpening.navigation; }
  void SetNavigationData(const NewImageData& image);
  bool IsImageLoadInProgress() const { return fOpening.inProgress; }
  bool HasPicture() const override { return fOpening.loaded; }
  /// Why the file that the load error is about did not open: the engine's refusal, or what the system said of a file
  /// that it could not read; else empty.
  const QString& LoadFailureReason() const { return fOpening.failureReason; }

  /// Opens the file of the navigation data in an empty editor.
  Task<> OpenAndInitializeImage();
  /// Closes the picture, without asking, and opens the file of the navigation data.
  Task<> OpenNewOpenWithImage();
  void OpenPreviousImage() { OpenNeighbour(-1); }
  void OpenNextImage() { OpenNeighbour(+1); }
  void CancelImageLoading();
  void UpdateTitleBarImageName(const QString& title);

  void imageLoaded() override;
  void imageLoadError(int code) override;

  // ---- picture/: showing ----

  PictureView* Picture() const override { return fView.get(); }
  /// The zoom's button and panel, the viewer around the picture and the picture's pinch and pan.
  PictureZoom* Zoom() const { return fZoom.get(); }

  void RenderFitToScreen(bool inRenderOnlyCropArea) override;
  EngineQueue::Job RenderJob(bool renderOnlyCropArea) override;
  /// Every tool but the crop tool shows the picture as it would be saved.
  bool ShowsOnlyCropArea() const { return OpenTool() != EditTool::Crop; }
  /// Fits and centres the picture, as it was last rendered, unless the crop tool places it.
  void RescaleImage();

  void setImage(QImage render, QRectF area, KvoViewLayerType layer, KvoViewStatusType status) override;

  // ---- panel/ ----

  EditTool::Id OpenTool() const override { return fOpenTool; }
  void OpenEditPanel(EditTool::Id id, RailTool& tool) override;
  void CollapsedState() override;

  // ---- bar/: history, compare and auto fix ----

  /// Also the state of undo, redo, compare and auto fix.
  EditHistory* History() const override { return fHistory.get(); }
  /// Undo, redo, auto fix and compare, as the bar's buttons ask for them.
  EditBar* Bar() const { return fBar.get(); }

  void ApplyEdit(EngineQueue::Job change, std::optional<int> subject = {}) override;
  void UndoOpenTool() override;
  void RefreshAfterHistoryChange() override;
  bool LeaveOriginalView() override;

  const RelayCommand UndoCommand{[this] { StepThroughHistory(/*undo=*/true); }};
  const RelayCommand RedoCommand{[this] { StepThroughHistory(/*undo=*/false); }};
  const RelayCommand ViewOriginalCommand{[this] { ViewOriginal(); }};
  const RelayCommand AutoFixCommand{[this] { Detach(AutoFixImage(), "EditPageViewModel::AutoFixImage"); }};

  // ---- hints/ ----

  /// The notices that come and go at the top of the picture.
  EditHints* Hints() const { return fHints.get(); }

  // ---- lists/ ----

  /// The lists of the looks, the adjustments and the frames, and their sliders.
  ListsState* Lists() const { return &fLists; }
  /// The tool that the looks panel calls.
  LooksTool* Looks() const { return fLooksTool.get(); }

  void setThumbImage(QImage thumbnail, int index, KvoViewPreviewType type) override;

  // ---- lists/: adjust and frames ----

  /// The tools that the adjust and the frames panels call.
  AdjustTool* Adjust() const { return fAdjustTool.get(); }

  FramesTool* Frames() const { return fFramesTool.get(); }

  // ---- crop/ ----

  /// The tool that the crop panel and the crop box call.
  CropTool* Crop() const { return fCropTool.get(); }

  // ---- radial_blur/ ----

  /// The tool that the radial blur's control calls.
  RadialBlurTool* RadialBlur() const { return fRadialBlurTool.get(); }

  // ---- retouch/ ----

  /// The tools that the red eye and the heal panels and the overlay over the picture call.
  RedEyeTool* RedEye() const { return fRedEyeTool.get(); }
  HealTool* Heal() const { return fHealTool.get(); }

  // ---- share/ ----

  /// Writes a copy of at most 2048 pixels, at the two texts joined as they are.
  Task<bool> CreateCurrentRenditionForShare(QString directoryPath, QString fileName);
  /// At full size; null if it cannot be made.
  Task<QImage> CreatePrintPicture();

  // ---- save/ ----

  bool IsSaving() const { return fSaving->State().inProgress; }
  /// Whether closing the picture would lose edits.
  Task<bool> IsImageChangedAfterLastSaved() { return fSaving->HasUnsavedEdits(); }
  /// What `SaveWorkflowSource::kOpenWith` will open.
  void SetActivatedImage(const NewImageData& image) { fSaving->State().activatedImage = image; }
  const NewImageData& ActivatedImage() const { return fSaving->State().activatedImage; }
  void RunPostSaveWorkflow();

  const RelayCommand SavePictureCommand{[this] { Detach(SavePicture(), "EditPageViewModel::SavePicture"); }};
  SaveWorkflowSource PostSaveWorkflow = SaveWorkflowSource::kNone;
  /// The editor is being left because the user went back, not because its picture could not be opened.
  bool LeavingByBack = false;

  // ---- settings/: signing in ----

  /// The sign-in panel, the Facebook dialog and the other panels of the accounts, and the invitation of beta users.
  AccountFlags* Account() const { return fAccount.get(); }

  /// Taken once by a sign-in that succeeds.
  SignInAction PendingSignInAction = SignInAction::kNone;
  /// An entry of the adjustments that was tapped while the user had to sign in first.
  void KeepAdjustmentEntryForSignIn(const ThumbListItemData& item);
  void HandleCorrectionChangeAfterSignIn();

 signals:
  /// The picture has been closed, and each tool should forget what it knew of it.
  void EditorReset();
  /// An undo, a redo or an auto fix has changed the settings behind the open tool's back.
  void HistoryChanged();
  void OpenToolChanged();

 private:
  /// The state of an editor without a picture.
  void DefaultState();
  /// The same for the next picture, but the picture before shows until the next one has been decoded, so that the
  /// page is never empty between them.
  void DefaultStateWithoutLeavingEditor();
  void SetOpenTool(EditTool::Id tool);
  void ShowLoadingStatus();
  void BackCommandExecute();

  // picture/
  void OpenNeighbour(int step);
  /// Closes the picture in the engine, and then brings the page to `reset`.
  Task<> PrepareForNewImage(void (EditPageViewModel::*reset)());
  Task<> ShowQuickDecodedPicture(QString path, std::stop_token token);
  Task<bool> CheckCameraProfileBeforeOpen(QString path, std::stop_token token);
  Task<> LoadPictureStep(QString path, std::stop_token token);
  void ApplyLoadedPicture(QSizeF originalSize);
  void ApplyLoadError(int code, const QString& reason = {});
  void ShowRender(const Render& render);

  // bar/
  void StepThroughHistory(bool undo);
  void ViewOriginal();
  Task<> AutoFixImage();

  // save/
  Task<> SavePicture();

  IImageEditService& fImageEditService;
  bool fBackReported = false;

  EditTool::Id fOpenTool = EditTool::None;
  /// The tool of the rail that is open, which closes itself when the panels are hidden.
  RailTool* fOpenRailTool = nullptr;
  const std::unique_ptr<EditStatus> fStatus = std::make_unique<EditStatus>();
  const std::unique_ptr<AccountFlags> fAccount = std::make_unique<AccountFlags>();
  /// Before the queue, whose jobs use it.
  const std::unique_ptr<EditHistory> fHistory = std::make_unique<EditHistory>(fQueue);
  PictureOpening fOpening;
  const std::unique_ptr<PictureView> fView = std::make_unique<PictureView>();
  const std::unique_ptr<PictureZoom> fZoom = std::make_unique<PictureZoom>(*this);
  const std::unique_ptr<EditHints> fHints = std::make_unique<EditHints>(*this);
  const std::unique_ptr<EditBar> fBar = std::make_unique<EditBar>(*this, *fHints);
  RenderMailbox fRenders;
  mutable ListsState fLists;
  const std::unique_ptr<RadialBlurTool> fRadialBlurTool = std::make_unique<RadialBlurTool>(*this);
  const std::unique_ptr<LooksTool> fLooksTool = std::make_unique<LooksTool>(*this, fLists);
  const std::unique_ptr<FramesTool> fFramesTool = std::make_unique<FramesTool>(*this, *fLists.Borders());
  const std::unique_ptr<AdjustTool> fAdjustTool = std::make_unique<AdjustTool>(*this, fLists, *fRadialBlurTool);
  const std::unique_ptr<CropTool> fCropTool = std::make_unique<CropTool>(*this);
  const std::unique_ptr<HealTool> fHealTool = std::make_unique<HealTool>(*this);
  const std::unique_ptr<RedEyeTool> fRedEyeTool = std::make_unique<RedEyeTool>(*this);
  const std::unique_ptr<SavingTool> fSaving;
  QPointer<const ThumbListItemData> fAdjustmentEntryForSignIn;

  /// Last, so that its jobs have ended before anything they use goes.
  EngineQueue fQueue;
};

}  // namespace Kiravo
