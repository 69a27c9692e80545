/*
 * Keeps three things in step: the engine, reached through the context's queue, and the list and
 * slider in the shared state. A choice marks the item, hands the edit to the engine and then asks
 * for the look's amount, which sets the slider. Saving and deleting do their file and engine work
 * in one queued job, then discard the list and load it again, since a look is addressed by its
 * position in the engine's list. Answers come back through callbacks, which look up the selected
 * item and the open tool afresh.
 */
#include <QFileInfo>

#include "controls/dialogs.h"
#include "edit/lists/looks_tool.h"
#include "edit/lists/thumb_loading.h"
#include "platform/files.h"
#include "platform/package.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

// The position that counts as no look: ShowCurrentLook treats it as nothing applied, and a
// deletion falls back to it.
constexpr int kNoLook = 0;
/// Apart from the adjustments' ids, which are the subjects of their sliders.
constexpr int kLookStrengthSubject = 1000;
/// How many looks the user has ever saved.
constexpr char kMyLooksCountKey[] = "universal.kvo.mylooks.count";
/// Each built-in category begins with a look that does nothing, named this and a number.
constexpr char kNormalLook[] = "Normal";

// The lower half of the slider spans the amounts from 50 to 100 percent.
double LookAmountToSliderValue(int amount) { return amount >= 100 ? amount : std::max(0, (amount - 50) * 2); }
// Slider 50 gives 75 percent, and 75 gives slider 50 again. Fractions are cut off: slider 51 gives
// 75.5, so 75. From 100 up both scales are the same.
int LooksSliderToAmount(double value) { return int(value >= 100 ? value : value / 2 + 50); }

bool IsCustom(const ThumbListItemData& look) { return look.ItemType() == LOOKSTYPE_CUSTOM; }
// The user's own looks are ruled out first, so one that is called "Normal 2" still gets a strength
// slider.
bool IsNormal(const ThumbListItemData& look) { return !IsCustom(look) && look.engineName.startsWith(kNormalLook); }

QString CustomLookPath(const QString& name) { return Package::LocalFolder() + "/MyLooks/" + name + ".xmp"; }

/// The key of the text that says why a look cannot have this name; null if it can.
const char* ObjectionToName(const QString& name) {
  // This test comes first because the next one already builds a path from the name.
  if (!IsPlainFileName(name)) return "CustomLookBadNameText";
  if (name == kNormalLook || QFileInfo::exists(CustomLookPath(name))) return "CustomLookNameTakenText";
  return nullptr;
}

/// Counts a look that has just been saved among those ever saved. A count that was never kept starts at the user's
/// looks that there are now, the new one among them.
void CountSavedLook(int customLooks) {
  if (Service<LocalSettings>().Contains(kMyLooksCountKey)) {
    IncrementApplicationSetting(kMyLooksCountKey);
  } else {
    SetApplicationSettingsForKey(kMyLooksCountKey, customLooks);
  }
}

// Index and amount are read in one job, so that they describe the same look.
struct AppliedLook {
  int index = kNoLook;
  int amount = 0;
};

}  // namespace

void LooksTool::Open() {
  // The panel must be open before the refresh, which does nothing while another tool is open.
  fContext.OpenEditPanel(EditTool::Looks, *this);
  Refresh();
}

void LooksTool::Refresh() {
  if (IsOpen()) LoadThumbList(fContext, *fState.Looks(), [this] { ShowCurrentLook(); });
}

void LooksTool::Choose(const ThumbListItemData& item) {
  fContext.LeaveOriginalView();
  // The original view is left even when nothing is applied. Choosing the selected look again must
  // not add a second edit.
  if (item.IsItemSelected() || !fContext.HasPicture()) return;
  SelectLook(item.ItemIndex());
}

void LooksTool::SelectLook(int index) {
  // Selected before the amount is asked for, because ShowLookStrength takes the label and the kind
  // of look from the selected item.
  fState.Looks()->Select(index);
  fContext.ApplyEdit([index](IImageEditService& engine) { engine.ApplyLook(index); });
  fContext.Queue().Ask([index](IImageEditService& engine) { return engine.GetLookAmount(index); },
                       [this](int amount) { ShowLookStrength(amount); });
}

void LooksTool::ShowCurrentLook() {
  const auto ask = [](IImageEditService& engine) {
    const int index = engine.GetCurrentLookIndex();
    return AppliedLook{index, engine.GetLookAmount(index)};
  };
  fContext.Queue().Ask(ask, [this](AppliedLook applied) {
    ThumbList& looks = *fState.Looks();
    // Several categories have a look that does nothing, but the engine reports just position 0.
    // The one in the open category is marked instead: if its first item is a normal look at
    // position 12, 12 is selected. With all categories closed, 0 stays.
    if (const EditsListViewItemView* open = looks.OpenCategory(); open && applied.index == kNoLook) {
      const auto& first = static_cast<const ThumbListItemData&>(*open->EditItemList().front());
      if (IsNormal(first)) applied.index = first.ItemIndex();
    }
    looks.Select(applied.index);
    ShowLookStrength(applied.amount);
  });
}

void LooksTool::ShowLookStrength(int amount) {
  const ThumbListItemData* look = fState.Looks()->SelectedItem();
  fState.SetIsCustomLook(look && IsCustom(*look));
  fState.LooksSlider()->SetLabel(look ? look->ItemName() : QString());
  fState.LooksSlider()->SetValue(LookAmountToSliderValue(amount));
  // The answer may come after the tool was closed, and Close has hidden the slider by then;
  // testing IsOpen keeps it hidden. Without a selected look, or with a normal one, there is no
  // strength to set.
  fState.SetLooksSliderShown(IsOpen() && look && !IsNormal(*look));
}

