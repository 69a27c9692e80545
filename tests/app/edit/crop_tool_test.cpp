#include "edit/crop/crop_tool.h"

#include <QTest>

#include <gmock/gmock.h>

#include "edit/bridge/file_stream.h"
#include "support/temporary_folder.h"

namespace Kiravo {
namespace {

constexpr QSizeF kHolder(1068, 720);
// Where an 800 by 600 picture lies in that holder, within its margins.
constexpr QRectF kWholeBox(134, 60, 800, 600);

int RatioIndex(const char* name) {
  const auto& ratios = AspectRatios();
  const auto found =
      std::ranges::find_if(ratios, [name](const AspectRatio& ratio) { return qstrcmp(ratio.name, name) == 0; });
  if (found == ratios.end()) throw std::invalid_argument(name);
  return int(found - ratios.begin());
}

/// The crop tool alone, on a real engine with a picture, in place of the edit page's view model.
class CropToolTest : public testing::Test, public ToolContext, public IEditorMVCallback {
 protected:
  CropToolTest() {
    const QString path = QString::fromStdString((fFolder / "picture.png").string());
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path);
    fEngine->Initialize(*this);
    FileStream stream(path);
    EXPECT_EQ(fEngine->LoadImageFromStream(stream), Velmora::kLoadSucceeded);
  }

  ~CropToolTest() override {
    fQueue.Flush();
    fEngine->Release();
  }

  /// The engine's settings, once it has done what was asked of it.
  EditSnapshot Engine() {
    fQueue.Flush();
    return EditSnapshot::Read(*fEngine);
  }

  /// Opens the tool and lays it out, as the first render would.
  void OpenAndLayOut() {
    fTool.Open();
    fTool.FollowRender(Engine());
    fCalls.clear();
  }

  EngineQueue& Queue() override { return fQueue; }
  QSizeF Holder() const override { return kHolder; }
  QSizeF OriginalImageSize() const override { return {800, 600}; }
  void ShowTransform(const PictureTransform& transform) override { fShown = transform; }
  void Render(bool onlyCropArea) override { fCalls << (onlyCropArea ? "render crop" : "render whole"); }
  EngineQueue::Job RenderJob(bool) override {
    return [](IImageEditService&) {};
  }
  void WaitForRender() override { fCalls << "wait"; }
  void ApplyEdit(EngineQueue::Job change, std::optional<int>) override {
    fCalls << "edit";
    fQueue.Post(std::move(change));
  }
  void BeginUndoStep() override { fCalls << "undo step"; }
  void UndoOpenTool() override { fCalls << "undo tool"; }
  void RefreshAfterHistoryChange() override { fCalls << "refresh"; }
  bool LeaveOriginalView() override { return false; }
  void OpenPanel(SelectedEdit tool) override { fCalls << (tool == SelectedEdit::kCrop ? "open crop" : "open other"); }
  void ClosePanels() override { fCalls << "close"; }

  void setThumbImage(QImage, int, KvoViewPreviewType) override {}
  void setImage(QImage, QRectF, KvoViewLayerType, KvoViewStatusType) override {}
  void imageLoaded() override {}
  void imageLoadError(int) override {}

