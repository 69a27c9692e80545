#pragma once

#include "harness/app_test.h"
#include "services/application_settings.h"
#include "xaml/frame.h"

namespace test {

/// Takes the edit page's place, so that the shell is tested without the engine.
class StandInEditPage : public Kiravo::Page, public Kiravo::IPictureHost {
 public:
  void OpenActivatedImage(const Kiravo::NewImageData& activated) override { image = activated; }
  Kiravo::NewImageData CurrentImage() const override { return image; }
  // Changes in the picture's folder arrive here, so a test can wait for `image` to change.
  void UpdateNeighbours(const Kiravo::NewImageData& updated) override { image = updated; }
  bool AllowsClosing() override { return allowsClosing; }

  // Tests may also write this field: the shell reads it through CurrentImage(), as if the user had
  // stepped to another picture.
  Kiravo::NewImageData image;
  // The answer given when the window is about to close.
  bool allowsClosing = true;

 private:
  // Without picture data in the parameter, as in VisitEditPage(), the conversion yields an empty
  // picture.
  void OnNavigatedTo(const Kiravo::NavigationEventArgs& navigation) override {
    image = navigation.parameter.value<Kiravo::NewImageData>();
  }
};

class ShellTest : public AppTest {
 protected:
  ShellTest() {
    // The table's own row for the edit page comes before the chained application tables, which
    // supply the other types. It is static because fTypes keeps only its address.
    static const Kiravo::XamlTypeTable table = {
        .types = {Kiravo::Creatable<StandInEditPage>(Kiravo::kEditPageType, Kiravo::kObjectType)},
        .chain = {Kiravo::KiravoTypes}};
    fTypes = &table;
  }

  /// Waits for the page.
  static StandInEditPage& EditPage() {
    // An exception ends the test here, since the ASSERT macros cannot be used in a function that
    // returns a value.
    if (!WaitUntil([] { return CurrentPageType() == Kiravo::kEditPageType; })) throw std::runtime_error("No edit page");
    return static_cast<StandInEditPage&>(*Window().Content()->CurrentPage());
  }

  // Counts as one return to the main page. Settling gives a prompt that is due the time to appear.
  static void VisitEditPage() {
    Window().Content()->Navigate(Kiravo::kEditPageType);
    Window().Content()->GoBack();
    Settle();
  }

  static void OpenMenuEntry(const QString& entry) {
    Click("Settings");
    Click(entry);
  }

  static QVariant Setting(const QString& key) { return Kiravo::Service<Kiravo::LocalSettings>().Value(key); }

  /// Gives every service an address. Nothing is sent to them, since the desktop is fake.
  void ConfigureServices() {
    Configure("analyticsAddress", "https://analytics.example/");
    Configure("betaSignUpAddress", "https://beta.example/join");
    Configure("feedbackMailbox", "feedback@example.org");
    // The {0} is filled in by the application, which puts its name there.
    Configure("storeReviewAddress", "https://store.example/review?PFN={0}");
    Configure("webEditorAddress", "https://editor.example/");
    Configure("webEditorTrackingCode", "T1");
    Configure("websiteAddress", "https://www.example/");
  }

  /// Takes the screen at the smallest size and at full HD.
  static void Screenshots(const QString& name) {
    // The size is restored at the end, so that window coordinates used later in a test still fit.
    // The width goes into the picture's name, as in menu_900 and menu_1920.
    const QSize size = Window().size();
    for (const QSize shot : {QSize(900, 600), QSize(1920, 1080)}) {
      Resize(shot.width(), shot.height());
      Screenshot(QString("%1_%2").arg(name).arg(shot.width()));
    }
    Resize(size.width(), size.height());
  }
};

}  // namespace test
