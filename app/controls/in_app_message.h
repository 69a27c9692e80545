#pragma once

#include "xaml/user_control.h"

namespace Kiravo {

/// What the two campaign cards share. A card only shows what it is given and reports the answer; whoever placed it
/// on the page removes it.
class CampaignCard : public Kiravo::UserControl {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString campaignHeadline READ CampaignHeadline WRITE SetCampaignHeadline NOTIFY CampaignHeadlineChanged)
  Q_PROPERTY(QString campaignContent READ CampaignContent WRITE SetCampaignContent NOTIFY CampaignContentChanged)
  Q_PROPERTY(QString displayedImagePath MEMBER fDisplayedImagePath NOTIFY DisplayedImagePathChanged)

 public:
  QString CampaignHeadline() const { return fCampaignHeadline; }
  void SetCampaignHeadline(const QString& headline) {
    fCampaignHeadline = headline;
    emit CampaignHeadlineChanged();
  }
  QString CampaignContent() const { return fCampaignContent; }
  void SetCampaignContent(const QString& content) {
    fCampaignContent = content;
    emit CampaignContentChanged();
  }

  /// "FullScreenLandscape" or "FullScreenPortrait".
  QString VisualState() const { return fStates.Get("state").toString(); }

 signals:
  void YesButtonClicked();
  void NoButtonClicked();
  void CampaignHeadlineChanged();
  void CampaignContentChanged();
  void DisplayedImagePathChanged();

 protected:
  CampaignCard();

  Element fStates;

 private:
  void WindowSizeChanged();

  QString fCampaignHeadline;
  QString fCampaignContent;
  QString fDisplayedImagePath;
};

/// The card of the campaign for the maker's image editor.
class InAppMessageControl : public Kiravo::CampaignCard {
  Q_OBJECT
  Q_PROPERTY(bool isCancelButtonVisible READ IsCancelButtonVisible WRITE SetCancelButtonVisible NOTIFY
                 IsCancelButtonVisibleChanged)
  Q_PROPERTY(QString cancelButtonImageSource READ CancelButtonImageSource WRITE SetCancelButtonImageSource NOTIFY
                 CancelButtonImageSourceChanged)

 public:
  InAppMessageControl();

  bool IsCancelButtonVisible() const { return fCancelButtonVisible; }
  void SetCancelButtonVisible(bool visible) {
    fCancelButtonVisible = visible;
    emit IsCancelButtonVisibleChanged();
  }
  /// The address of a picture for the close button; the usual cross while empty.
  QString CancelButtonImageSource() const { return fCancelButtonImageSource; }
  void SetCancelButtonImageSource(const QString& source) {
    fCancelButtonImageSource = source;
    emit CancelButtonImageSourceChanged();
  }

 signals:
  void IsCancelButtonVisibleChanged();
  void CancelButtonImageSourceChanged();

 private:
  bool fCancelButtonVisible = true;
  QString fCancelButtonImageSource;
};

/// The card of the campaign for the desktop photo product, which has no close button.
class InAppMessageControlDnm : public Kiravo::CampaignCard {
  Q_OBJECT

 public:
  InAppMessageControlDnm();
};

struct InAppMessageControlByMarkup {
  KIRAVO_MARKUP_CONTROL(InAppMessageControl);
};

struct InAppMessageControlDnmByMarkup {
  KIRAVO_MARKUP_CONTROL(InAppMessageControlDnm);
};

}  // namespace Kiravo
