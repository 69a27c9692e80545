/*
 * Loads a control's markup, makes its root item the control's content, and connects elements to
 * handlers through the ids of the connection table. Elements report their ids while the markup is
 * being created and wait in a list until the loader has returned. A control made by code completes
 * its content within `InitializeComponent`; one made by other markup leaves that to `classBegin`,
 * after its constructor. Handlers get their target only once the content is complete.
 */
#include "xaml/user_control.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include "platform/service_locator.h"
#include "xaml/app_window.h"
#include "xaml/markup_loader.h"
#include "xaml/xaml_error.h"

namespace Kiravo {
namespace {

/// The context of a control's markup, which names the control for the elements that join its connection table.
class OwnerContext : public QQmlContext {
 public:
  OwnerContext(QQmlContext* parent, UserControl& owner) : QQmlContext(parent), owner(owner) {}

  UserControl& owner;
};

}  // namespace

UserControl::UserControl(QQuickItem* parent) : QQuickItem(parent) {}

// The destructor's body runs before the members are destroyed, so the target is already null while
// the content's elements go.
UserControl::~UserControl() { *fHandlerTarget = nullptr; }

void UserControl::InitializeComponent(const QString& markup, ConnectionTable connections) {
  if (std::exchange(fContentLoaded, true)) return;
  fConnections = std::move(connections);

  MarkupLoader& loader = Service<MarkupLoader>();
  fContext = std::make_unique<OwnerContext>(loader.Engine().rootContext(), *this);

  fComponent = loader.Load(markup);
  // Set before creation starts, because `beginCreate` already sets the attached ids, which call
  // `OnElementCreated`.
  fLoading = true;
  // Creation is split in two because initial properties can only be set between `beginCreate` and
  // `completeCreate`.
  std::unique_ptr<QObject> root(fComponent->beginCreate(fContext.get()));
  // The markup that reads the control declares it: `required property MainTileView owner`.
  if (root && root->metaObject()->indexOfProperty("owner") >= 0) {
    fComponent->setInitialProperties(root.get(), {{"owner", QVariant::fromValue(static_cast<QObject*>(this))}});
  }
  AdoptContent(std::move(root));
  if (fMadeByMarkup) {
    ConnectWaitingElements();
  } else {
    CompleteContent();
  }
}

void UserControl::classBegin() {
  QQuickItem::classBegin();
  // The component is still held only if `InitializeComponent` put off the completion; otherwise
  // there is nothing left to do.
  if (fComponent) CompleteContent();
}

void UserControl::CompleteContent() {
  std::exchange(fComponent, nullptr)->completeCreate();
  fLoading = false;
  ConnectWaitingElements();
  *fHandlerTarget = this;
}

void UserControl::ConnectWaitingElements() {
  // Taking the list out first means that a second call, after the completion, does not connect the
  // same elements again. An element deleted while it waited is null here and is skipped.
  for (const auto& [id, element] : std::exchange(fWaitingElements, {})) {
    if (element) Connect(id, *element);
  }
}

void UserControl::AdoptContent(std::unique_ptr<QObject> root) {
  // A null root, from markup that failed to load, fails this cast too.
  if (!qobject_cast<QQuickItem*>(root.get())) {
    throw XamlError(XamlError::Kind::kBadMarkup, root ? "The root is not an item" : fComponent->errorString());
  }
  fContent.reset(static_cast<QQuickItem*>(root.release()));
  fContent->setParentItem(this);
  fContent->setSize(size());

  const auto takeImplicitSize = [this] { setImplicitSize(fContent->implicitWidth(), fContent->implicitHeight()); };
  connect(fContent.get(), &QQuickItem::implicitWidthChanged, this, takeImplicitSize);
  connect(fContent.get(), &QQuickItem::implicitHeightChanged, this, takeImplicitSize);
  // The signals tell only of later changes, so the first size is taken by hand.
  takeImplicitSize();
}

void UserControl::Connect(int id, QObject& element) {
  for (const ConnectionRow& row : fConnections) {
    if (row.Id() == id) row.Connect(element, fHandlerTarget);
  }
  // After a direct call to `Connect`, a later `InitializeComponent` therefore does nothing.
  fContentLoaded = true;
}

void UserControl::OnElementCreated(int id, QObject& element) {
  if (fLoading) {
    fWaitingElements.emplace_back(id, &element);
  } else {
    Connect(id, element);
  }
}

void UserControl::FollowWindowSize(const std::function<void()>& handler) {
  connect(this, &UserControl::Loaded, this, handler);
  connect(&AppWindow::Current(), &AppWindow::SizeChanged, this, handler);
}

void UserControl::geometryChange(const QRectF& geometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(geometry, oldGeometry);
  if (fContent) fContent->setSize(geometry.size());
}

void UserControl::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  // Queued, so that a page hears of its navigation first.
  if (change == ItemSceneChange && data.window)
    QMetaObject::invokeMethod(this, &UserControl::Loaded, Qt::QueuedConnection);
}

void Markup::SetConnection(int id) {
  fConnection = id;
  // The owner is that of the nearest control's context, whatever components lie between.
  for (const QQmlContext* context = qmlContext(parent()); context; context = context->parentContext()) {
    // The walk goes outwards and stops at the first owner, so an id never reaches the table of an
    // enclosing control. Without an owner the id is only stored.
    if (const auto* markup = dynamic_cast<const OwnerContext*>(context)) {
      markup->owner.OnElementCreated(id, *parent());
      return;
    }
  }
}

}  // namespace Kiravo
