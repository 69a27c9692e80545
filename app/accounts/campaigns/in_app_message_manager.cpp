/*
 * Decides which campaign may be shown, from a downloaded document, the local settings and a random
 * draw. The constructor restores the last stored document; FetchCampaign then starts a download
 * that ParseCampaign awaits, validates and stores. SelectCampaignToShow combines the document with
 * the recorded dates and answers and sets the selection, on which the text and address getters and
 * RecordCampaignResponse depend. What RecordCampaignResponse writes is read by the next selection,
 * which closes the circle.
 */
#include "accounts/campaigns/in_app_message_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

#include "accounts/identity/identity_settings.h"
#include "platform/deployment.h"
#include "platform/service_locator.h"
#include "services/app_utility.h"
#include "services/application_settings.h"

namespace Kiravo {
namespace {

constexpr char kCampaignAddressSetting[] = "campaignAddress";
constexpr char kCampaignPath[] = "/mobile-content/KVO/Windows/IAM/";
constexpr int kSecondsPerDay = 24 * 60 * 60;

// Used in both directions: for the names in the settings and for those in the server's document. A
// changed name would make campaigns already stored unreadable.
constexpr std::pair<eIAMCampaignToShow, const char*> kMemberNames[] = {
    {eIAMCampaignToShow::None, "None"},
    {eIAMCampaignToShow::MRQ, "MRQ"},
    {eIAMCampaignToShow::DNM, "DNM"},
    {eIAMCampaignToShow::Toggle, "Toggle"},
};

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

// A missing key yields an undefined value, whose type matches none of those asked for, so absence
// and a wrong type fail alike. Nothing is converted: a TimeGap of "7" in quotes is refused.
QJsonValue Required(const QJsonObject& document, const char* key, QJsonValue::Type type) {
  const QJsonValue value = document[key];
  if (value.type() != type) throw std::runtime_error(std::string("The campaign lacks ") + key);
  return value;
}

// An address without a scheme counts as relative and is refused. Any scheme passes here; the limit
// to https is applied when the page is opened.
QUrl AbsoluteUrl(const QJsonObject& document, const char* key) {
  const QUrl address(Required(document, key, QJsonValue::String).toString(), QUrl::StrictMode);
  if (!address.isValid() || address.isRelative()) throw std::runtime_error(std::string("Not an address: ") + key);
  return address;
}

// The address comes by value, and the client and the request live in the coroutine's frame, so all
// of them last until the answer is there.
Task<std::optional<HttpResponse>> Download(QUrl address) {
  HttpClient client;
  const HttpRequest request{.address = address};
  co_return co_await client.Send(request);
}

}  // namespace

InAppMessageManager& InAppMessageManager::GetInstance() { return Service<InAppMessageManager>(); }

// A setting that yields no base address leaves fBaseAddress empty, which turns FetchCampaign into
// a no-op. The stored campaign is loaded all the same and can still be shown.
InAppMessageManager::InAppMessageManager() {
  const QString host = DeploymentSetting(kCampaignAddressSetting);
  if (!host.isEmpty() && !IdentitySettings::BaseAddressOf(host).isEmpty()) {
    fBaseAddress = IdentitySettings::BaseAddressOf(host) + kCampaignPath;
  }
  LoadStoredCampaign();
}

// The suffix follows the locale directly: de_DE gives de_DE1.json, ru_RU gives ru_RU4.json, and a
// locale not listed, such as en_US, gives en_US.json.
QString InAppMessageManager::GetCampaignFileSuffix(const QString& serverLocale) {
  if (serverLocale == "de_DE" || serverLocale == "zh_TW") return "1.json";
  if (serverLocale == "ru_RU") return "4.json";
  return ".json";
}

// A value outside the table is named "None".
QString InAppMessageManager::MemberName(eIAMCampaignToShow campaign) {
  for (const auto& [member, name] : kMemberNames) {
    if (member == campaign) return name;
  }
  return "None";
}

// " mrq " gives MRQ, "2" gives DNM, and "4" or an unknown word gives nothing. The numeric check
// relies on the members running from 0 to Toggle without a hole, so a member added after Toggle
// needs a new upper bound.
std::optional<eIAMCampaignToShow> InAppMessageManager::ParseCampaignName(const QString& text) {
  const QString trimmed = text.trimmed();
  for (const auto& [member, name] : kMemberNames) {
    if (trimmed.compare(name, Qt::CaseInsensitive) == 0) return member;
  }
  bool isNumber = false;
  const int number = trimmed.toInt(&isNumber);
  if (isNumber && number >= 0 && number <= static_cast<int>(eIAMCampaignToShow::Toggle)) {
    return static_cast<eIAMCampaignToShow>(number);
  }
  return std::nullopt;
}

// Only starts the request; the result waits in fPendingRequest until ParseCampaign takes it. A
// further call replaces a request that has not been taken.
void InAppMessageManager::FetchCampaign() {
  if (fBaseAddress.isEmpty()) return;
  const QString locale = AppUtility::GetServerLocale();
  fRequestAddress = QUrl(fBaseAddress + locale + GetCampaignFileSuffix(locale));
  fPendingRequest.emplace(Download(fRequestAddress));
}

Task<bool> InAppMessageManager::ParseCampaign() {
  // Set only by StoreCampaign, so a campaign restored from the settings does not stop this run
  // from reading a fresh document. Once one has been stored, later calls return at once.
  if (fStored) co_return true;
  if (!fPendingRequest) co_return false;
  // The task is moved out and the member emptied before the wait. A second caller then gets false
  // instead of awaiting the same task, and a new request started below or in ReadDocument is not
  // wiped out.
  Task<std::optional<HttpResponse>> request = std::move(*fPendingRequest);
  fPendingRequest.reset();
  const std::optional<HttpResponse> response = co_await WhileAlive(this, std::move(request));
  // An answer with an error status, such as 404, is final until someone calls FetchCampaign again.
  if (!response || !IsSuccess(response->status)) {
    // A download that did not end in an answer is tried again for the next time.
    if (!response) FetchCampaign();
    co_return false;
  }
  try {
    ReadDocument(response->body);
  } catch (const std::runtime_error& error) {
    qInfo("Ignored a campaign: %s", error.what());
    co_return false;
  }
  co_return true;
}

void InAppMessageManager::ReadDocument(const QByteArray& body) {
  const QJsonDocument parsed = QJsonDocument::fromJson(body);
  if (!parsed.isObject()) throw std::runtime_error("The campaign is no JSON object");
  const QJsonObject document = parsed.object();
  if (document.contains("error")) throw std::runtime_error("The server has no campaign");
  const std::optional<eIAMCampaignToShow> campaign =
      ParseCampaignName(Required(document, "CampaignToShow", QJsonValue::String).toString());
  // An unknown name withdraws the current campaign for this run, so nothing is selected, and a new
  // download is started for the next ParseCampaign. The stored settings stay as they were.
  if (!campaign) {
    fCampaignToShow = eIAMCampaignToShow::None;
    FetchCampaign();
    throw std::runtime_error("An unknown campaign");
  }
  // Everything is read before anything is taken, so that a bad document changes nothing.
  const double timeGap = Required(document, "TimeGap", QJsonValue::Double).toDouble();
  const QUrl redirectMrq = AbsoluteUrl(document, "RedirectionUri_MRQ");
  const QUrl redirectDnm = AbsoluteUrl(document, "RedirectionUri_DNM");
  const double usersToTarget = Required(document, "UsersToTarget", QJsonValue::Double).toDouble();
  const QString mrqHeadline = Required(document, "MRQHeadlineString", QJsonValue::String).toString();
  const QString dnmHeadline = Required(document, "DNMHeadlineString", QJsonValue::String).toString();
  const QString mrqContent = Required(document, "MRQContentString", QJsonValue::String).toString();
  const QString dnmContent = Required(document, "DNMContentString", QJsonValue::String).toString();
  fCampaignToShow = *campaign;
  fTimeGap = timeGap;
  fRedirectMrq = redirectMrq;
  fRedirectDnm = redirectDnm;
  fUsersToTarget = usersToTarget;
  // Has to stand between these two steps: the draw needs the new share of users, and StoreCampaign
  // writes its result.
  ShouldTargetThisUser();
  fMrqHeadline = mrqHeadline;
  fDnmHeadline = dnmHeadline;
  fMrqContent = mrqContent;
  fDnmContent = dnmContent;
  StoreCampaign();
}

// The draw is a whole number from 1 to 100. A share of 0.25 becomes 25 and accepts the draws 1 to
// 25, a quarter of them; 0 accepts none and 1 accepts all. The decision holds for the rest of the
// run, but a restored one does not set fTargetingDecided, so the first valid document of each run
// draws anew.
void InAppMessageManager::ShouldTargetThisUser() {
  if (fTargetingDecided) return;
  const int draw = static_cast<int>(QRandomGenerator::global()->bounded(100)) + 1;
  fShouldTargetThisUser = fUsersToTarget * 100.0 >= draw;
  fTargetingDecided = true;
}

// The campaign is written by name, which is what LoadStoredCampaign looks up. Setting fStored ends
// the parsing for this run.
bool InAppMessageManager::StoreCampaign() {
  SetApplicationSettingsForKey(kStoredCampaignKey, QVariantMap{
                                                       {"eIAMCampaignToShow", MemberName(fCampaignToShow)},
                                                       {"timeGap", fTimeGap},
                                                       {"redirectionUri_MRQ", fRedirectMrq.toString()},
                                                       {"redirectionUri_DNM", fRedirectDnm.toString()},
                                                       {"usersToTarget", fUsersToTarget},
                                                       {"shouldTargetThisUser", fShouldTargetThisUser},
                                                       {"MRQContentString", fMrqContent},
                                                       {"DNMContentString", fDnmContent},
                                                       {"MRQHeadlineString", fMrqHeadline},
                                                       {"DNMHeadlineString", fDnmHeadline},
                                                   });
  fStored = true;
  return true;
}

// The name must match exactly, case included. Without a match the members keep their defaults and
// no campaign is due. Other missing entries turn into zero, false or empty values.
void InAppMessageManager::LoadStoredCampaign() {
  const QVariantMap stored = GetApplicationSettingsForKey(kStoredCampaignKey, QVariantMap());
  const QString name = stored.value("eIAMCampaignToShow").toString();
  const auto member = std::ranges::find(kMemberNames, name, [](const auto& entry) { return QString(entry.second); });
  if (member == std::end(kMemberNames)) return;
  fCampaignToShow = member->first;
  fTimeGap = stored.value("timeGap").toDouble();
  fRedirectMrq = QUrl(stored.value("redirectionUri_MRQ").toString());
  fRedirectDnm = QUrl(stored.value("redirectionUri_DNM").toString());
  fUsersToTarget = stored.value("usersToTarget").toDouble();
  fShouldTargetThisUser = stored.value("shouldTargetThisUser").toBool();
  fMrqContent = stored.value("MRQContentString").toString();
  fDnmContent = stored.value("DNMContentString").toString();
  fMrqHeadline = stored.value("MRQHeadlineString").toString();
  fDnmHeadline = stored.value("DNMHeadlineString").toString();
}

// With no date stored the result is 1970, so an ordinary gap has long passed. ISO text is tried
// first, then the short US English format. Unreadable text is replaced by the present time and
// saved, so that the gap runs from now and the next call can read it.
QDateTime InAppMessageManager::GetLastShowDate() {
  const QString text = GetApplicationSettingsForKey(kLastShowDateKey, "");
  if (text.isEmpty()) return QDateTime::fromSecsSinceEpoch(0);
  QDateTime date = QDateTime::fromString(text, Qt::ISODate);
  if (!date.isValid()) date = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, QLocale::ShortFormat);
  if (!date.isValid()) {
    date = QDateTime::currentDateTime();
    SetApplicationSettingsForKey(kLastShowDateKey, date.toString(Qt::ISODate));
  }
  return date;
}

