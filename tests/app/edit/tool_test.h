#pragma once

#include <QTest>

#include <gmock/gmock.h>

#include "edit/bridge/file_stream.h"
#include "edit/crop/aspect_ratios.h"
#include "edit/tool_context.h"
#include "harness/app_test.h"
#include "support/temporary_folder.h"

namespace Kiravo {

/// Stands in for the edit page's view model around one tool: a real engine with an 800 by 600 picture, shown whole
/// at its own size in the middle of the holder, and the page's own status and undo history. What the tool asks of the
/// view model, each change of the busy flag and of the status text, and each fitting of the picture is written down
/// in `fCalls`.
class ToolTest : public testing::Test, public ToolContext, public IEditorMVCallback {
 public:
  static constexpr QSizeF kHolder{1068, 720};
  static constexpr QRectF kPicture{134, 60, 800, 600};

  static QImage Plain() {
    QImage picture(kPicture.size().toSize(), QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture;
  }

 protected:
  /// `picture` is 800 by 600.
  explicit ToolTest(const QImage& picture = Plain()) {
    const QString path = QString::fromStdString((fFolder / "picture.png").string());
    picture.save(path);
    fEngine->Initialize(*this);
    FileStream stream(path);
    EXPECT_EQ(fEngine->LoadImageFromStream(stream), Velmora::kLoadSucceeded);
    // As the view model does: the engine keeps the ratio of the picture before, which an earlier test may have chosen.
    fEngine->SetSelectedConstraintIndex(kFreeAspectRatio);
    fView.holder = kHolder;
    fView.originalSize = kPicture.size();
    fView.renderedArea = kPicture.size();
    fView.ImageRectCoords = kPicture;
    fView.SetEditImageWidth(kPicture.width());
    fView.SetEditImageHeight(kPicture.height());
    QObject::connect(&fStatus, &EditStatus::ImageActivityInProgressChanged,
                     [this] { fCalls << (fStatus.ImageActivityInProgress() ? "busy" : "idle"); });
    QObject::connect(&fStatus, &EditStatus::ImageActivityStatusTextChanged,
                     [this] { fCalls << "status " + fStatus.ImageActivityStatusText(); });
    QObject::connect(&fView, &PictureView::PictureLaidOut, [this] { fCalls << "fit"; });
  }

  ~ToolTest() override {
    fQueue.Flush();
    fEngine->Release();
  }

  /// The engine, once it has done what was asked of it.
  IImageEditService& Engine() {
    fQueue.Flush();
    return *fEngine;
  }
  EditSnapshot Snapshot() { return EditSnapshot::Read(Engine()); }
  /// Takes back every step of the engine's history, and counts them.
  int UndoSteps() {
    int steps = 0;
    for (; Snapshot().canUndo; ++steps) Engine().UndoRedo(/*undo=*/true);
    return steps;
  }
  /// Waits until the answer to a question put to the engine now has come back. Whatever was asked before it has
  /// then been answered too, so that a check that nothing happened also catches what would come late.
  void AwaitAnswers() {
    const auto question = [](IImageEditService&) { return true; };
    EXPECT_TRUE(test::Await(fQueue.Run(question)));
  }

  EngineQueue& Queue() override { return fQueue; }
  PictureView* Picture() const override { return &fView; }
  EditStatus* Status() const override { return &fStatus; }
  EditHistory* History() const override { return &fHistory; }

  void RenderFitToScreen(bool onlyCropArea) override { fCalls << (onlyCropArea ? "render crop" : "render whole"); }
  EngineQueue::Job RenderJob(bool) override {
    return [](IImageEditService&) {};
  }
  bool HasPicture() const override { return true; }

  void ApplyEdit(EngineQueue::Job change, std::optional<int>) override {
    fCalls << "edit";
    fHistory.AddUndoEntryAndUpdateUI();
    fQueue.Post(std::move(change));
  }
  void UndoOpenTool() override { fCalls << "undo tool"; }
  void RefreshAfterHistoryChange() override { fCalls << "refresh"; }
  bool LeaveOriginalView() override { return false; }

  void OpenEditPanel(EditTool::Id id, RailTool&) override {
    fOpenTool = id;
    fHistory.StartTool();
    fCalls << "open " + QString::number(int(id));
  }
  void CollapsedState() override { fCalls << "close"; }
  EditTool::Id OpenTool() const override { return fOpenTool; }

  void setThumbImage(QImage, int, KvoViewPreviewType) override {}
  void setImage(QImage, QRectF, KvoViewLayerType, KvoViewStatusType) override {}
  void imageLoaded() override {}
  void imageLoadError(int) override {}

  test::TemporaryFolder fFolder;
  const std::shared_ptr<IImageEditService> fEngine = CreateImageEditService();
  EngineQueue fQueue{*fEngine};
  mutable PictureView fView;
  mutable EditStatus fStatus;
  mutable EditHistory fHistory{fQueue};
  QStringList fCalls;
  EditTool::Id fOpenTool = EditTool::None;
};

}  // namespace Kiravo
