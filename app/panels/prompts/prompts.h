#pragma once

// The cards that a page lays over itself now and then. Each collapses once it is answered, and keeps no state.

#include "platform/async.h"
#include "xaml/user_control.h"

namespace Kiravo {

class WebView;

/// The analytics categories of the prompts.
inline constexpr char kRateTheAppCategory[] = "Rate_The_App_Window";
inline constexpr char kMakeAppDefaultCategory[] = "Make_App_Default_Window";
inline constexpr char kBetaInvitationCategory[] = "Get_Beta_Users_Window";

/// Asks for a rating: a high one leads to the store's review page, a low one to a feedback message.
class RateTheAppControl : public Kiravo::UserControl {
  Q_OBJECT

 public:
  RateTheAppControl();

 private:
  void RateTheAppCancelClicked();
  Task<> RateTheAppSubmitClicked();

  Rating fRating;
};

/// Invites the user to make this the default photo application.
class MakeAppDefaultControl : public Kiravo::UserControl {
  Q_OBJECT

 public:
  MakeAppDefaultControl();

 private:
  void MakeAppDefaultCancelClicked();
  void MakeAppDefaultSubmitClicked();
};

/// Invites the user to the beta programme, through a page that ships with the application.
class BetaUserControl : public Kiravo::UserControl {
  Q_OBJECT

 public:
  BetaUserControl();

 private:
  void GetBetaUsers_WebView_ScriptNotify(const QString& answer);

  WebView* fWebView = nullptr;
};

/// Advertises the application on other devices.
class DownloadKvoControl : public Kiravo::UserControl {
  Q_OBJECT
  Q_PROPERTY(QString iconSource MEMBER fIconSource NOTIFY IconSourceChanged)

 public:
  DownloadKvoControl();

 signals:
  void IconSourceChanged();

 private:
  QString fIconSource;
};

struct BetaUserControlByMarkup {
  KIRAVO_MARKUP_CONTROL(BetaUserControl);
};

struct DownloadKvoControlByMarkup {
  KIRAVO_MARKUP_CONTROL(DownloadKvoControl);
};

struct MakeAppDefaultControlByMarkup {
  KIRAVO_MARKUP_CONTROL(MakeAppDefaultControl);
};

struct RateTheAppControlByMarkup {
  KIRAVO_MARKUP_CONTROL(RateTheAppControl);
};

}  // namespace Kiravo