// A campaign stays eligible until its own response is positive; a negative one does not rule it
// out. Toggle is no campaign in itself and must be resolved to MRQ or DNM before the question
// makes sense.
bool InAppMessageManager::IsCampaignEligible(eIAMCampaignToShow campaign) {
  switch (campaign) {
    case eIAMCampaignToShow::Toggle: return false;
    case eIAMCampaignToShow::MRQ: return GetApplicationSettingsForKey(kMrqResponseKey, "") != kPositiveResponse;
    case eIAMCampaignToShow::DNM: return GetApplicationSettingsForKey(kDnmResponseKey, "") != kPositiveResponse;
    case eIAMCampaignToShow::None: return true;
  }
  return false;
}

// The selection changes only after the processor, targeting and date checks have passed. When one
// of them fails, it keeps its former value, so callers should use the getters only after true.
bool InAppMessageManager::SelectCampaignToShow() {
  // A gap of 2.9 days counts as 2, which is 172800 seconds after the last show; a negative gap
  // counts as 0.
  const QDateTime last = GetLastShowDate();
  const QString lastShown = GetApplicationSettingsForKey(kLastShownCampaignKey, "");
  // Only whole days of the gap count.
  const QDateTime due = last.addSecs(static_cast<qint64>(std::floor(std::max(fTimeGap, 0.0))) * kSecondsPerDay);
  const QString architecture = QSysInfo::currentCpuArchitecture();
  if (architecture != "x86_64" && architecture != "i386") return false;
  if (fCampaignToShow == eIAMCampaignToShow::None || !fShouldTargetThisUser) return false;
  if (due > QDateTime::currentDateTime()) return false;
  fSelected = fCampaignToShow;
  if (fCampaignToShow == eIAMCampaignToShow::Toggle) {
    // The two campaigns alternate: after MRQ comes DNM, and after DNM, or when nothing was shown
    // yet, comes MRQ.
    fSelected = lastShown == "MRQ" ? eIAMCampaignToShow::DNM : eIAMCampaignToShow::MRQ;
  }
  if (IsCampaignEligible(fSelected)) return true;
  // Only Toggle has a second choice. If MRQ was shown last but DNM already has a positive
  // response, MRQ is tried again; when both have one, the result is false.
  if (fCampaignToShow != eIAMCampaignToShow::Toggle) return false;
  fSelected = fSelected == eIAMCampaignToShow::MRQ ? eIAMCampaignToShow::DNM : eIAMCampaignToShow::MRQ;
  return IsCampaignEligible(fSelected);
}

