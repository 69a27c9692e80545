#pragma once

// Qt keeps the classes of its controls private, so code reaches the elements of its markup through these handles.
// A handle does not own its element; `kClassName` is the class, C++ or QML, that the element must be of.

#include <QQuickItem>
#include <QSizeF>
#include <QVariant>

namespace Kiravo {

/// Any object of the markup: an item, an animation, a transform, a state.
class Element {
 public:
  static constexpr const char* kClassName = "QObject";

  Element() = default;
  Element(QObject* object) : fObject(object) {}

  QObject* Object() const { return fObject; }
  /// Null unless the element is visual.
  QQuickItem* Item() const { return qobject_cast<QQuickItem*>(fObject); }
  explicit operator bool() const { return fObject != nullptr; }
  bool operator==(const Element&) const = default;

  /// Each of these warns when the element has no such member.
  QVariant Get(const char* property) const;
  void Set(const char* property, const QVariant& value) const;
  void Call(const char* method) const;

  /// False also while an ancestor is hidden.
  bool IsVisible() const { return Get("visible").toBool(); }
  void SetVisible(bool visible) const { Set("visible", visible); }
  bool IsEnabled() const { return Get("enabled").toBool(); }
  void SetEnabled(bool enabled) const { Set("enabled", enabled); }

 private:
  QObject* fObject = nullptr;
};

/// True when the object's class, or a base of it, is the C++ class or the QML component of that name.
bool IsOfClass(const QObject& object, const char* className);

/// Any visual element: a layout, a shape, a container.
struct Panel : Element {
  static constexpr const char* kClassName = "QQuickItem";
  using Element::Element;
};

struct TextBlock : Element {
  static constexpr const char* kClassName = "QQuickText";
  using Element::Element;

  QString Text() const { return Get("text").toString(); }
  void SetText(const QString& text) const { Set("text", text); }
};

struct Image : Element {
  static constexpr const char* kClassName = "QQuickImage";
  using Element::Element;

  void SetSource(const QUrl& source) const { Set("source", source); }
};

/// Any kind of button or switch. Signals: `clicked`; `toggled`, for changes by the user only; `checkedChanged`.
struct Button : Element {
  static constexpr const char* kClassName = "QQuickAbstractButton";
  using Element::Element;

  bool IsChecked() const { return Get("checked").toBool(); }
  void SetChecked(bool checked) const { Set("checked", checked); }
  /// The text by which a handler that serves several buttons tells them apart.
  QString Tag() const { return Get("tag").toString(); }
};

struct RadioButton : Button {
  static constexpr const char* kClassName = "QQuickRadioButton";
  using Button::Button;
};

struct ToggleSwitch : Button {
  static constexpr const char* kClassName = "QQuickSwitch";
  using Button::Button;
};

struct HyperlinkButton : Button {
  static constexpr const char* kClassName = "HyperlinkButton";
  using Button::Button;

  void SetNavigateUri(const QString& address) const { Set("navigateUri", address); }
};

struct CustomButtonWithImage : Button {
  static constexpr const char* kClassName = "CustomButtonWithImage";
  using Button::Button;

  void SetIconImage(const QUrl& source) const { Set("iconImage", source); }
};

/// Signals: `valueChanged`; `moved`, for changes by the user only; `manipulationStarted` and `manipulationCompleted`,
/// which enclose every drag, click on the track and key press.
struct Slider : Element {
  static constexpr const char* kClassName = "QQuickSlider";
  using Element::Element;

  double Value() const { return Get("value").toDouble(); }
  void SetValue(double value) const { Set("value", value); }
};

struct CustomSlider : Slider {
  static constexpr const char* kClassName = "CustomSlider";
  using Slider::Slider;
};

struct ScrollViewer : Element {
  static constexpr const char* kClassName = "QQuickFlickable";
  using Element::Element;

  /// Allows scrolling only while the window is narrower or lower than `roomyWindow`.
  void AdaptToWindow(QSizeF roomyWindow) const;
};

struct ProgressRing : Element {
  static constexpr const char* kClassName = "QQuickBusyIndicator";
  using Element::Element;

  void SetActive(bool active) const { Set("running", active); }
};

struct Flyout : Element {
  static constexpr const char* kClassName = "QQuickPopup";
  using Element::Element;

  void Show() const { Call("open"); }
  void Hide() const { Call("close"); }
};

/// An animation of any kind. Signal: `finished`.
struct Storyboard : Element {
  static constexpr const char* kClassName = "QQuickAbstractAnimation";
  using Element::Element;

  /// Starts from the beginning, also while it runs.
  void Begin() const { Call("restart"); }
  void Stop() const { Call("stop"); }
};

/// Any view of a list of items, showing one of them as the current.
struct ItemsControl : Element {
  static constexpr const char* kClassName = "QQuickItemView";
  using Element::Element;

  void SetItems(const QVariant& items) const { Set("model", items); }
  int SelectedIndex() const { return Get("currentIndex").toInt(); }
  void Select(int index) const { Set("currentIndex", index); }
};

/// Any control that holds other elements.
struct ContentControl : Element {
  static constexpr const char* kClassName = "QQuickControl";
  using Element::Element;
};

enum class RatingSelectionMode { kContinuous, kIndividual };

struct Rating : Element {
  static constexpr const char* kClassName = "Rating";
  using Element::Element;

  /// The number of stars chosen; 0 for none.
  double Value() const { return Get("value").toDouble(); }
};

}  // namespace Kiravo
