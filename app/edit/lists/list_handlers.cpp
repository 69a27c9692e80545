#include "edit/connection_ids.h"
#include "edit/edit_page.h"
#include "edit/lists/lists_state.h"

namespace Kiravo {
namespace {

template <class T>
T& Referent(Element element, const char* property) {
  return static_cast<T&>(*element.Get(property).value<QObject*>());
}

}  // namespace

ConnectionTable EditPage::ListConnections() {
  return {
      Wire<Button>(EditConnection::ListItem).On("clicked", &EditPage::ListItemTapHandler),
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
  fViewModel.Looks()->Choose(item);
}

}  // namespace Kiravo