// Works on the current selection, and everything but MRQ is written under the DNM key, so a
// selection must have been made. The date restarts the gap and the name drives the alternation. A
// later response to the same campaign overwrites the earlier one.
void InAppMessageManager::RecordCampaignResponse(const QString& response) const {
  SetApplicationSettingsForKey(kLastShowDateKey, QDateTime::currentDateTime().toString(Qt::ISODate));
  SetApplicationSettingsForKey(kLastShownCampaignKey, MemberName(fSelected));
  SetApplicationSettingsForKey(fSelected == eIAMCampaignToShow::MRQ ? kMrqResponseKey : kDnmResponseKey, response);
}

// Like the two getters below, this returns the DNM value for any selection other than MRQ, even
// before one was made.
QString InAppMessageManager::GetSelectedHeadline() const {
  return fSelected == eIAMCampaignToShow::MRQ ? fMrqHeadline : fDnmHeadline;
}

QString InAppMessageManager::GetSelectedContent() const {
  return fSelected == eIAMCampaignToShow::MRQ ? fMrqContent : fDnmContent;
}

QUrl InAppMessageManager::GetSelectedRedirectUri() const {
  return fSelected == eIAMCampaignToShow::MRQ ? fRedirectMrq : fRedirectDnm;
}

}  // namespace Kiravo
