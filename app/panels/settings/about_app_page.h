#pragma once

#include <QStringList>

#include "xaml/user_control.h"

namespace Kiravo {

/// The card with the version, the credits and the legal links.
class AboutAppPage : public Kiravo::UserControl {
  Q_OBJECT

 public:
  AboutAppPage();

  void SetUpVersionAndLegalLinks();

 private:
  ConnectionTable Connections();
  static bool IsUsUser();

  QStringList fContributors;
  Panel fUsOnlyPanel;
  HyperlinkButton fLegalTermsLink;
  TextBlock fVersionText;
  TextBlock fCreditsText;
};

struct AboutAppPageByMarkup {
  KIRAVO_MARKUP_CONTROL(AboutAppPage);
};

}  // namespace Kiravo
