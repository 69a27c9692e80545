/*
 * Works the looks and adjustment tools over one shared ListsState: an item is chosen, its sliders
 * are awaited, a slider is moved and the value is read back from the engine. Both tools use the
 * same lists, so what one of them changes can be read through the other's State. The last test
 * saves looks to a folder and follows the count kept in the settings.
 */
#include "edit/lists/adjust_tool.h"
#include "edit/lists/looks_tool.h"

#include "edit/tool_test.h"
#include "platform/package.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

class ListsToolsTest : public ToolTest {
 protected:
  /// The first item of the list that does something, once the list is built.
  ThumbListItemData& FirstReal(ThumbList& list) {
    EXPECT_TRUE(test::WaitUntil([&] { return list.Items().size() > 1; }));
    // What the list asked of the engine as it was built has been answered.
    Engine();
    QCoreApplication::processEvents();
    // Index 0 and the item already selected are passed over, so that choosing the result changes
    // something.
    const auto found = std::ranges::find_if(
        list.Items(), [](const ThumbListItemData* item) { return item->ItemIndex() > 0 && !item->IsItemSelected(); });
    // A reference must be returned, so there is no value to go on with after a mere failed
    // expectation. The exception ends the test as failed.
    if (found == list.Items().end()) throw std::logic_error("the list offers nothing to choose");
    return **found;
  }

  ThumbListItemData& Adjustment(KvoEditType id) {
    ThumbList& list = *fTool.State().Adjustments();
    EXPECT_TRUE(test::WaitUntil([&] { return !list.Items().empty(); }));
    const auto found = std::ranges::find(list.Items(), int(id), &ThumbListItemData::ItemType);
    if (found == list.Items().end()) throw std::logic_error("no such adjustment");
    return **found;
  }

  ListsState fLists;
  LooksTool fTool{*this, fLists};
  // Members are built in the order they are declared, so this one and fLists must stand above
  // fAdjust, which is handed both.
  RadialBlurTool fRadialBlur{*this};
  AdjustTool fAdjust{*this, fLists, fRadialBlur};
};

TEST_F(ListsToolsTest, ALookIsAppliedShownOnItsSliderAndWeakened) {
  fTool.Open();
  EXPECT_EQ(fCalls.value(0), "open 1");
  ThumbListItemData& look = FirstReal(*fTool.State().Looks());
  fTool.Choose(look);
  EXPECT_TRUE(look.IsItemSelected());
  EXPECT_EQ(Engine().GetCurrentLookIndex(), look.ItemIndex());
  // The slider follows the choice with a delay, so its label is awaited before its value is read.
  ASSERT_TRUE(test::WaitUntil([&] { return fTool.State().LooksSlider()->Label() == look.ItemName(); }));
  EXPECT_TRUE(fTool.State().LooksSliderShown());
  EXPECT_EQ(fTool.State().LooksSlider()->Value(), 100);

  // From 0 to 100 the slider covers strengths from 50 to 100 percent, so 50 on it gives 50 + 50 /
  // 2 = 75.
  fTool.MoveSlider(50.4);
  EXPECT_EQ(Engine().GetLookAmount(look.ItemIndex()), 75) << "the lower half spans 50 to 100 percent";
  fCalls.clear();
  fTool.MoveSlider(50.4);
  EXPECT_EQ(fCalls, QStringList()) << "the same value again";
}

TEST_F(ListsToolsTest, EachAdjustmentHasItsSlidersAndTheRadialBlurItsControl) {
  fAdjust.Open();
  ListsState& lists = fTool.State();
  ASSERT_TRUE(test::WaitUntil([&] { return lists.AdjustSlidersShown(); }));
  EXPECT_EQ(lists.Adjustments()->SelectedItem(), &Adjustment(KvoExposure));
  EXPECT_EQ(lists.FirstSlider()->Label(), Adjustment(KvoExposure).ItemName());
  EXPECT_FALSE(lists.AdjustmentsSecondSliderEnabled());
  fAdjust.MoveFirstSlider(40.2);
  // The engine's exposure is five times the slider's value: 40 on the slider is about 200 there,
  // and 200 * 0.2 = 40. The tolerance admits 40.2 rounded or not.
  EXPECT_NEAR(Engine().GetAdjustmentValue(KvoExposure) * 0.2, 40, 0.5) << "the slider ends at 100";
  fAdjust.MoveSecondSlider(40);
  // The one edit comes from the first slider, so the move of the second was ignored.
  EXPECT_EQ(fCalls.count("edit"), 1) << "exposure has no second slider";

  fAdjust.Choose(Adjustment(KvoVignetteAmount));
  ASSERT_TRUE(test::WaitUntil([&] { return lists.AdjustmentsSecondSliderEnabled(); }));
  EXPECT_TRUE(lists.VignetteEnabled());
  fAdjust.MoveSecondSlider(30);
  // The second slider writes the midpoint, a value apart from the amount that was chosen in the
  // list.
  EXPECT_NEAR(Engine().GetAdjustmentValue(KvoVignetteMidPoint), 30, 0.5);
  EXPECT_TRUE(fRadialBlur.VignetteMidPointCircleVisible()) << "the midpoint is shown as it moves";
  EXPECT_EQ(fRadialBlur.VignetteEllipseSize(), kPicture.size() * VignetteEllipseShare(30));

  fAdjust.Choose(Adjustment(KvoRadialBlur));
  EXPECT_TRUE(fRadialBlur.ControlShown());
  EXPECT_TRUE(fCalls.contains("render crop")) << "the other blur goes at once";
}

TEST_F(ListsToolsTest, TheFirstCountOfSavedLooksIsTheLooksThereAreAndLaterOnesAddOne) {
  constexpr char kSavedLooks[] = "universal.kvo.mylooks.count";
  QDir folder(Package::LocalFolder() + "/MyLooks");
  folder.removeRecursively();
  // Folder and stored count are both removed, since the first save counts the files only while no
  // count is stored.
  Service<LocalSettings>().Remove(kSavedLooks);
  ASSERT_TRUE(folder.mkpath("."));
  // Empty files will do, as they are there to be counted.
  for (const char* earlier : {"Dusk.xmp", "Dawn.xmp"}) QFile(folder.filePath(earlier)).open(QIODevice::WriteOnly);

  fTool.Open();
  // Called for its wait until the list is built; the item is not needed.
  FirstReal(*fTool.State().Looks());
  EXPECT_TRUE(test::Await(fTool.SaveLook("Noon")));
  // The two earlier files and the new one make 3.
  EXPECT_EQ(GetApplicationSettingsForKey(kSavedLooks, 0), 3);
  EXPECT_TRUE(test::Await(fTool.SaveLook("Night")));
  EXPECT_EQ(GetApplicationSettingsForKey(kSavedLooks, 0), 4);
  // It counts looks saved, not looks kept.
  for (const char* deleted : {"Dusk.xmp", "Noon.xmp"}) ASSERT_TRUE(folder.remove(deleted));
  // Dawn and Night are left, so the folder will hold three looks, yet the count goes from 4 to 5.
  EXPECT_TRUE(test::Await(fTool.SaveLook("Evening")));
  EXPECT_EQ(GetApplicationSettingsForKey(kSavedLooks, 0), 5);
  folder.removeRecursively();
}

}  // namespace
}  // namespace Kiravo
