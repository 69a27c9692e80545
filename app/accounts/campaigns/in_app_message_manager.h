#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

#include "platform/async.h"
#include "platform/http_client.h"

namespace Kiravo {

/// The member names are stored and served as they stand.
enum class eIAMCampaignToShow { None = 0, MRQ = 1, DNM = 2, Toggle = 3 };

/// The in-app message of the main page: a small document that the content server publishes per locale says which
/// campaign may be shown, how often, to what share of users, and with which words and links. The last one known is
/// kept in the local settings. Interface thread only.
class InAppMessageManager : public QObject {
  Q_OBJECT

 public:
  static constexpr char kStoredCampaignKey[] = "IAMServerConfigurationParams";
  static constexpr char kLastShowDateKey[] = "IAMCampaignLastShowDate";
  static constexpr char kLastShownCampaignKey[] = "IAMCampaignLastShownCampaign";
  static constexpr char kMrqResponseKey[] = "IAMCampaignMRQResponse";
  static constexpr char kDnmResponseKey[] = "IAMCampaignDnmResponse";
  static constexpr char kPositiveResponse[] = "IAMCampaignResponsePositive";
  static constexpr char kNegativeResponse[] = "IAMCampaignResponseNegative";

  static InAppMessageManager& GetInstance();

  InAppMessageManager();

  static QString GetCampaignFileSuffix(const QString& serverLocale);
  static QString MemberName(eIAMCampaignToShow campaign);
  /// By member name in any case, or by number.
  static std::optional<eIAMCampaignToShow> ParseCampaignName(const QString& text);

  /// Starts the download of the document of the user's locale, unless no content server is configured.
  void FetchCampaign();
  /// True when a valid document is held for this run.
  Task<bool> ParseCampaign();
  bool StoreCampaign();
  void LoadStoredCampaign();
  void ShouldTargetThisUser();

  bool SelectCampaignToShow();
  static bool IsCampaignEligible(eIAMCampaignToShow campaign);
  static QDateTime GetLastShowDate();
  void RecordCampaignResponse(const QString& response) const;

  eIAMCampaignToShow SelectedCampaign() const { return fSelected; }
  eIAMCampaignToShow CampaignToShow() const { return fCampaignToShow; }
  QString GetSelectedHeadline() const;
  QString GetSelectedContent() const;
  QUrl GetSelectedRedirectUri() const;
  QUrl RequestAddress() const { return fRequestAddress; }

 private:
  /// The parsed document; throws `std::runtime_error` for one that is not valid.
  void ReadDocument(const QByteArray& body);

  eIAMCampaignToShow fSelected = eIAMCampaignToShow::None;
  eIAMCampaignToShow fCampaignToShow = eIAMCampaignToShow::None;
  /// In days.
  double fTimeGap = 0;
  QUrl fRedirectMrq;
  QUrl fRedirectDnm;
  double fUsersToTarget = 0;
  QString fMrqHeadline;
  QString fDnmHeadline;
  QString fMrqContent;
  QString fDnmContent;
  QString fBaseAddress;
  QUrl fRequestAddress;
  /// The download that `ParseCampaign` waits for; it yields nothing when no answer came.
  std::optional<Task<std::optional<HttpResponse>>> fPendingRequest;
  bool fTargetingDecided = false;
  bool fShouldTargetThisUser = false;
  bool fStored = false;
};

}  // namespace Kiravo
