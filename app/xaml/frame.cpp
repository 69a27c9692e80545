/*
 * Moves between pages along a history whose last entry is the current page. Both directions obtain
 * the target page first, so a failure leaves the history and the shown page alone. Then the old
 * page is left while its entry is still last, the history changes, and the new last page is
 * entered.
 */
#include "xaml/frame.h"

#include "xaml/metadata_provider.h"
#include "xaml/xaml_error.h"
#include "xaml/xaml_type.h"

namespace Kiravo {

Frame* Page::GetFrame() const { return qobject_cast<Frame*>(parentItem()); }

bool Frame::Navigate(const QString& pageType, const QVariant& parameter) {
  std::unique_ptr<Page> page = CreatePage(pageType);
  if (!page) return false;
  const NavigationEventArgs navigation{NavigationMode::kNew, parameter};
  if (!fHistory.empty()) LeaveCurrentPage(navigation);
  fHistory.push_back({pageType, parameter, std::move(page)});
  EnterCurrentPage(navigation);
  return true;
}

bool Frame::GoBack() {
  if (!CanGoBack()) return false;
  Entry& previous = fHistory[fHistory.size() - 2];
  // A page that was not cached was released when it was left, so its entry holds only the type and
  // parameter.
  if (!previous.page) previous.page = CreatePage(previous.pageType);
  if (!previous.page) return false;
  const NavigationEventArgs navigation{NavigationMode::kBack, previous.parameter};
  LeaveCurrentPage(navigation);
  fHistory.pop_back();
  EnterCurrentPage(navigation);
  return true;
}

std::unique_ptr<Page> Frame::CreatePage(const QString& pageType) {
  try {
    const IXamlType* type = fTypes.GetXamlType(pageType);
    if (!type) throw XamlError(XamlError::Kind::kInvalidArgument, "No provider knows the type");
    std::unique_ptr<QObject> instance = type->ActivateInstance();
    if (!qobject_cast<Page*>(instance.get())) throw XamlError(XamlError::Kind::kInvalidCast, "The type is not a page");
    return std::unique_ptr<Page>(static_cast<Page*>(instance.release()));
  } catch (const std::exception& error) {
    emit NavigationFailed(pageType, error.what());
    return nullptr;
  }
}

void Frame::LeaveCurrentPage(const NavigationEventArgs& navigation) {
  std::unique_ptr<Page>& page = fHistory.back().page;
  page->OnNavigatedFrom(navigation);
  page->setParentItem(nullptr);
  // Only a forward move keeps a cached page; going back drops its entry, so the page must go too.
  if (page->IsCached() && navigation.mode == NavigationMode::kNew) return;
  // One of the page's own handlers may be what is navigating.
  page->setParent(this);
  // With the frame as parent, the page is still destroyed if the frame goes before the deferred
  // deletion runs.
  page.release()->deleteLater();
}

void Frame::EnterCurrentPage(const NavigationEventArgs& navigation) {
  Page& page = *CurrentPage();
  page.setSize(size());
  page.setParentItem(this);
  page.forceActiveFocus();
  page.OnNavigatedTo(navigation);
}

void Frame::geometryChange(const QRectF& geometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(geometry, oldGeometry);
  // Cached pages are not resized here; they take the frame's size when they are entered.
  if (Page* page = CurrentPage()) page->setSize(geometry.size());
}

}  // namespace Kiravo