  test::TemporaryFolder fFolder;
  const std::shared_ptr<IImageEditService> fEngine = CreateImageEditService();
  EngineQueue fQueue{*fEngine};
  CropTool fTool{*this};
  QStringList fCalls;
  PictureTransform fShown;
};

TEST_F(CropToolTest, OpensOnAWholeRenderAndLaysTheBoxOverThePictureWhenItArrives) {
  fTool.Open();
  EXPECT_EQ(fCalls, QStringList({"open crop", "wait", "render whole"}));
  EXPECT_TRUE(fTool.State().InternalBox().isEmpty());

  fTool.FollowRender(Engine());
  EXPECT_EQ(fTool.State().InternalBox(), kWholeBox);
  EXPECT_EQ(fShown.size, QSizeF(800, 600));
  EXPECT_EQ(fShown.translation, QPointF(0, 0));
  EXPECT_GT(fTool.State().StraightenMaximum(), 0);

  fTool.Commit();
  EXPECT_EQ(fCalls.mid(3), QStringList({"close", "render crop"}));
}

TEST_F(CropToolTest, ADragReachesTheEngineOnlyAtItsEndAsOneUndoStep) {
  OpenAndLayOut();
  fTool.DragStarted();
  fTool.DragHandles(Qt::LeftEdge, {100, 0});
  EXPECT_EQ(fTool.State().InternalBox().left(), kWholeBox.left() + 100);
  fTool.DragHandles(Qt::LeftEdge, {200, 0});
  EXPECT_EQ(Engine().crop.left, 0) << "nothing during the drag";

  fTool.DragCompleted();
  EXPECT_NEAR(Engine().crop.left, 0.25, 1e-3);
  EXPECT_TRUE(fCalls.contains("undo step"));
  EXPECT_FALSE(fCalls.contains("render whole")) << "the box already shows it";
}

TEST_F(CropToolTest, ARatioShapesTheBoxAndIsKeptByTheEngine) {
  OpenAndLayOut();
  const int square = RatioIndex("1x1");
  fTool.SelectAspectRatio(square);
  EXPECT_EQ(fTool.State().InternalBox().width(), fTool.State().InternalBox().height());
  EXPECT_EQ(fTool.State().SelectedConstraintIndex(), square);
  EXPECT_EQ(Engine().constraintIndex, square);
  EXPECT_EQ(fCalls, QStringList({"undo step", "render whole"}));

  fCalls.clear();
  fTool.SelectAspectRatio(square);
  EXPECT_EQ(fCalls, QStringList()) << "the same ratio again changes nothing";
}

TEST_F(CropToolTest, ATurnIsMadeByTheEngineAndTheBoxFollowsIt) {
  OpenAndLayOut();
  fTool.Rotate(/*clockwise=*/true);
  const auto isPortrait = [&] {
    const QRectF box = fTool.State().InternalBox();
    return std::abs(box.width() / box.height() - 0.75) < 1e-6 && QRectF({}, kHolder).contains(box);
  };
  EXPECT_TRUE(QTest::qWaitFor(isPortrait))
      << fTool.State().InternalBox().width() << 'x' << fTool.State().InternalBox().height();
  EXPECT_EQ(fCalls, QStringList({"edit"}));
  EXPECT_NE(Engine().orientation, KvoImageOrientation::FQImageOrientationNormal);

  fTool.Reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return fTool.State().InternalBox() == kWholeBox; }));
  EXPECT_EQ(Engine().orientation, KvoImageOrientation::FQImageOrientationNormal);
}

TEST_F(CropToolTest, CancelTakesBackTheVisitBeforeThePanelCloses) {
  OpenAndLayOut();
  fTool.Cancel();
  EXPECT_EQ(fCalls, QStringList({"undo tool", "close", "refresh"}));
}

TEST_F(CropToolTest, NothingButOpeningActsBeforeTheBoxIsLaidOutOrAfterItIsForgotten) {
  const std::function<void()> actions[] = {
      [&] { fTool.DragStarted(); },
      [&] { fTool.DragHandles(Qt::RightEdge, {-50, 0}); },
      [&] { fTool.DragBox({10, 10}); },
      [&] { fTool.DragCompleted(); },
      [&] { fTool.Straighten(5); },
      [&] { fTool.SelectAspectRatio(RatioIndex("1x1")); },
      [&] { fTool.Rotate(/*clockwise=*/false); },
      [&] { fTool.AddOrRemoveBorders(false); },
      [&] { fTool.FollowHolder(); },
  };
  for (const bool forgotten : {false, true}) {
    if (forgotten) {
      OpenAndLayOut();
      fTool.Forget();
      EXPECT_TRUE(fTool.State().InternalBox().isEmpty());
    }
    for (const auto& action : actions) action();
    EXPECT_EQ(fCalls, QStringList());
    const EditSnapshot engine = Engine();
    EXPECT_EQ(engine.crop.left, 0);
    EXPECT_EQ(engine.crop.angle, 0);
    EXPECT_EQ(engine.orientation, KvoImageOrientation::FQImageOrientationNormal);
  }
}

}  // namespace
}  // namespace Kiravo
