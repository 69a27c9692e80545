/*
 * Drives a SavingTool against the real engine and the picture that ToolTest loads, with the file
 * pickers answered from paths the test queues in fDesktop.pickedFiles. The tests follow the
 * picture from edited to saved: what lands on disk, whether edits still count as unsaved, and
 * whether the busy flag drops again. The fixture is itself the context given to the tool, so
 * status and busy changes during a save show up in fCalls.
 */
#include "edit/save/saving_tool.h"

#include <QFile>
#include <QRegularExpression>

#include "edit/tool_test.h"
#include "harness/app_test.h"
#include "harness/fake_desktop.h"

namespace Kiravo {
namespace {

using test::Await;

class SavingToolTest : public ToolTest {
 protected:
  SavingToolTest() { fDesktop.Install(); }
  // Runs before the members are destroyed, so the services are reset while fDesktop still exists.
  ~SavingToolTest() override { ServiceLocator::Default().Reset(); }

  QString PathOf(const char* name) const { return QString::fromStdString((fFolder / name).string()); }

  /// Turns the picture, as one undo step.
  void Edit() {
    Engine().AddUndoEntry();
    Engine().Rotate(/*clockwise=*/true);
  }

  test::FakeDesktop fDesktop;
  QStringList fInvitations;
  // Stays below fInvitations, which its callback writes to: members are destroyed in reverse
  // order, so the list outlives the tool.
  SavingTool fTool{*this, [this](bool shown) { fInvitations << (shown ? "shown" : "hidden"); }};
};

TEST_F(SavingToolTest, SavesTheEditedPictureWhereTheUserChoseAndThenHasNothingUnsaved) {
  EXPECT_FALSE(Await(fTool.HasUnsavedEdits()));
  Edit();
  EXPECT_TRUE(Await(fTool.HasUnsavedEdits()));

  fDesktop.pickedFiles << PathOf("saved.jpg");
  EXPECT_TRUE(Await(fTool.Save({.DisplayName = "beach"})));
  EXPECT_EQ(fDesktop.pickersShown.value(0).suggestedName, "beach_edited.jpg");
  // The quarter turn makes 800 by 600 into 600 by 800, so the size proves that the edit reached
  // the file.
  EXPECT_EQ(QImage(PathOf("saved.jpg")).size(), QSize(600, 800));
  EXPECT_FALSE(Await(fTool.HasUnsavedEdits()));
  EXPECT_FALSE(fStatus.ImageActivityInProgress());
  EXPECT_EQ(fCalls.filter(QRegularExpression("^status")), QStringList()) << "a save that is written shows nothing";
  EXPECT_EQ(fInvitations.value(0), "hidden");
}

TEST_F(SavingToolTest, ACancelledPickerWritesNothingAndKeepsTheEditsUnsaved) {
  Edit();
  // No path was queued, which is how the picker comes back cancelled.
  EXPECT_FALSE(Await(fTool.Save({})));
  EXPECT_FALSE(fStatus.ImageActivityInProgress());
  EXPECT_FALSE(fTool.State().inProgress);
  EXPECT_TRUE(Await(fTool.HasUnsavedEdits()));
}

TEST_F(SavingToolTest, ACopyForPrintingIsNoSave) {
  Edit();
  EXPECT_TRUE(Await(fTool.WriteLocalCopy(PathOf("print.jpg"))));
  EXPECT_TRUE(QFile::exists(PathOf("print.jpg")));
  EXPECT_TRUE(Await(fTool.HasUnsavedEdits())) << "though the engine counts the write as a save";
  fTool.Forget();
  EXPECT_FALSE(Await(fTool.HasUnsavedEdits())) << "once the picture is another";
}

TEST_F(SavingToolTest, OneSaveAtATime) {
  fDesktop.pickedFiles << PathOf("first.jpg") << PathOf("second.jpg");
  Task<bool> first = fTool.Save({});
  EXPECT_TRUE(fTool.State().inProgress);
  // Refused before a picker is shown, hence the single picker counted below.
  EXPECT_FALSE(Await(fTool.Save({})));
  EXPECT_TRUE(Await(std::move(first)));
  EXPECT_EQ(fDesktop.pickersShown.size(), 1);
}

}  // namespace
}  // namespace Kiravo
