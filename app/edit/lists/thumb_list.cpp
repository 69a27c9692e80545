/*
 * Turns the engine's flat catalogue into items and sorts them into categories for the markup.
 * ReadCatalogue gathers plain values from the engine, and Build makes the objects from them. The
 * items stay in the engine's order, so an item's place in the list is also its index in calls to
 * the engine. Selection and openness are kept as flags on the items and categories themselves, and
 * are found by searching. The list is the parent of all these objects, and Release gives them up
 * together.
 */
#include "edit/lists/thumb_list.h"

#include <QFileInfo>

#include "edit/edit_page_view_model.h"
#include "platform/package.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

/// A category: its resource key, and the picture that the build draws for it, if any.
struct Category {
  // Looked up in the shared resources when the list is built.
  const char* key;
  const char* picture;
};

/// In the order of the engine's groups.
std::span<const Category> CategoriesOf(KvoViewPreviewType type) {
  // A row's position is the group number: a look of group 2 goes under "BnW". Moving a row would
  // move its looks to another heading.
  static constexpr Category kLooks[] = {
      {"Basic", "LooksThumbs/Basic.png"},     {"Charm", "LooksThumbs/Charm.jpg"},
      {"BnW", "LooksThumbs/B&W.png"},         {"Portrait", "LooksThumbs/Portrait.png"},
      {"Nature", "LooksThumbs/Nature.png"},   {"PopColor", "LooksThumbs/PopColor.png"},
      {"DuoTone", "LooksThumbs/DuoTone.png"}, {"MyLooks", nullptr},
  };
  static constexpr Category kAdjustments[] = {
      {"Light", "AdjustmentsThumbs/Lights.png"},        {"Color", "AdjustmentsThumbs/Color.png"},
      {"Effects", "AdjustmentsThumbs/Effects.png"},     {"Details", "AdjustmentsThumbs/Details.png"},
      {"SplitTone", "AdjustmentsThumbs/SplitTone.jpg"}, {"Blur", "AdjustmentsThumbs/Blur.jpg"},
  };
  static constexpr Category kBorders[] = {{"Basic", "BordersThumbs/Basic.png"},
                                          {"Edges", "BordersThumbs/Edges.png"},
                                          {"Frames", "BordersThumbs/Frames.png"}};
  if (type == LOOKS) return kLooks;
  if (type == ADJUST) return kAdjustments;
  return kBorders;
}

/// An item's resource key is its name without spaces and punctuation.
QString DisplayName(const QString& engineName) {
  // For example, "Pop Color" is looked up as "PopColor". If the lookup gives the key back, there
  // is no text for it and the engine's name is shown, spaces included.
  const QString key = QString(engineName).removeIf([](QChar character) { return !character.isLetterOrNumber(); });
  const QString text = GetSharedResourceString(key);
  return text == key ? engineName : text;
}

/// A picture that the build draws, or an empty address while it is missing.
QUrl DrawnPicture(const QString& relativePath) {
  const QString path = Package::ResourcePath(relativePath);
  return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

QUrl BorderOverlay(const QString& name) { return DrawnPicture("BorderOverlays/" + name + ".png"); }

}  // namespace

std::vector<CatalogueEntry> ReadCatalogue(IImageEditService& engine, KvoViewPreviewType type) {
  // A negative count becomes 0; turned into a size, it would ask for an enormous vector.
  std::vector<CatalogueEntry> catalogue(std::max(0, engine.GetItemCount(type)));
  for (int index = 0; CatalogueEntry & entry : catalogue) {
    entry.name = engine.GetItemName(index, type);
    entry.type = engine.GetItemParamId(index, type);
    // An adjustment's id says nothing of its category, so the group is asked for separately. For
    // looks and borders the one number serves as both.
    entry.group = type == ADJUST ? engine.GetItemGroup(index) : entry.type;
    // The first border gets no overlay name, and so MakeItem gives it no overlay.
    if (type == BORDER && index > 0) entry.overlayName = engine.GetBorderName(index);
    ++index;
  }
  return catalogue;
}

