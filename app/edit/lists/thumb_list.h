#pragma once

#include <QUrl>

#include "edit/bridge/image_edit_service.h"
#include "xaml/observable_property.h"
#include "xaml/user_control.h"

namespace Kiravo {

/// The side of a thumbnail, in units of the page.
inline constexpr int kThumbnailSize = 80;

/// What the engine says of one item of a list.
struct CatalogueEntry {
  QString name;
  /// An adjustment's id; the group of a look or a border.
  int type = -1;
  int group = 0;
  /// A border's internal name.
  QString overlayName;
};

std::vector<CatalogueEntry> ReadCatalogue(IImageEditService& engine, KvoViewPreviewType type);

/// A look, an adjustment or a border.
class ThumbListItemData : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ThumbListItemData is made by the code")

 public:
  using ObservableObject::ObservableObject;

  /// The position in the engine's list.
  KIRAVO_PROPERTY(int, ItemIndex, -1);
  KIRAVO_PROPERTY(int, ItemType, -1);
  KIRAVO_PROPERTY(QString, ItemName);
  KIRAVO_PROPERTY(QImage, ItemThumb);
  /// Drawn over the thumbnail, unless it is empty.
  KIRAVO_PROPERTY(QUrl, ItemThumbOverlay);
  KIRAVO_PROPERTY(bool, IsItemSelected);

  /// The name that is the same in every language.
  QString engineName;
};

/// A category of a list.
class EditsListViewItemView : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("EditsListViewItemView is made by the code")

 public:
  using ObservableObject::ObservableObject;

  KIRAVO_PROPERTY(QString, CategoryName);
  /// Shown beside the name, unless it is empty.
  KIRAVO_PROPERTY(QUrl, ThumbPath);
  KIRAVO_PROPERTY(QObjectList, EditItemList);
  KIRAVO_PROPERTY(bool, IsListVisible);
};

/// The looks, the adjustments or the borders, in categories of which at most one is open.
class ThumbList : public Kiravo::ObservableObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("ThumbList is made by the code")

 public:
  explicit ThumbList(KvoViewPreviewType type) : fType(type) {}

  KvoViewPreviewType Type() const { return fType; }

  KIRAVO_PROPERTY(QObjectList, Categories);

  bool IsBuilt() const { return !fItems.empty(); }
  void Build(const std::vector<CatalogueEntry>& catalogue);
  void Release();

  const std::vector<ThumbListItemData*>& Items() const { return fItems; }
  /// Null outside the list.
  ThumbListItemData* Item(int index) const;
  /// Null while none is.
  ThumbListItemData* SelectedItem() const;
  void Select(int index);

  /// Null while all are closed.
  EditsListViewItemView* OpenCategory() const;
  /// Opens a category in place of the open one, or closes it if it is that one.
  Q_INVOKABLE void ToggleCategory(Kiravo::EditsListViewItemView* category);
  void OpenCategoryOf(const ThumbListItemData& item);

 private:
  ThumbListItemData* MakeItem(const CatalogueEntry& entry);

  const KvoViewPreviewType fType;
  std::vector<ThumbListItemData*> fItems;
  std::vector<EditsListViewItemView*> fCategoryViews;
};

}  // namespace Kiravo
