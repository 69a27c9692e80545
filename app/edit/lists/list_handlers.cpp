#include "controls/dialogs.h"
#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/lists/lists_state.h"
#include "edit/radial/radial_state.h"
#include "platform/failures.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

template <class T>
T& Referent(Element element, const char* property) {
  return static_cast<T&>(*element.Get(property).value<QObject*>());
}

}  // namespace

ConnectionTable EditPage::ListConnections() {
  return {
      Wire<Button>(EditConnection::AddCustomLook).On("clicked", &EditPage::CustomLooksCategoryAdd_Tap),
      Wire<Button>(EditConnection::DeleteCustomLook).On("clicked", &EditPage::CustomLooksCategoryDelete_Tap),
      Wire<Button>(EditConnection::ListItem).On("clicked", &EditPage::ListItemTapHandler),
      Wire<Button>(EditConnection::Category).On("clicked", &EditPage::CategoryButtonClicked),
      Wire<CustomSlider>(EditConnection::LooksSlider).On("moved", &EditPage::LooksSlider_ValueChanged),
  };
}

void EditPage::ListItemTapHandler(Button sender) {
  ThumbListItemData& item = Referent<ThumbListItemData>(sender, "item");
  if (fViewModel.OpenTool() == EditTool::Frames) return fViewModel.Frames()->Choose(&item);
  if (fViewModel.OpenTool() == EditTool::Adjust) {
    if (!AskForSignInFirst(SignInAction::kAdjustmentEntry)) return fViewModel.Adjust()->Choose(item);
    fViewModel.KeepAdjustmentEntryForSignIn(item);
    return;
  }
  fViewModel.ListItemClicked(item);
}

void EditPage::CategoryButtonClicked(Button sender) {
  Referent<ThumbList>(sender, "list").ToggleCategory(Referent<EditsListViewItemView>(sender, "category"));
}

void EditPage::LooksSlider_ValueChanged(Slider sender) { fViewModel.LooksValuesChanged(qRound(sender.Value())); }

Task<> EditPage::CustomLooksCategoryAdd_Tap() {
  const DialogOptions question{.title = GetResourceString("AddCustomLookInfoText"),
                               .buttons = {GetResourceString("OkText"), GetResourceString("Cancel")},
                               .cancelButton = 1};
  const std::optional<QString> answer =
      co_await WhileAlive(this, AskForText(question, GetResourceString("CustomLookNamePlaceholder")));
  const QString name = answer.value_or(QString()).trimmed();
  if (!name.isEmpty())
    Detach(fViewModel.saveCustomPreset(name), "saveCustomPreset, from EditPage::CustomLooksCategoryAdd_Tap");
}

void EditPage::CustomLooksCategoryDelete_Tap() {
  Detach(fViewModel.ListItemDeleteClicked(), "ListItemDeleteClicked, from EditPage::CustomLooksCategoryDelete_Tap");
}

}  // namespace Kiravo