void ThumbList::Build(const std::vector<CatalogueEntry>& catalogue) {
  // Building again starts from nothing, or the old items would shift the positions of the new
  // ones.
  Release();
  const std::span<const Category> categories = CategoriesOf(fType);
  std::vector<QObjectList> groups(categories.size());
  for (const CatalogueEntry& entry : catalogue) {
    fItems.push_back(MakeItem(entry));
    // An item of an unknown group is in no category but stays among the items; leaving it out
    // would put every later index off by one.
    if (entry.group >= 0 && entry.group < std::ssize(groups)) groups[entry.group] << fItems.back();
  }
  for (size_t group = 0; group < groups.size(); ++group) {
    // Groups without items get no heading, so a user without saved looks sees no "MyLooks". A
    // category's place in the list can therefore differ from its group number.
    if (groups[group].isEmpty()) continue;
    auto* category = new EditsListViewItemView(this);
    category->SetCategoryName(GetSharedResourceString(categories[group].key));
    // The user's own looks have no picture of their own; their header shows the first of them.
    if (categories[group].picture) category->SetThumbPath(DrawnPicture(categories[group].picture));
    category->SetEditItemList(groups[group]);
    // Adjustments and borders start with group 0 open, if it has items; the looks start with all
    // closed.
    category->SetIsListVisible(group == 0 && fType != LOOKS);
    fCategoryViews.push_back(category);
  }
  // Handed over last, when the categories are complete.
  SetCategories({fCategoryViews.begin(), fCategoryViews.end()});
}

ThumbListItemData* ThumbList::MakeItem(const CatalogueEntry& entry) {
  auto* item = new ThumbListItemData(this);
  const bool isNamedByUser = fType == LOOKS && entry.type == LOOKSTYPE_CUSTOM;
  item->engineName = entry.name;
  // The item is not in the vector yet, so the present size is its position: the fourth item gets
  // 3.
  item->SetItemIndex(int(fItems.size()));
  item->SetItemType(entry.type);
  // A user's look keeps its name as typed, even if a resource has the same key.
  item->SetItemName(isNamedByUser ? entry.name : DisplayName(entry.name));
  if (!entry.overlayName.isEmpty()) item->SetItemThumbOverlay(BorderOverlay(entry.overlayName));
  return item;
}

// Leaves the list unbuilt, so that the next load reads the catalogue again. Pointers to items or
// categories must not be kept beyond this call.
void ThumbList::Release() {
  // The markup is given an empty list before the objects behind the old one are given up.
  SetCategories({});
  fCategoryViews.clear();
  fItems.clear();
  // The markup's delegates refer to them until they have gone themselves.
  for (QObject* child : children()) child->deleteLater();
}

ThumbListItemData* ThumbList::Item(int index) const {
  return index >= 0 && index < std::ssize(fItems) ? fItems[index] : nullptr;
}

ThumbListItemData* ThumbList::SelectedItem() const {
  const auto found = std::ranges::find_if(fItems, &ThumbListItemData::IsItemSelected);
  return found != fItems.end() ? *found : nullptr;
}

void ThumbList::Select(int index) {
  // An index that no item has, such as -1, clears the selection.
  for (ThumbListItemData* item : fItems) item->SetIsItemSelected(item->ItemIndex() == index);
}

EditsListViewItemView* ThumbList::OpenCategory() const {
  const auto found = std::ranges::find_if(fCategoryViews, &EditsListViewItemView::IsListVisible);
  return found != fCategoryViews.end() ? *found : nullptr;
}

void ThumbList::ToggleCategory(EditsListViewItemView* category) {
  // Each flag is read before it is changed, so an open category closes and a closed one opens
  // while the others shut. Null closes them all.
  for (EditsListViewItemView* each : fCategoryViews) each->SetIsListVisible(each == category && !each->IsListVisible());
}

void ThumbList::OpenCategoryOf(const ThumbListItemData& item) {
  // An item that is in no category closes them all.
  for (EditsListViewItemView* each : fCategoryViews) each->SetIsListVisible(each->EditItemList().contains(&item));
}

}  // namespace Kiravo
