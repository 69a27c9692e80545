#pragma once

#include <QUrl>

#include "xaml/user_control.h"

namespace Kiravo {

/// One slide, with its texts already localised.
struct FlipViewOneItem {
  Q_GADGET
  Q_PROPERTY(QUrl image MEMBER Image)
  Q_PROPERTY(QString heading MEMBER Heading)
  Q_PROPERTY(QString description MEMBER Description)

 public:
  QUrl Image;
  QString Heading;
  QString Description;
};

/// The onboarding slide show: a tour for a new user, the news for one who returns after an update.
class FlipViewControl : public Kiravo::UserControl {
  Q_OBJECT

 public:
  FlipViewControl();

 signals:
  /// Raised in place of showing the privacy notice, in the variant where the main page sees to that.
  void OnboardingFinished();

 private:
  ConnectionTable Connections();

  void OnSizeChanged();
  void FlipViewSelectionChanged();
  void NextButtonClicked();
  void PreviousButtonClicked();
  void SignUpButtonClicked();

  QVariantList fSlides;
  ScrollViewer fScroller;
  ItemsControl fFlipView;
  Button fPreviousButton;
  Button fNextButton;
  Button fEndButton;
};

struct FlipViewControlByMarkup {
  KIRAVO_MARKUP_CONTROL(FlipViewControl);
};

}  // namespace Kiravo
