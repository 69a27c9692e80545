#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "platform/async.h"

namespace Kiravo {

/// What the application needs of a Facebook client: its session with an access token, the log-in and the log-out.
/// No such client exists on this desktop, so the default one can do none of it.
class FacebookSession {
 public:
  static std::unique_ptr<FacebookSession> CreateDefault();
  virtual ~FacebookSession() = default;

  virtual bool CanLogIn() const = 0;
  /// Nothing while the session has no token.
  virtual std::optional<QString> AccessToken() const = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual QString UserName() const = 0;
  virtual Task<bool> LogIn(QString applicationId, QStringList permissions) = 0;
  virtual Task<> LogOut() = 0;
  virtual Task<> RefreshAccessToken() = 0;
};

/// The application's one connection to Facebook. It offers itself only when an application id is configured and
/// the desktop has a client that can log in; until then every sign-in fails quietly and sharing is unavailable.
/// Interface thread only.
class FBConnection : public QObject {
  Q_OBJECT

 public:
  /// The stored token's resource and user name.
  static constexpr char kTokenResource[] = "FacebookInApp";
  /// The outcomes of a share.
  static constexpr char kFileNotAvailable[] = "FILE_NOT_AVAILABLE";
  static constexpr char kSharingUnavailable[] = "SHARING_UNAVAILABLE";

  static FBConnection& GetInstance();

  FBConnection();

  bool IsAvailable() const;
  /// For a desktop that brings a Facebook client.
  void UseSession(std::unique_ptr<FacebookSession> session) { fSession = std::move(session); }
  /// Empty while the session has no token.
  QString GetAcessToken() const;
  /// The outcome comes as `LoggedInHandlerEvent`.
  Task<> Login();
  Task<> Logout();
  Task<bool> IsLoggedIn();
  /// True when the token is still unusable after a refresh.
  Task<bool> HandleExpiredToken();
  Task<> LoadLoggedInUserInfo();
  Task<> DeleteAllCredentials();

  /// Checks that the share's picture is there, and reports how the share ended through
  /// `FBShareCompletionHandlerEvent`, always exactly once.
  Task<> UploadImageToFBCreateAsset(QString shareId);

 signals:
  /// The access token, or a null text when the log-in failed.
  void LoggedInHandlerEvent(const QString& token);
  void LogOutHandlerEvent();
  void FBShareCompletionHandlerEvent(const QString& shareId, const QString& message);
  void LoggedInUserInfoEvent(const QString& name);

 private:
  FacebookSession& Session() const { return *fSession; }

  std::unique_ptr<FacebookSession> fSession;
  QString fUserName;
};

}  // namespace Kiravo