void LooksTool::MoveSlider(double slider) {
  const double value = std::round(slider);
  // ShowLookStrength sets the slider too; a move to the value it already has is dropped, so that
  // showing an amount does not become an edit. Rounding comes first, so 80.3 after 80 is dropped
  // as well.
  if (!fState.LooksSliderShown() || value == fState.LooksSlider()->Value()) return;
  fState.LooksSlider()->SetValue(value);
  fContext.ApplyEdit([value](IImageEditService& engine) { engine.SetLookAmount(LooksSliderToAmount(value)); },
                     kLookStrengthSubject);
}

// The name is taken by value because the coroutine still needs it after it has been suspended.
Task<bool> LooksTool::SaveLook(QString presetName) {
  fContext.LeaveOriginalView();
  struct Saved {
    /// The key of the text that says why the look was not saved; null if it was.
    const char* failure = nullptr;
    int customLooks = 0;
  };
  const auto save = [presetName, path = CustomLookPath(presetName)](IImageEditService& engine) -> Saved {
    // Checked in the same job as the write, just before it, so that a name taken while this job
    // was waiting is noticed.
    if (const char* objection = ObjectionToName(presetName)) return {objection};
    const QString look = engine.GetPresetXmp();
    // An empty answer from the engine counts as a failure, so no empty look file is written.
    if (look.isEmpty() || !WriteFileAtomically(path, look.toUtf8())) return {"CustomLookNotSavedText"};
    return {.customLooks = engine.CountCustomLooks()};
  };
  const Saved saved = co_await fContext.Queue().Run(save);
  if (saved.failure) {
    co_await ShowInfoDialog(GetResourceString("CustomLookNotSavedTitle"), GetResourceString(saved.failure));
    co_return false;
  }
  CountSavedLook(saved.customLooks);
  // The new look has no position until the list has been read again, so it is found by name in the
  // callback. The result does not wait for that.
  RebuildLooks([this, presetName] { SelectCustomLook(presetName); });
  co_return true;
}

void LooksTool::AddLook() { Detach(AskNameAndSave(), "LooksTool::AskNameAndSave"); }

Task<> LooksTool::AskNameAndSave() {
  const DialogOptions question{.title = GetResourceString("AddCustomLookInfoText"),
                               .buttons = {GetResourceString("OkText"), GetResourceString("Cancel")},
                               .cancelButton = 1};
  const std::optional<QString> answer =
      co_await WhileAlive(this, AskForText(question, GetResourceString("CustomLookNamePlaceholder")));
  // A cancelled question and a name of blanks both end up empty, and nothing is saved.
  const QString name = answer.value_or(QString()).trimmed();
  if (!name.isEmpty()) co_await SaveLook(name);
}

void LooksTool::RebuildLooks(std::function<void()> then) {
  fContext.Queue().Post([](IImageEditService& engine) { engine.ReleasePreviews(LOOKS); });
  // While the list still counts as built, LoadThumbList would keep the old items and never read
  // the new catalogue.
  fState.Looks()->Release();
  LoadThumbList(fContext, *fState.Looks(), std::move(then));
}

void LooksTool::SelectCustomLook(const QString& presetName) {
  ThumbList& looks = *fState.Looks();
  const auto found = std::ranges::find_if(
      looks.Items(), [&](const ThumbListItemData* look) { return IsCustom(*look) && look->engineName == presetName; });
  // If the engine does not list the look, the list goes back to showing what is applied.
  if (found == looks.Items().end()) return ShowCurrentLook();
  looks.OpenCategoryOf(**found);
  SelectLook((*found)->ItemIndex());
}

Task<> LooksTool::DeleteSelectedLook() {
  const ThumbListItemData* look = fState.Looks()->SelectedItem();
  if (!IsOpen() || !look || !IsCustom(*look)) co_return;
  // Copied before the question is shown: a rebuild in the meantime deletes the items, and the
  // pointer with them.
  const int index = look->ItemIndex();
  const QString name = look->engineName;
  const DialogOptions question{.title = GetResourceString("CustomLookDeleteInfo"),
                               .text = name,
                               .buttons = {GetResourceString("OkText"), GetResourceString("Cancel")},
                               .cancelButton = 1};
  const int answer = co_await WhileAlive(&fContext.Queue(), ShowDialog(question));
  if (answer == 0) co_await DeleteCustomLookConfirmed(index, name);
}

Task<> LooksTool::DeleteCustomLookConfirmed(int index, QString name) {
  const auto remove = [index, path = CustomLookPath(name)](IImageEditService& engine) {
    // The file goes first, so a failed removal leaves the engine's list untouched. A file that is
    // already gone is no failure, and the engine still drops the look.
    if (QFileInfo::exists(path) && !QFile::remove(path)) return false;
    engine.DeleteCustomLook(index);
    return true;
  };
  const bool removed = co_await fContext.Queue().Run(remove);
  if (removed) {
    // The deleted look was the applied one, so the picture is set back to position 0 once the new
    // list is there.
    RebuildLooks([this] { SelectLook(kNoLook); });
  } else {
    co_await ShowInfoDialog(GetResourceString("CustomLookNotDeletedTitle"), name);
  }
}

}  // namespace Kiravo
