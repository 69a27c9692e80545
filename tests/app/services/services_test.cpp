/*
 * Tests the services beneath the window, from settings and background work to telemetry, secrets,
 * printing and camera profiles. A test sets the answers in fDesktop or points a configured address
 * at a local HttpServer, runs the service, and then checks both its result and what the desktop or
 * server recorded. Quit and Restart separate one run of the application from the next, which shows
 * what is kept between runs.
 */
#include "harness/app_test.h"
#include "harness/http_server.h"
#include "platform/credential_vault.h"
#include "platform/desktop/printer.h"
#include "platform/package.h"
#include "platform/telemetry.h"
#include "services/analytics.h"
#include "services/app_utility.h"
#include "services/application_settings.h"
#include "services/camera_profiles.h"
#include "services/target_experiments.h"

namespace test {
namespace {

using namespace Kiravo;
using Services = AppTest;

TEST_F(Services, SettingsKeepTheirTypesAcrossARestart) {
  // "digits" is a string that looks like a number and must not come back as one. "count" starts
  // one below the largest int, for the increments at the end.
  const QVariantMap values = {{"count", 2147483646},
                              {"digits", "3"},
                              {"empty", ""},
                              {"flag", false},
                              {"composite", QVariantMap{{"name", "ü"}}}};
  for (const auto& [key, value] : values.asKeyValueRange()) SetApplicationSettingsForKey(key, value);
  Quit();
  for (const auto& [key, value] : values.asKeyValueRange()) {
    EXPECT_EQ(Service<LocalSettings>().Value(key), value);
    // QVariant may call two numbers of different types equal, so the type is compared separately.
    EXPECT_EQ(Service<LocalSettings>().Value(key).metaType(), value.metaType());
  }
  EXPECT_EQ(GetApplicationSettingsForKey("empty", "default"), "");
  // A stored value of another type than the default counts as absent: "digits" holds a string, so
  // asking for an int gives -1.
  EXPECT_EQ(GetApplicationSettingsForKey("digits", -1), -1);
  // The first increment reaches 2147483647 and the second must stay there instead of overflowing.
  IncrementApplicationSetting("count");
  EXPECT_EQ(IncrementApplicationSetting("count"), 2147483647);
}

TEST_F(Services, BackgroundWorkYieldsResultsAndErrorsButNotToTheDead) {
  const auto thread = [] { return QThread::currentThread(); };
  EXPECT_NE(Await(RunInBackground(thread)), QThread::currentThread());
  const auto fail = [] { throw std::out_of_range("failed"); };
  EXPECT_THROW(Await(RunInBackground(fail)), std::out_of_range);

  // The owner is gone before the task is awaited, so the await must throw instead of yielding the
  // thread.
  auto owner = std::make_unique<QObject>();
  Task<QThread*> orphan = WhileAlive(owner.get(), RunInBackground(thread));
  owner.reset();
  EXPECT_THROW(Await(std::move(orphan)), OwnerDestroyed);
}

TEST_F(Services, TheServerLocaleFollowsTheCulture) {
  // The language alone does not always decide: de_AT falls back to en_US although de_DE is served,
  // whereas ru_UA still gets ru_RU.
  const std::pair<const char*, const char*> cases[] = {{"ja_JP", "ja_JP"}, {"de_DE", "de_DE"}, {"de_AT", "en_US"},
                                                       {"pt_BR", "pt_BR"}, {"ru_UA", "ru_RU"}, {"zh_TW", "zh_TW"},
                                                       {"en_GB", "en_US"}, {"C", "en_US"}};
  for (const auto& [culture, locale] : cases) {
    QLocale::setDefault(QLocale(culture));
    EXPECT_EQ(AppUtility::GetServerLocale(), locale) << culture;
  }
}

TEST_F(Services, TheCountsOfARunAreReportedOnceAtTheNextStart) {
  using enum AnalyticsTracker::Counter;
  Start();
  for (const auto counter : {kImageOpened, kImageOpened, kImageShared}) AnalyticsTracker::Count(counter);
  Restart();
  EXPECT_EQ(fDesktop.actionData["ImageData"], (QVariantMap{{"ImageOpened", 2}, {"ImageShared", 1}}));
  // Nothing was counted since the last start, so the report must be empty and not repeat the 2 and
  // the 1.
  Restart();
  EXPECT_EQ(fDesktop.actionData["ImageData"], QVariantMap());
}

TEST_F(Services, ExperimentsReportAndCacheWhatTheServiceAssigns) {
  const QString location = "prod_kvow_show_text_with_icons_in_tool_qSlot";
  // The rows build on each other, since each run starts with the cache that the one before it
  // left. An answer that the application does not know, such as "surprise", is cached as it came
  // but reported under the default label.
  const struct {
    const char* answer;
    const char* cached;
    const char* label;
  } runs[] = {
      {"show_text_with_icon_in_tool_default", "", ""},
      {"surprise", "surprise", "SHOW_TEXT_WITH_ICON_IN_TOOL_DEFAULT"},
      {"show_text_with_icon_in_tool_enabled", "show_text_with_icon_in_tool_enabled",
       "SHOW_TEXT_WITH_ICON_IN_TOOL_VARIANT"},
      {"", "show_text_with_icon_in_tool_enabled", ""},
  };
  fDesktop.variants["prod_kvow_show_different_prominent_cross_button_on_signup_page_qSlot"] = "";
  for (const auto& run : runs) {
    Quit();
    // Otherwise a label from the row before could pass for one sent in this run.
    fDesktop.actionData.clear();
    fDesktop.variants[location] = run.answer;
    // An assignment must not change the tools of the run that receives it. The switch is therefore
    // read before Start and compared afterwards, also in the row where the service assigns the
    // enabled variant.
    const bool wasEnabled = AppUtility::ToolTextWithIconEnabled();
    Start();
    EXPECT_EQ(TargetExperiments::ReadCachedVariant(TargetExperiments::kToolLabelKey, ""), run.cached);
    EXPECT_EQ(fDesktop.actionData["target_based_experiment"]["target.variant"].toString(), run.label);
    EXPECT_EQ(AppUtility::ToolTextWithIconEnabled(), wasEnabled);
  }
  EXPECT_TRUE(AppUtility::ToolTextWithIconEnabled());
  EXPECT_EQ(GetApplicationSettingsForKey(TargetExperiments::kSignUpCrossKey, ""), "show_more_prominent_cross_button");
}

TEST_F(Services, TelemetryReachesItsAddressOnceThereIsOne) {
  HttpServer server;
  // Created before any address is configured and used again afterwards, so the service has to look
  // the address up at each request and not once at its creation.
  const std::unique_ptr<TargetingService> targeting = TargetingService::CreateDefault();
  EXPECT_EQ(Await(targeting->LoadContent("slot", "plain", {})), "plain");

  Configure("targetingAddress", server.Address());
  Configure("analyticsAddress", server.Address());
  // The line feed at the end must be gone from the content that LoadContent gives.
  server.answer = [](const auto&) { return HttpServer::Response{.body = "fancy\n"}; };
  EXPECT_EQ(Await(targeting->LoadContent("slot", "plain", {})), "fancy");
  // The service is a temporary that is destroyed at the end of this statement, so the request must
  // get through without it. There is no task to await, hence the wait for the second request; the
  // first was the targeting one.
  AnalyticsService::CreateDefault()->TrackAction("Edit: Undo", {});
  ASSERT_TRUE(WaitUntil([&] { return server.requests.size() == 2; }));
  EXPECT_EQ(server.requests[1].body, R"({"action":"Edit: Undo","context":{}})");
}

TEST_F(Services, WithoutASecretServiceSecretsLastForTheRunOnly) {
  TolerateWarnings();
  // The session bus address set in main leads nowhere, so the secret stays within this vault
  // object. A second vault plays the part of the next run and must not find it.
  const std::unique_ptr<CredentialVault> vault = CredentialVault::CreateDefault();
  vault->Write("token", "secret");
  EXPECT_EQ(Await(vault->Read("token")), "secret");
  const std::unique_ptr<CredentialVault> nextRun = CredentialVault::CreateDefault();
  EXPECT_FALSE(Await(nextRun->Read("token")));
}

TEST_F(Services, PrintingFailsWhenThePageCannotBeWritten) {
  TolerateWarnings();
  QImage picture(30, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  fDesktop.printToPdf = ScratchPath("page.pdf");
  EXPECT_EQ(Await(Service<Printer>().Print(picture, "Job", {})), PrintOutcome::kSubmitted);
  // The folder "missing" is never created, so the PDF cannot be opened for writing and painting
  // reports failure.
  fDesktop.printToPdf = ScratchPath("missing/page.pdf");
  EXPECT_EQ(Await(Service<Printer>().Print(picture, "Job", {})), PrintOutcome::kFailed);
}

// Points the profile download at a server of its own, which offers a whole profile until a test
// calls Serve with something else.
class CameraProfiles : public AppTest {
 protected:
  CameraProfiles() {
    Configure("cameraProfilesAddress", fServer.Address());
    Configure("cameraProfilesApiKey", "key-1");
    Serve({.body = Profile()});
  }

  /// One directory entry: a colour matrix of nine signed rationals at offset 26.
  static QByteArray Profile() {
    // The head takes 26 bytes and the matrix 9 * 8 = 72, so the profile is 98 bytes long with none
    // to spare: one byte less and the matrix runs past the end.
    return QByteArray::fromHex("49495243 08000000 0100 21c6 0a00 09000000 1a000000 00000000") + QByteArray(72, 1);
  }

  void Serve(const HttpServer::Response& response) {
    // Captured by value, because callers pass temporaries that are gone when the request comes.
    fServer.answer = [response](const auto&) { return response; };
  }

  // Await turns the event loop, which the server needs in order to answer on this same thread.
  static bool Ensure(const QString& model) { return Await(AppUtility::EnsureCameraProfileAsync(model)); }

  HttpServer fServer;
};

TEST_F(CameraProfiles, AMissingProfileIsDownloadedOnce) {
  EXPECT_TRUE(Ensure("Lumo X&1 #2"));
  // The second call must be satisfied by the stored file, so the server sees a single request.
  EXPECT_TRUE(Ensure("Lumo X&1 #2"));
  ASSERT_EQ(fServer.requests.size(), 1);
  // The ampersand and the hash of the model name must be escaped, or they would end the parameter
  // or the whole query.
  EXPECT_EQ(fServer.requests[0].target,
            "/v2/profiles?subtype=camera_profile&file_name=Lumo%20X%261%20%232%20Corvane%20Standard.dcp");
  EXPECT_EQ(fServer.requests[0].headers["x-api-key"], "key-1");
  EXPECT_EQ(
      QFileInfo(Package::LocalFolder() + "/Corvane/Tessive/CameraProfiles/Lumo X&1 #2 Corvane Standard.dcp").size(),
      Profile().size());
}

TEST_F(CameraProfiles, NothingButAWholeProfileIsStored) {
  HttpServer elsewhere;
  // Each response is wrong in one way: an error status with a good body, a body that is no
  // profile, a fully transferred profile that lacks its last byte, a transfer that breaks off at
  // 98 of 500 bytes, and a redirect, which must not be followed.
  const HttpServer::Response responses[] = {
      {.status = 404, .body = Profile()},
      {.body = "<html>Please log in</html>"},
      {.body = Profile().chopped(1)},
      {.body = Profile(), .headers = {{"Content-Length", "500"}}},
      {.status = 302, .headers = {{"Location", elsewhere.Address().toUtf8()}}},
  };
  for (const HttpServer::Response& response : responses) {
    Serve(response);
    EXPECT_FALSE(Ensure("Lumo"));
  }
  EXPECT_TRUE(QDir(AppUtility::CameraProfileFolder()).isEmpty());
  EXPECT_TRUE(elsewhere.requests.isEmpty());
}

TEST_F(CameraProfiles, NoRequestIsMadeInVain) {
  // The model becomes part of a file name, so a name with a path separator, a parent folder or a
  // line break is refused before the server is asked.
  for (const char* model : {"../../evil", "a/b", "a\\b", "..", "a\nb", ""}) EXPECT_FALSE(Ensure(model)) << model;

  fDesktop.online = false;
  EXPECT_FALSE(Ensure("Lumo"));
  ASSERT_TRUE(WaitUntil([&] { return fDesktop.toasts.size() == 1; }));

  Configure("cameraProfilesAddress", "");
  // The result says whether opening may go on, so it can be true without a stored profile.
  EXPECT_TRUE(Ensure("Lumo")) << "with no service the picture opens directly";
  // This covers the whole test: neither the refused names nor the offline attempt reached the
  // server.
  EXPECT_TRUE(fServer.requests.isEmpty());
}

}  // namespace
}  // namespace test
