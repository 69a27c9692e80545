/*
 * Runs the first-run slide show. The constructor picks one of two slide tables, localises it into
 * fSlides and fills the flip view. From then on the selected index is the only state: the buttons
 * move it, and its change signal brings the buttons up to date. The end button records that the
 * show was seen, collapses the control and sees to the privacy notice.
 */
#include "panels/onboarding/flip_view_control.h"

#include <span>

#include "panels/onboarding/connection_ids.h"
#include "panels/onboarding/privacy_dialog.h"
#include "platform/failures.h"
#include "platform/package.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

constexpr QSizeF kRoomyWindow(1100, 720);

struct Slide {
  const char* picture;
  const char* headingKey;
  const char* descriptionKey;
};

// Shown in this order. Slides can be added or removed here alone, since the navigation goes by the
// size of fSlides.
constexpr Slide kNewUserSlides[] = {
    {"Looks.jpg", "FLIPVIEW_LOOKS_HEADING", "FLIPVIEW_LOOKS_DESCRIPTION"},
    {"Defog.jpg", "FLIPVIEW_DEFOG_HEADING", "FLIPVIEW_DEFOG_DESCRIPTION"},
    {"Noise.jpg", "FLIPVIEW_NOISE_HEADING", "FLIPVIEW_NOISE_DESCRIPTION"},
    {"PetEye.jpg", "FLIPVIEW_PETEYE_HEADING", "FLIPVIEW_PETEYE_DESCRIPTION"},
    {"SpotHeal.jpg", "FLIPVIEW_SPOTHEAL_HEADING", "FLIPVIEW_SPOTHEAL_DESCRIPTION"},
};

constexpr Slide kReturningUserSlides[] = {
    {"Blur.jpg", "FLIPVIEW_BLUR_HEADING", "FLIPVIEW_BLUR_DESCRIPTION"},
    {"SplitTone.jpg", "FLIPVIEW_SPLITTONE_HEADING", "FLIPVIEW_SPLITTONE_DESCRIPTION"},
    {"AutoFix.jpg", "FLIPVIEW_ENHANCEDAUTOFIX_HEADING", "FLIPVIEW_ENHANCEDAUTOFIX_DESCRIPTION"},
    {"Resize.jpg", "FLIPVIEW_RESIZE_HEADING", "FLIPVIEW_RESIZE_DESCRIPTION"},
    {"Grain.jpg", "FLIPVIEW_GRAIN_HEADING", "FLIPVIEW_GRAIN_DESCRIPTION"},
    {"CharmLooks.jpg", "FLIPVIEW_CHARMLOOKS_HEADING", "FLIPVIEW_LOOKS_DESCRIPTION_EXISTING_USERS"},
    {"SpotHeal.jpg", "FLIPVIEW_SPOTHEAL_HEADING", "FLIPVIEW_SPOTHEAL_DESCRIPTION"},
};

// Takes a span because the two tables differ in length. The texts are looked up once, so items
// already made keep their language.
QVariantList Localise(std::span<const Slide> slides) {
  QVariantList items;
  for (const Slide& slide : slides) {
    items << QVariant::fromValue(FlipViewOneItem{Package::ResourceUrl(QString("illustrations/") + slide.picture),
                                                 GetResourceString(slide.headingKey),
                                                 GetResourceString(slide.descriptionKey)});
  }
  return items;
}

}  // namespace

FlipViewControl::FlipViewControl() : fSlides(IsNewUser() ? Localise(kNewUserSlides) : Localise(kReturningUserSlides)) {
  InitializeComponent("panels/onboarding/flip_view_control.qml", Connections());
  // Must follow InitializeComponent, whose connection table ties fFlipView to its element.
  fFlipView.SetItems(fSlides);
  // Called directly so that the buttons suit the first slide without depending on a change signal.
  FlipViewSelectionChanged();
  FollowWindowSize([this] { OnSizeChanged(); });
}

ConnectionTable FlipViewControl::Connections() {
  using Self = FlipViewControl;
  // The scroller is stored without a handler, as it is only adapted to the window's size.
  return {
      Store(OnboardingConnection::Scroller, fScroller),
      Store(OnboardingConnection::Slides, fFlipView).On("currentIndexChanged", &Self::FlipViewSelectionChanged),
      Store(OnboardingConnection::Previous, fPreviousButton).On("clicked", &Self::PreviousButtonClicked),
      Store(OnboardingConnection::Next, fNextButton).On("clicked", &Self::NextButtonClicked),
      Store(OnboardingConnection::End, fEndButton).On("clicked", &Self::SignUpButtonClicked),
  };
}

void FlipViewControl::OnSizeChanged() { fScroller.AdaptToWindow(kRoomyWindow); }

void FlipViewControl::FlipViewSelectionChanged() {
  // With five slides, index 4 is the last: the end button then takes the place of the next button.
  // The previous button is merely disabled at index 0, so it stays in view.
  const bool isLast = fFlipView.SelectedIndex() == fSlides.size() - 1;
  fPreviousButton.SetEnabled(fFlipView.SelectedIndex() > 0);
  fNextButton.SetVisible(!isLast);
  fEndButton.SetVisible(isLast);
}

void FlipViewControl::NextButtonClicked() {
  // At index 4 of five slides, 5 < 5 is false and the click does nothing. The buttons are not
  // touched here, as currentIndexChanged leads to FlipViewSelectionChanged.
  if (fFlipView.SelectedIndex() + 1 < fSlides.size()) fFlipView.Select(fFlipView.SelectedIndex() + 1);
}

void FlipViewControl::PreviousButtonClicked() {
  if (fFlipView.SelectedIndex() > 0) fFlipView.Select(fFlipView.SelectedIndex() - 1);
}

void FlipViewControl::SignUpButtonClicked() {
  // Both settings are written before any notice appears, so the show counts as seen even if the
  // user leaves the notice unanswered.
  SetApplicationSettingsForKey(SettingKey::kIsNewUser, kNo);
  SetApplicationSettingsForKey(SettingKey::kOnboardingShownVersion, AppUtility::GetAppVersion());
  Collapse();
  if (!IsPrivacyNoticeDue()) return;
  // Exactly one of the two happens when the notice is due: the listener is told that the slides
  // are over, or the dialog is shown from here.
  if (AppUtility::MakeAppDefaultReorderEnabled()) {
    emit OnboardingFinished();
  } else {
    Detach(ShowPrivacyDataDialog(), "FlipViewControl::ShowPrivacyDataDialog");
  }
}

}  // namespace Kiravo
