#pragma once

#include <QTest>

#include <gmock/gmock.h>

#include "edit/bridge/file_stream.h"
#include "edit/tool_context.h"
#include "harness/app_test.h"
#include "support/temporary_folder.h"

namespace Kiravo {

/// Stands in for the edit page's view model around one tool: a real engine with an 800 by 600 picture, shown whole
/// at its own size in the middle of the holder. What the tool asks of the editor is written down in `fCalls`.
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
    fView.holder = kHolder;
    fView.originalSize = kPicture.size();
    fView.renderedArea = kPicture.size();
    fView.ImageRectCoords = kPicture;
    fView.SetEditImageWidth(kPicture.width());
    fView.SetEditImageHeight(kPicture.height());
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
  /// Waits until the answer to a question put to the engine now has come back. Whatever was asked before it has
  /// then been answered too, so that a check that nothing happened also catches what would come late.
  void AwaitAnswers() {
    const auto question = [](IImageEditService&) { return true; };
    EXPECT_TRUE(test::Await(fQueue.Run(question)));
  }

  EngineQueue& Queue() override { return fQueue; }
  const PictureView& View() const override { return fView; }
  void FitPicture() override { fCalls << "fit"; }
  void ShowTransform(const PictureTransform& transform) override { fShown = transform; }

  void Render(bool onlyCropArea) override { fCalls << (onlyCropArea ? "render crop" : "render whole"); }
  EngineQueue::Job RenderJob(bool) override {
    return [](IImageEditService&) {};
  }
  bool HasPicture() const override { return true; }
  bool IsBusy() const override { return fBusy; }
  void SetBusy(bool busy) override {
    fBusy = busy;
    fCalls << (busy ? "busy" : "idle");
  }
  void ShowStatus(const QString& text) override { fCalls << "status " + text; }
  void HideStatusAfter(std::chrono::seconds time) override { fCalls << QString("hide after %1 s").arg(time.count()); }

  void ApplyEdit(EngineQueue::Job change, std::optional<int>) override {
    fCalls << "edit";
    fQueue.Post(std::move(change));
  }
  void BeginUndoStep() override { fCalls << "undo step"; }
  void EndUndoStep() override { fCalls << "end step"; }
  // On the queue's thread.
  void RecordUndoStep(IImageEditService& engine) override { fRecorded += engine.AddUndoEntry(); }
  void DropUndoStep(IImageEditService& engine) override { fDropped += engine.RemoveLastUndoEntry(); }
  void UndoOpenTool() override { fCalls << "undo tool"; }
  void RefreshAfterHistoryChange() override { fCalls << "refresh"; }
  bool LeaveOriginalView() override { return false; }

  void OpenPanel(EditTool::Id tool) override {
    fOpenTool = tool;
    fCalls << "open " + QString::number(int(tool));
  }
  void ClosePanels() override { fCalls << "close"; }
  EditTool::Id OpenTool() const override { return fOpenTool; }

  void setThumbImage(QImage, int, KvoViewPreviewType) override {}
  void setImage(QImage, QRectF, KvoViewLayerType, KvoViewStatusType) override {}
  void imageLoaded() override {}
  void imageLoadError(int) override {}

  test::TemporaryFolder fFolder;
  const std::shared_ptr<IImageEditService> fEngine = CreateImageEditService();
  EngineQueue fQueue{*fEngine};
  PictureView fView;
  QStringList fCalls;
  bool fBusy = false;
  EditTool::Id fOpenTool = EditTool::None;
  std::atomic<int> fRecorded = 0;
  std::atomic<int> fDropped = 0;
  PictureTransform fShown;
};

}  // namespace Kiravo
